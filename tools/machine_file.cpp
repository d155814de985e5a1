// The machine file of the running jukebox a tool looks at, and its opening.
#include "tools/machine_file.h"

#include <filesystem>

#include "platform/host.h"
#include "platform/machine.h"

std::string ToolMachineFile(const std::string& named) {
  std::string path = named;
  if (path.empty() && !HostGetEnv("VELK_MACHINE", path)) path = "MACHINE.VLK";
  if (path.empty()) path = "MACHINE.VLK";
  return path;
}

bool ToolOpenMachine(const std::string& path, std::string& error) {
  // Mapping a missing file would make a fresh machine: a tool only looks.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0) {
    error = "no running jukebox's machine file at " + path;
    return false;
  }
  return MachineOpenShared(path, error);
}
