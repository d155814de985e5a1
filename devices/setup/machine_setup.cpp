// Assembles the small PC for one program run from the machine settings.
#include "devices/setup/machine_setup.h"

#include <cstring>

#include "devices/board/attachment.h"
#include "devices/board/cmos_rtc.h"
#include "devices/board/device_area.h"
#include "devices/displays/glass_view.h"
#include "devices/setup/lcdd_mirror.h"
#include "devices/setup/port_setup.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/screen_view.h"
#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"

namespace {

// Carries the directory to DumpAtExit, which takes no arguments; it is filled before that handler
// is registered.
std::string gDumpDir;

void DumpAtExit() {
  if (!MachineWriteDumps(gDumpDir)) {
    const std::string line = "VELK_DUMP: cannot write the dumps into " + gDumpDir + "\n";
    HostWrite(2, line.data(), line.size());
  }
}

}  // namespace

bool MachineGlassPanel(uint16_t columns, uint16_t rows, uint64_t nowUs, ScreenPanel& panel) {
  GlassRecord glass;
  // The glass is asked in milliseconds, while nowUs counts microseconds; on false, panel is left
  // untouched.
  if (!AttachmentFillGlass(glass, nowUs / 1000)) return false;
  // The view asks often while the program runs: the same glass on the same
  // terminal gives the rows drawn before.
  static GlassRecord lastGlass;
  static std::vector<std::string> lastRows;
  // Whatever GlassRender draws from has to be compared here, or a change in that field alone would
  // keep the old rows. Empty lastRows means nothing has been drawn yet, so the first call renders.
  const bool same = !lastRows.empty() && glass.label == lastGlass.label && glass.lines == lastGlass.lines &&
                    glass.columns == lastGlass.columns && glass.secondSet == lastGlass.secondSet &&
                    glass.cursorLine == lastGlass.cursorLine && glass.cursorColumn == lastGlass.cursorColumn &&
                    glass.cursorOn == lastGlass.cursorOn && glass.blinkOn == lastGlass.blinkOn &&
                    glass.blinkPhase == lastGlass.blinkPhase &&
                    std::memcmp(glass.codes, lastGlass.codes, sizeof glass.codes) == 0 &&
                    std::memcmp(glass.custom, lastGlass.custom, sizeof glass.custom) == 0;
  if (!same) {
    lastRows = GlassRender(glass);
    lastGlass = glass;
  }
  panel.rows = lastRows;
  // The fit runs on every call, cached rows or not, so a resized terminal needs no new rendering.
  // The frame adds two columns: a glass of 20 takes 22.
  GlassFitPanel(columns, rows, uint16_t(glass.columns + 2), panel);
  // A blinking cursor changes the glass by itself at each change of phase.
  panel.nextChangeUs = ~uint64_t(0);
  if (glass.blinkOn && glass.cursorLine != 0) panel.nextChangeUs = GlassNextBlinkUs(nowUs);
  return true;
}

bool MachineWriteDumps(const std::string& dir) {
  std::string display, displayUtf8;
  AttachmentDumpGlass(display, displayUtf8);
  std::string screen, screenUtf8;
  for (uint8_t row = 1; row <= kConRows; ++row) {
    const std::string text = ScreenRowText(row);
    screen += text + "\n";
    // Where char is signed, byte B0h holds -80; the cast makes it 176 again.
    for (char ch : text) screenUtf8 += Cp437ToUtf8(static_cast<unsigned char>(ch));
    screenUtf8 += "\n";
  }
  bool ok = HostWriteWholeFile(dir + "/display.txt", display);
  // The write stands left of `&& ok` so that one failed file doesn't keep the later ones from
  // being written.
  ok = HostWriteWholeFile(dir + "/display.utf8.txt", displayUtf8) && ok;
  ok = HostWriteWholeFile(dir + "/screen.txt", screen) && ok;
  return HostWriteWholeFile(dir + "/screen.utf8.txt", screenUtf8) && ok;
}

// Device settings are checked before the machine is opened, so a malformed one fails with nothing
// opened. A later failure undoes nothing here: MachineStart ends the program.
bool MachineStartFromRecord(std::string& error) {
  const MachineSettingsRecord& s = MachineSettings();
  if (!AttachmentCheckSettings(error)) return false;
  if (s.machineFile.empty()) {
    MachineOpenPrivate();
  } else if (!MachineOpenShared(s.machineFile, error, s.machineFileOwnOnly)) {
    return false;
  }
  ClockStart();
  DosReset();
  KeyboardStart();
  ConSetStdoutEcho(!s.terminalOut);
  if (!AttachmentAttachAll(error)) return false;
  CmosRtcAttach();
  // Registered only once the devices are attached, so a failed start writes no dumps.
  if (!s.dumpDir.empty()) {
    gDumpDir = s.dumpDir;
    AtPlatformExit(DumpAtExit);
  }
  ScreenViewSetPanel(MachineGlassPanel, MachineGlassMark);
  ScreenViewStart();
  return true;
}

void MachineMirrorDisplay() {
  const MachineSettingsRecord& s = MachineSettings();
  // Port 0 means no mirror. A machine file "m" gives the turn file "m.lcdd"; a private machine has
  // none, so it takes no turns.
  if (s.lcddPort != 0) LcddMirrorStart(s.lcddHost, s.lcddPort, s.machineFile.empty() ? "" : s.machineFile + ".lcdd");
}

void MachineStart(MachineClaim claim) {
  std::string error;
  const bool read = MachineSettingsLoad(error);
  // This relies on PlatformExit not returning: otherwise a refused claim would go on to open the
  // machine below.
  if (read && claim && !claim(error)) {
    error += "\n";
    HostWrite(2, error.data(), error.size());
    PlatformExit(1);
  }
  // After a failed read the start is skipped, and error still holds the loader's message.
  if (!read || !MachineStartFromRecord(error)) {
    std::string line = "Machine settings: " + error + "\n";
    HostWrite(2, line.data(), line.size());
    PlatformExit(1);
  }
}
