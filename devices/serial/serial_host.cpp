// The host path of a serial device's setting value.
#include "devices/serial/serial_host.h"

bool SerialHostPathParse(const std::string& arg, const char* form, std::string& expected) {
  if (!arg.empty() && arg[0] == '/') return true;
  expected = form;
  return false;
}
