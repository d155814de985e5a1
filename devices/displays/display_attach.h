// What the attachments of the display modules share: velklcd.cfg read the
// way a module reads it when it is powered, the dump of a glass line by
// line, and the record of a module on a parallel port that samples the pins
// itself (the Serial-Parallel module, the VFD).
#pragma once

#include <cstdint>
#include <string>

#include "devices/board/attachment.h"
#include "platform/dos/ini_scan.h"

// The driver section that velklcd.cfg's [LCD Settings] names (its LCD key),
// when it is one of display type `lcdType` (its LCDType key); else false
// and "".
bool DisplayDriverSection(const IniScanFile& file, int lcdType, std::string& section);

// velklcd.cfg of the current folder as a module on a parallel port reads it
// when it is powered: the file, the glass size ([LCD Settings], VELK_LCD
// over it, else 4x20) and the driver section when that is of `lcdType`.
struct DisplayConfig {
  IniScanFile file;
  uint8_t lines = 4, length = 20;
  std::string section;  // "" when there is none of that type
};
void DisplayConfigRead(int lcdType, DisplayConfig& config);

// A glass for the dumps: lines 1, 2, ... of `lineText` until one comes back
// empty (past the last line). False when line 1 does: no module shows.
bool DisplayDumpLines(std::string (*lineText)(uint8_t line), std::string& bytes, std::string& utf8);

// The record of a display module on a parallel port, one on the machine,
// that samples the pins after every write to the data or control register.
constexpr Attachment PinSampledDisplay(const char* name, bool (*attach)(uint8_t, const std::string&, std::string&),
                                       void (*sample)(uint8_t lpt, uint8_t value),
                                       bool (*dumpGlass)(std::string&, std::string&),
                                       bool (*fillGlass)(GlassRecord&, uint64_t)) {
  return {.name = name,
          .form = name,
          .ports = kAttachParallel,
          .single = true,
          .attach = attach,
          .writeData = sample,
          .writeControl = sample,
          .dumpGlass = dumpGlass,
          .fillGlass = fillGlass};
}
