// The emulated Serial-Parallel module as an attachment of a parallel port
// (VELK_LPTn=serpar). Its size comes from velklcd.cfg ([LCD Settings], or
// VELK_LCD over it) and its command set from the driver section the file
// names when that is a Serial-Parallel one (LCDType=6), so the module
// answers to the codes the user's driver sends; without one it has the
// common set of serpar.h.
#include <cstdio>

#include "devices/attachment.h"
#include "devices/hd44780_rom.h"
#include "devices/serpar.h"
#include "platform/ini_scan.h"
#include "platform/machine_settings.h"

namespace {

void SizeFrom(const IniScanFile* f, uint8_t& lines, uint8_t& length) {
  lines = 4;
  length = 20;
  if (f != nullptr) {
    const int l = IniScanInt(*f, "LCD Settings", "lcdlines");
    const int n = IniScanInt(*f, "LCD Settings", "lcdlength");
    if (l >= 1 && l <= 4 && n >= 1 && n <= 40) {
      lines = uint8_t(l);
      length = uint8_t(n);
    }
  }
  unsigned l = 0, n = 0;
  char x = 0, extra = 0;
  const std::string& g = MachineSettings().lcdGeometry;
  if (std::sscanf(g.c_str(), "%u%c%u%c", &l, &x, &n, &extra) == 3 && (x == 'x' || x == 'X') && l >= 1 && l <= 4 &&
      n >= 1 && n <= 40) {
    lines = uint8_t(l);
    length = uint8_t(n);
  }
}

bool Attach(uint8_t lpt, const std::string&, std::string&) {
  IniScanFile f;
  const bool haveFile = IniScanLoad("velklcd.cfg", f);
  uint8_t lines = 4, length = 20;
  SizeFrom(haveFile ? &f : nullptr, lines, length);
  SerparCommands c;
  std::string section;
  if (haveFile && IniScanFind(f, "LCD Settings", "LCD", section) && !section.empty() &&
      IniScanInt(f, section, "LCDType") == 6) {
    auto key = [&](const char* k) { return uint8_t(IniScanInt(f, section, k)); };
    c.commandChar = key("CommandChar");
    c.gotoXY = key("GotoXY");
    c.gotoXYOffset = key("GotoXYOffset");
    c.startRow = key("StartRow");
    c.startColumn = key("StartColumn");
    c.clearScreen = key("ClearScreen");
    c.showCursor = key("ShowCursor");
    c.hideCursor = key("HideCursor");
    c.blinkOn = key("blinkOn");
    c.blinkOff = key("blinkoff");
    c.customCharStart = key("CustomCharStart");
    c.customCharOffset1 = key("CustomCharOffset1");
    c.customCharOffset2 = key("CustomCharOffset2");
    c.customChar.clear();
    IniScanFind(f, section, "CustomChar", c.customChar);
    c.customChar = c.customChar.substr(0, 12);
  }
  SerparAttach(lpt, lines, length, c);
  return true;
}

void Sample(uint8_t lpt, uint8_t) { SerparSamplePins(lpt); }

bool DumpGlass(std::string& bytes, std::string& utf8) {
  if (!SerparPresent()) return false;
  for (uint8_t line = 1;; ++line) {
    const std::string text = SerparLineText(line);
    if (text.empty()) break;
    bytes += text + "\n";
    for (char ch : text) utf8 += Hd44780RomToUtf8(uint8_t(ch));
    utf8 += "\n";
  }
  return true;
}

}  // namespace

const Attachment kAttachSerpar = {
    .name = "serpar",
    .form = "serpar",
    .ports = kAttachParallel,
    .single = true,
    .attach = Attach,
    .writeData = Sample,
    .writeControl = Sample,
    .dumpGlass = DumpGlass,
    .fillGlass = SerparGlass,
};
