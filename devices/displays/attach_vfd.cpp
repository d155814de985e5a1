// The emulated VFD as an attachment of a parallel port (VELK_LPTn=vfd). Its
// size comes from velklcd.cfg ([LCD Settings], or VELK_LCD over it) and its
// wiring from the driver section the file names when that is a VFD one
// (LCDType=4), so the module is wired the way the user's driver settings say.
#include "devices/displays/display_attach.h"
#include "devices/displays/vfd.h"

namespace {

bool Attach(uint8_t lpt, const std::string&, std::string&) {
  DisplayConfig c;
  DisplayConfigRead(4, c);
  uint8_t rs = 16, rw = 14, e = 1;
  if (!c.section.empty()) {
    rs = uint8_t(IniScanInt(c.file, c.section, "RS_Pin"));
    rw = uint8_t(IniScanInt(c.file, c.section, "RW_Pin"));
    e = uint8_t(IniScanInt(c.file, c.section, "Enable_Pin"));
  }
  VfdAttach(lpt, c.lines, c.length, rs, rw, e);
  return true;
}

void Sample(uint8_t lpt, uint8_t) {
  AttachmentGlassWritten(kAttachVfd);
  VfdSamplePins(lpt);
}

bool DumpGlass(std::string& bytes, std::string& utf8) { return DisplayDumpLines(VfdLineText, bytes, utf8); }

}  // namespace

constinit const Attachment kAttachVfd = PinSampledDisplay("vfd", Attach, Sample, DumpGlass, VfdGlass);
