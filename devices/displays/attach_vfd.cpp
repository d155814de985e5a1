// The emulated VFD as an attachment of a parallel port (VELK_LPTn=vfd). Its
// size comes from velklcd.cfg ([LCD Settings], or VELK_LCD over it) and its
// wiring from the driver section the file names when that is a VFD one
// (LCDType=4), so the module is wired the way the user's driver settings say.
#include "devices/board/attachment.h"
#include "devices/displays/hd44780_rom.h"
#include "devices/displays/vfd.h"
#include "platform/dos/ini_scan.h"

namespace {

bool Attach(uint8_t lpt, const std::string&, std::string&) {
  IniScanFile f;
  const bool haveFile = IniScanLoad("velklcd.cfg", f);
  uint8_t lines = 4, length = 20;
  AttachmentGlassSize(haveFile ? &f : nullptr, lines, length);
  uint8_t rs = 16, rw = 14, e = 1;
  std::string section;
  if (haveFile && IniScanFind(f, "LCD Settings", "LCD", section) && !section.empty() &&
      IniScanInt(f, section, "LCDType") == 4) {
    rs = uint8_t(IniScanInt(f, section, "RS_Pin"));
    rw = uint8_t(IniScanInt(f, section, "RW_Pin"));
    e = uint8_t(IniScanInt(f, section, "Enable_Pin"));
  }
  VfdAttach(lpt, lines, length, rs, rw, e);
  return true;
}

void Sample(uint8_t lpt, uint8_t) { VfdSamplePins(lpt); }

bool DumpGlass(std::string& bytes, std::string& utf8) {
  if (!VfdPresent()) return false;
  for (uint8_t line = 1;; ++line) {
    const std::string text = VfdLineText(line);
    if (text.empty()) break;
    Hd44780RomDumpLine(text, bytes, utf8);
  }
  return true;
}

}  // namespace

const Attachment kAttachVfd = {
    .name = "vfd",
    .form = "vfd",
    .ports = kAttachParallel,
    .single = true,
    .attach = Attach,
    .writeData = Sample,
    .writeControl = Sample,
    .dumpGlass = DumpGlass,
    .fillGlass = VfdGlass,
};
