// Assembles the small PC for one program run from the machine settings.
#include "devices/machine_setup.h"

#include <cstdio>

#include "config/ini.h"
#include "devices/device_area.h"
#include "devices/hd44780.h"
#include "devices/parallel_port.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine_settings.h"
#include "platform/screen_view.h"

namespace {

// "4x20" -> lines 4, length 20.
bool ParseGeometry(const std::string& text, Hd44780Config& c) {
  unsigned lines = 0, length = 0;
  char x = 0, extra = 0;
  // The last %c catches trailing text: "4x20" converts three fields and passes, "4x20a" converts
  // four and is refused.
  if (std::sscanf(text.c_str(), "%u%c%u%c", &lines, &x, &length, &extra) != 3 || (x != 'x' && x != 'X'))
    return false;
  if (!(lines == 1 || lines == 2 || lines == 4) || length < 1 || length > 40) return false;
  // The configuration is written only after every check, so a refused text leaves it as it was.
  c.lines = uint8_t(lines);
  c.length = uint8_t(length);
  return true;
}

// "RS,RW,E,E2[,4]" as connector pin numbers; a fifth field 4 means 4-bit.
bool ParseWiring(const std::string& text, Hd44780Config& c) {
  // bits starts at 8 and keeps that value when the fifth field is absent: "16,14,1,17" gives an
  // 8-bit panel, "16,14,1,17,4" a 4-bit one.
  unsigned rs, rw, e, e2, bits = 8;
  char extra = 0;
  int n = std::sscanf(text.c_str(), "%u,%u,%u,%u,%u%c", &rs, &rw, &e, &e2, &bits, &extra);
  if (n != 4 && n != 5) return false;
  if (rs > 17 || rw > 17 || e > 17 || e2 > 17 || (bits != 4 && bits != 8)) return false;
  c.pinRs = uint8_t(rs);
  c.pinRw = uint8_t(rw);
  c.pinE = uint8_t(e);
  c.pinE2 = uint8_t(e2);
  c.fourBit = bits == 4;
  return true;
}

// The panel as the display configuration of the current folder describes
// it: the machine is wired the way the user's driver settings say.
void PanelFromDisplayConfig(Hd44780Config& c) {
  // Without the file the configuration keeps the values it came with.
  if (!IniOpen("velklcd.cfg")) return;
  int lines = IniReadInt("LCD Settings", "lcdlines");
  int length = IniReadInt("LCD Settings", "lcdlength");
  // Lines and length are taken together or not at all, so one bad value leaves both as they were.
  if ((lines == 1 || lines == 2 || lines == 4) && length >= 1 && length <= 40) {
    c.lines = uint8_t(lines);
    c.length = uint8_t(length);
  }
  // The LCD key holds the name of another section, and the pins are read from there, only when its
  // LCDType is 1.
  std::string section = IniReadString("LCD Settings", "LCD");
  if (!section.empty() && IniReadInt(section, "LCDType") == 1) {
    c.pinRs = uint8_t(IniReadInt(section, "RS_Pin"));
    c.pinRw = uint8_t(IniReadInt(section, "RW_Pin"));
    c.pinE = uint8_t(IniReadInt(section, "Enable_Pin"));
    c.pinE2 = uint8_t(IniReadInt(section, "Enable_Pin2"));
    c.fourBit = IniReadBool(section, "4bit");
  }
  IniClose();
}

// The exit hook takes no arguments, so the folder reaches it through this variable.
std::string gDumpDir;

void DumpAtExit() { MachineWriteDumps(gDumpDir); }

}  // namespace

void MachineWriteDumps(const std::string& dir) {
  std::string display;
  // With no panel attached the text stays empty, and display.txt is still written.
  if (Hd44780Present()) {
    Hd44780Config c = Hd44780Wiring();
    for (uint8_t line = 1; line <= c.lines; ++line) display += Hd44780LineText(line) + "\n";
  }
  std::string screen;
  for (uint8_t row = 1; row <= kConRows; ++row) screen += ScreenRowText(row) + "\n";
  HostWriteWholeFile(dir + "/display.txt", display);
  HostWriteWholeFile(dir + "/screen.txt", screen);
}

bool MachineStartFromRecord(std::string& error) {
  const MachineSettingsRecord& s = MachineSettings();
  bool sharedPanelUp = false;
  if (s.machineFile.empty()) {
    MachineOpenPrivate();
  } else {
    if (!MachineOpenShared(s.machineFile, error)) return false;
    // Another program of this machine may have the display going already.
    sharedPanelUp = Devices().lcd.present != 0;
  }
  ClockStart();
  DosReset();
  KeyboardStart();
  // The flag is inverted: the echo to standard output is on just when terminalOut is off.
  ConSetStdoutEcho(!s.terminalOut);

  bool panelPlaced = false;
  for (uint8_t n = 1; n <= 3; ++n) {
    const std::string& what = s.lpt[n - 1];
    if (what.empty() || what == "none") continue;
    if (what == "hd44780") {
      if (panelPlaced) {
        error = "only one emulated HD44780 display can be attached";
        return false;
      }
      if (!ParallelAttach(n, kLptHd44780, "", error)) return false;
      Hd44780Config c;
      // Later sources override earlier ones: the defaults of Hd44780Config, then velklcd.cfg, then
      // the geometry and wiring of the machine settings.
      PanelFromDisplayConfig(c);
      if (!s.lcdGeometry.empty() && !ParseGeometry(s.lcdGeometry, c)) {
        error = "VELK_LCD must be LINESxLENGTH such as 4x20, not '" + s.lcdGeometry + "'";
        return false;
      }
      if (!s.lcdWiring.empty() && !ParseWiring(s.lcdWiring, c)) {
        error = "VELK_LCD_PINS must be RS,RW,E,E2 or RS,RW,E,E2,4, not '" + s.lcdWiring + "'";
        return false;
      }
      // A panel that another program already runs is not attached again. The settings were still
      // parsed above, so a malformed one stops the start in either case.
      if (!sharedPanelUp) Hd44780Attach(n, c);
      panelPlaced = true;
    } else if (!ParallelAttach(n, kLptPpdev, what.substr(6), error)) {
      return false;
    }
  }

  if (!s.dumpDir.empty()) {
    // The folder is set before the hook is registered, since DumpAtExit reads it when it runs.
    gDumpDir = s.dumpDir;
    AtPlatformExit(DumpAtExit);
  }
  ScreenViewStart();
  return true;
}

void MachineStart() {
  std::string error;
  // The settings must load before the machine is built from them. The first step that fails skips
  // the other, so error holds that step's message.
  if (!MachineSettingsLoad(error) || !MachineStartFromRecord(error)) {
    std::string line = "Machine settings: " + error + "\n";
    HostWrite(2, line.data(), line.size());
    PlatformExit(1);
  }
}
