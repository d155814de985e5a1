// The emulated Serial-Parallel module as an attachment of a parallel port
// (VELK_LPTn=serpar). Its size comes from velklcd.cfg ([LCD Settings], or
// VELK_LCD over it) and its command set from the driver section the file
// names when that is a Serial-Parallel one (LCDType=6), so the module
// answers to the codes the user's driver sends; without one it has the
// common set of serpar.h.
#include "devices/board/attachment.h"
#include "devices/displays/hd44780_rom.h"
#include "devices/displays/serpar.h"
#include "platform/dos/ini_scan.h"

namespace {

bool Attach(uint8_t lpt, const std::string&, std::string&) {
  IniScanFile f;
  const bool haveFile = IniScanLoad("velklcd.cfg", f);
  uint8_t lines = 4, length = 20;
  AttachmentGlassSize(haveFile ? &f : nullptr, lines, length);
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
    Hd44780RomDumpLine(text, bytes, utf8);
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
