// velkcheck [folder [main configuration file]]: checks the configuration
// files of the jukebox in the folder (default: the current one, the
// jukebox's drive C; the main file is VELK.CFG unless named, as velk's first
// argument names it) and prints one line "file:line: what is wrong; what it will do instead"
// for each finding. Exit code 0 when clean, 1 with findings, 2 when the
// folder or its VELK.CFG cannot be read.
#include <filesystem>
#include <string>
#include <vector>

#include "devices/setup/machine_setup.h"
#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "tools/velkcheck/check.h"
#include "tools/velkcheck/player_screen.h"

namespace {

void Say(int fd, const std::string& line) {
  const std::string text = line + "\n";
  HostWrite(fd, text.data(), text.size());
}

[[noreturn]] void Stop(const std::string& line) {
  Say(2, "velkcheck: " + line);
  PlatformExit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 || (argc >= 2 && argv[1][0] == '-')) {
    Say(2, "usage: velkcheck [folder [main configuration file]]");
    return 2;
  }
  const std::string given = argc >= 2 ? argv[1] : ".";
  const std::string mainFile = argc == 3 ? argv[2] : "VELK.CFG";
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(given, ec);
  if (ec || !std::filesystem::is_directory(folder, ec) ||
      (std::filesystem::directory_iterator(folder, ec), ec)) {
    Say(2, "velkcheck: cannot read the folder " + given);
    return 2;
  }
  // The small PC with the folder as drive C and nothing attached: the
  // checker only reads files.
  MachineSettingsRecord& s = MachineSettings();
  s = MachineSettingsRecord();
  s.drives = "C=" + folder.string();
  s.virtualClock = true;
  for (std::string& lpt : s.lpt) lpt = "none";
  std::string error;
  if (!MachineStartFromRecord(error)) Stop("machine: " + error);

  VcScreen screen;
  const VcScreen* drawn = nullptr;
  if (DosFileExists("velktsr.cfg")) {
    std::string why;
    if (VcDrawPlayerScreen(screen, why))
      drawn = &screen;
    else
      Say(2, "velkcheck: velktsr.cfg's screen positions are not checked: " + why);
  }
  std::vector<VcFinding> findings;
  if (!VcCheckJukebox(mainFile, drawn, findings)) Stop(given + " holds no " + mainFile + " (the main configuration file)");
  for (const VcFinding& f : findings) Say(1, VcFindingLine(f));
  PlatformExit(findings.empty() ? 0 : 1);
}
