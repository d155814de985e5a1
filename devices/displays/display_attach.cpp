// The display attachments' shared reading of velklcd.cfg and dump of a glass.
#include "devices/displays/display_attach.h"

#include "devices/displays/hd44780_rom.h"

bool DisplayDriverSection(const IniScanFile& f, int lcdType, std::string& section) {
  if (IniScanFind(f, "LCD Settings", "LCD", section) && !section.empty() &&
      IniScanInt(f, section, "LCDType") == lcdType)
    return true;
  // The lookup may already have stored the name of a section of another type. DisplayConfigRead
  // ignores the result, so its callers see only whether the name is empty.
  section.clear();
  return false;
}

void DisplayConfigRead(int lcdType, DisplayConfig& c) {
  const bool haveFile = IniScanLoad("velklcd.cfg", c.file);
  AttachmentGlassSize(haveFile ? &c.file : nullptr, c.lines, c.length);
  // Without a file the lookup below is skipped, and a name left in a reused `c` would survive.
  c.section.clear();
  if (haveFile) DisplayDriverSection(c.file, lcdType, c.section);
}

bool DisplayDumpLines(std::string (*lineText)(uint8_t), std::string& bytes, std::string& utf8) {
  uint8_t line = 1;
  for (;; ++line) {
    const std::string text = lineText(line);
    if (text.empty()) break;
    Hd44780RomDumpLine(text, bytes, utf8);
  }
  return line > 1;
}
