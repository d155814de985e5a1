// The emulated HD44780 display as an attachment of a parallel port. Its
// geometry and wiring come from the display configuration of the current
// folder (velklcd.cfg: section [LCD Settings] and, for a parallel-port
// display, LCDType=1, the driver section it names), so the machine is wired
// the way the user's driver settings say; VELK_LCD and VELK_LCD_PINS
// override them. VELK_LCD_ROM names the character ROM the emulated modules
// carry (A00 or A02): checked here, used wherever a glass is shown through
// the ROM (hd44780_rom.h).
#include <cstdio>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/displays/display_attach.h"
#include "devices/displays/hd44780.h"
#include "devices/displays/hd44780_rom.h"
#include "platform/dos/ini_scan.h"
#include "platform/machine/machine_settings.h"

namespace {

// "4x20" -> lines 4, length 20.
bool ParseGeometry(const std::string& text, Hd44780Config& c) {
  unsigned lines = 0, length = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%u%c%u%c", &lines, &x, &length, &extra) != 3 || (x != 'x' && x != 'X'))
    return false;
  if (!(lines == 1 || lines == 2 || lines == 4) || length < 1 || length > 40) return false;
  c.lines = uint8_t(lines);
  c.length = uint8_t(length);
  return true;
}

// "RS,RW,E,E2[,4]" as connector pin numbers; a fifth field 4 means 4-bit.
bool ParseWiring(const std::string& text, Hd44780Config& c) {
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

// The panel as the display configuration of the current folder describes it.
void PanelFromDisplayConfig(Hd44780Config& c) {
  IniScanFile f;
  if (!IniScanLoad("velklcd.cfg", f)) return;
  int lines = IniScanInt(f, "LCD Settings", "lcdlines");
  int length = IniScanInt(f, "LCD Settings", "lcdlength");
  if ((lines == 1 || lines == 2 || lines == 4) && length >= 1 && length <= 40) {
    c.lines = uint8_t(lines);
    c.length = uint8_t(length);
  }
  std::string section;
  if (!DisplayDriverSection(f, 1, section)) return;
  c.pinRs = uint8_t(IniScanInt(f, section, "RS_Pin"));
  c.pinRw = uint8_t(IniScanInt(f, section, "RW_Pin"));
  c.pinE = uint8_t(IniScanInt(f, section, "Enable_Pin"));
  c.pinE2 = uint8_t(IniScanInt(f, section, "Enable_Pin2"));
  c.fourBit = IniScanBool(f, section, "4bit");
}

bool Parse(const std::string& arg, std::string& expected) {
  if (arg.empty()) return true;
  expected = "hd44780 with nothing after it (VELK_LCD and VELK_LCD_PINS set its geometry and wiring)";
  return false;
}

bool CheckSettings(std::string& error) {
  const MachineSettingsRecord& s = MachineSettings();
  Hd44780Config c;
  if (!s.lcdGeometry.empty() && !ParseGeometry(s.lcdGeometry, c)) {
    error = "VELK_LCD must be LINESxLENGTH with 1, 2 or 4 lines of 1 to 40 characters, such as 4x20, not '" +
            s.lcdGeometry + "'";
    return false;
  }
  if (!s.lcdWiring.empty() && !ParseWiring(s.lcdWiring, c)) {
    error = "VELK_LCD_PINS must be the connector pins RS,RW,E,E2 (0 to 17), with ,4 after them for a 4-bit bus, "
            "such as 16,14,1,17, not '" + s.lcdWiring + "'";
    return false;
  }
  Hd44780Rom rom;
  if (!Hd44780RomFromName(s.lcdRom, rom)) {
    error = "VELK_LCD_ROM must be A00 (the Japanese character ROM most modules carry) or A02 (the European "
            "one), not '" + s.lcdRom + "'";
    return false;
  }
  return true;
}

// What this program last wrote to the data and control registers of each
// port: the levels it drives the panel with.
uint8_t gData[3], gControl[3];

bool Attach(uint8_t lpt, const std::string&, std::string& error) {
  const MachineSettingsRecord& s = MachineSettings();
  if (lpt < 1 || lpt > 3) {
    error = "hd44780 hangs on LPT1-LPT3 only";
    return false;
  }
  // This program starts from what the port's registers hold now.
  gData[lpt - 1] = Devices().lpt[lpt - 1].data;
  gControl[lpt - 1] = Devices().lpt[lpt - 1].control;
  // Another program of a shared machine has the display going already: it
  // keeps what it shows.
  if (!s.machineFile.empty() && Hd44780Present()) return true;
  Hd44780Config c;
  PanelFromDisplayConfig(c);
  if (!CheckSettings(error)) return false;
  if (!s.lcdGeometry.empty()) ParseGeometry(s.lcdGeometry, c);
  if (!s.lcdWiring.empty()) ParseWiring(s.lcdWiring, c);
  Hd44780Attach(lpt, c);
  return true;
}

void SampleData(uint8_t lpt, uint8_t value) {
  if (lpt < 1 || lpt > 3) return;
  gData[lpt - 1] = value;
  AttachmentGlassWritten(kAttachHd44780);
  Hd44780SamplePins(lpt, value, gControl[lpt - 1]);
}

void SampleControl(uint8_t lpt, uint8_t value) {
  if (lpt < 1 || lpt > 3) return;
  gControl[lpt - 1] = value;
  AttachmentGlassWritten(kAttachHd44780);
  Hd44780SamplePins(lpt, gData[lpt - 1], value);
}

bool DumpGlass(std::string& bytes, std::string& utf8) {
  if (!Hd44780Present()) return false;
  const Hd44780Config c = Hd44780Wiring();
  for (uint8_t line = 1; line <= c.lines; ++line) {
    const std::string text = Hd44780LineText(line);
    Hd44780RomDumpLine(text, bytes, utf8);
  }
  return true;
}

}  // namespace

const Attachment kAttachHd44780 = {
    .name = "hd44780",
    .form = "hd44780",
    .ports = kAttachParallel,
    .single = true,
    .parse = Parse,
    .checkSettings = CheckSettings,
    .attach = Attach,
    .writeData = SampleData,
    .writeControl = SampleControl,
    .dumpGlass = DumpGlass,
    .fillGlass = Hd44780Glass,
};
