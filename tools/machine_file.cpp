// The machine file of the running jukebox a tool looks at, and its opening.
#include "tools/machine_file.h"

#include <filesystem>

#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"

bool ToolMachineFile(const std::string& named, std::string& path, std::string& error) {
  path = named;
  return !path.empty() || MachineSettingsJukeboxFile(path, error);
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
