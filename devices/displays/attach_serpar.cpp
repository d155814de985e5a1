// The emulated Serial-Parallel module as an attachment of a parallel port
// (VELK_LPTn=serpar). Its size comes from velklcd.cfg ([LCD Settings], or
// VELK_LCD over it) and its command set from the driver section the file
// names when that is a Serial-Parallel one (LCDType=6), so the module
// answers to the codes the user's driver sends; without one it has the
// common set of serial_commands.h.
#include "devices/displays/display_attach.h"
#include "devices/displays/serial_commands.h"
#include "devices/displays/serpar.h"

namespace {

bool Attach(uint8_t lpt, const std::string&, std::string&) {
  DisplayConfig c;
  DisplayConfigRead(6, c);
  SerialCommandSet commands;
  if (!c.section.empty()) SerialCommandsRead(c.file, c.section, commands);
  SerparAttach(lpt, c.lines, c.length, commands);
  return true;
}

void Sample(uint8_t lpt, uint8_t) {
  AttachmentGlassWritten(kAttachSerpar);
  SerparSamplePins(lpt);
}

bool DumpGlass(std::string& bytes, std::string& utf8) { return DisplayDumpLines(SerparLineText, bytes, utf8); }

}  // namespace

constinit const Attachment kAttachSerpar = PinSampledDisplay("serpar", Attach, Sample, DumpGlass, SerparGlass);
