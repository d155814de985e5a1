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
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    // Not "no jukebox": the file may well be there, behind a folder this
    // user may not look into.
    error = "the machine file " + path + " cannot be looked at: " + ec.message();
    return false;
  }
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    error = path + " is not a machine file (" +
            (std::filesystem::is_directory(st) ? std::string("a folder") : std::string("not a plain file")) + ")";
    return false;
  }
  if (!std::filesystem::exists(st) || std::filesystem::file_size(path, ec) == 0) {
    error = "no running jukebox's machine file at " + path;
    return false;
  }
  // The file a jukebox would refuse (another user's, open to others, a link) is
  // refused here too: a tool never reads or presses into a planted machine.
  return MachineOpenShared(path, error, true);
}
