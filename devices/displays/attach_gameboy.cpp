// The emulated Gameboy as an attachment of a parallel port
// (VELK_LPT1=gameboy: its driver writes to LPT1's data register only).
#include "devices/board/attachment.h"
#include "devices/displays/gameboy.h"
#include "devices/displays/hd44780_rom.h"

namespace {

bool Attach(uint8_t lpt, const std::string&, std::string&) {
  GameboyAttach(lpt);
  return true;
}

void Sample(uint8_t lpt, uint8_t) {
  AttachmentGlassWritten(kAttachGameboy);
  GameboySampleData(lpt);
}

// Its glass: the four screen rows that show display lines.
bool DumpGlass(std::string& bytes, std::string& utf8) {
  if (!GameboyPresent()) return false;
  for (uint8_t line = 1; line <= 4; ++line) {
    const std::string text = GameboyLineText(line);
    Hd44780RomDumpLine(text, bytes, utf8);
  }
  return true;
}

}  // namespace

const Attachment kAttachGameboy = {
    .name = "gameboy",
    .form = "gameboy",
    .ports = kAttachParallel,
    .single = true,
    .attach = Attach,
    .writeData = Sample,
    .dumpGlass = DumpGlass,
    .fillGlass = GameboyGlass,
};
