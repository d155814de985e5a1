// The live view of the character display: the glass as framed UTF-8 rows,
// and the fit of those rows beside the PC screen on a terminal.
#include "devices/displays/glass_view.h"

#include "devices/displays/hd44780_rom.h"

#include <algorithm>

namespace {

// Characters a terminal draws two columns wide (East Asian wide and full
// width), as far as a display ROM can hold them.
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

void PutUtf8(std::string& out, char32_t c) { out += Utf8OfCodePoint(c); }

constexpr char32_t kFullBlock = U'\u2588';
constexpr char32_t kNarrowBox = U'\u25AF';
constexpr char32_t kUnderline = U'\u0332';   // combining low line

void PutRepeated(std::string& out, const char* text, int n) {
  for (int k = 0; k < n; ++k) out += text;
}

}  // namespace

bool GlassBlinkPhase(uint64_t ms) { return (ms * 10 / 4096) % 2 == 0; }

uint64_t GlassNextBlinkUs(uint64_t nowUs) {
  // The phase changes at the first whole millisecond at or after each
  // multiple of 409.6 ms.
  const uint64_t half = nowUs / 1000 * 10 / 4096 + 1;
  return (half * 4096 + 9) / 10 * 1000;
}

char32_t GlassRomToUnicode(uint8_t code) {
  // The custom characters are drawn from their pixel rows, not from the ROM.
  return code < 0x10 ? U' ' : Hd44780RomToUnicode(code);
}

char32_t GlassCustomCell(const uint8_t rows[8]) {
  // Braille dots of the left and right column, top to bottom.
  static constexpr uint8_t kLeft[4] = {0x01, 0x02, 0x04, 0x40};
  static constexpr uint8_t kRight[4] = {0x08, 0x10, 0x20, 0x80};
  uint8_t dots = 0;
  for (int r = 0; r < 4; ++r) {
    const uint8_t pixels = uint8_t((rows[2 * r] | rows[2 * r + 1]) & 0x1F);
    if (pixels & 0x1C) dots |= kLeft[r];    // pixels 1-3 from the left
    if (pixels & 0x07) dots |= kRight[r];   // pixels 3-5
  }
  return char32_t(0x2800 + dots);
}

std::vector<std::string> GlassRender(const GlassRecord& glass) {
  const int lines = std::clamp<int>(glass.lines, 1, kGlassMaxLines);
  const int columns = std::clamp<int>(glass.columns, 1, kGlassMaxColumns);
  std::vector<std::string> rows;

  // Top edge: a corner, one line piece, the label, line pieces, a corner.
  std::string top = "\u250C";
  std::string label = glass.label.substr(0, size_t(std::max(0, columns - 1)));
  if (label.empty()) {
    PutRepeated(top, "\u2500", columns);
  } else {
    top += "\u2500";
    top += label;
    PutRepeated(top, "\u2500", columns - 1 - int(label.size()));
  }
  top += "\u2510";
  rows.push_back(top);

  for (int line = 1; line <= lines; ++line) {
    const uint8_t(*custom)[8] = glass.custom[glass.secondSet && line >= 3 ? 1 : 0];
    std::string row = "\u2502";
    for (int column = 1; column <= columns; ++column) {
      const uint8_t code = glass.codes[line - 1][column - 1];
      char32_t c = code < 0x10 ? GlassCustomCell(custom[code & 7]) : GlassRomToUnicode(code);
      if (Wide(c)) c = kNarrowBox;
      const bool here = line == glass.cursorLine && column == glass.cursorColumn;
      if (here && glass.blinkOn && glass.blinkPhase) {
        PutUtf8(row, kFullBlock);
        continue;
      }
      PutUtf8(row, c);
      if (here && glass.cursorOn) PutUtf8(row, kUnderline);
    }
    row += "\u2502";
    rows.push_back(row);
  }

  std::string bottom = "\u2514";
  PutRepeated(bottom, "\u2500", columns);
  bottom += "\u2518";
  rows.push_back(bottom);
  return rows;
}

GlassLayout GlassFit(uint16_t termColumns, uint16_t termRows, uint16_t width, uint16_t height) {
  GlassLayout layout;
  const int besideColumns = kPcScreenColumns + 1 + width;
  const int besideRows = std::max<int>(kPcScreenRows, height);
  const int belowColumns = std::max<int>(kPcScreenColumns, width);
  const int belowRows = kPcScreenRows + height;
  if (termColumns >= besideColumns && termRows >= besideRows) {
    layout.place = kGlassBeside;
    layout.glassColumn = kPcScreenColumns + 2;
    return layout;
  }
  if (termColumns >= belowColumns && termRows >= belowRows) {
    layout.place = kGlassBelow;
    layout.glassRow = kPcScreenRows + 1;
    return layout;
  }
  // Too small for both: the display is what the jukebox is used by, so it
  // comes first, under a line that says why the screen is cut.
  layout.place = kGlassAlone;
  layout.glassRow = 2;
  layout.screenRow = uint16_t(2 + height);
  const int left = int(termRows) - 1 - int(height);
  layout.screenRows = uint16_t(std::clamp(left, 0, int(kPcScreenRows)));
  layout.screenColumns = std::min(termColumns, kPcScreenColumns);
  layout.notice = "Terminal " + std::to_string(termColumns) + "x" + std::to_string(termRows) +
                  " is too small for the display and the PC screen (" + std::to_string(besideColumns) +
                  "x" + std::to_string(besideRows) + " or " + std::to_string(belowColumns) + "x" +
                  std::to_string(belowRows) + ")";
  if (layout.notice.size() > termColumns) layout.notice.resize(termColumns);
  return layout;
}

void GlassFitPanel(uint16_t termColumns, uint16_t termRows, uint16_t width, ScreenPanel& panel) {
  const GlassLayout fit = GlassFit(termColumns, termRows, width, uint16_t(panel.rows.size()));
  panel.panelRow = fit.glassRow;
  panel.panelColumn = fit.glassColumn;
  panel.screenRow = fit.screenRow;
  panel.screenColumn = fit.screenColumn;
  panel.screenRows = fit.screenRows;
  panel.screenColumns = fit.screenColumns;
  panel.notice = fit.notice;
}
