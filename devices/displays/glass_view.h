// The live view of the character display: what its glass shows now, drawn as
// UTF-8 text rows for a terminal, and where those rows go beside the 80x25
// PC text screen.
//
// The rows are a frame of box-drawing characters with the display's kind and
// size in its top edge ("HD44780 4x20"), and inside it one terminal column per
// display character, one row per display line:
// - codes go through the controller's character ROM (HD44780 A00, the usual
//   Japanese ROM, or A02, the European one, as VELK_LCD_ROM says), not code
//   page 437; in A00 20h-7Dh are ASCII except 5Ch, a yen
//   sign; 7Eh and 7Fh are arrows; A1h-DFh half-width katakana; E0h-FFh the
//   ROM's Greek letters and signs (FFh a full block); the ROM's empty codes
//   (10h-1Fh, 80h-A0h, FEh) are blanks;
// - 00h-07h and their twins 08h-0Fh are the custom characters, each drawn
//   from its pixel rows as one Braille cell: the 8 pixel rows fold pairwise
//   into the cell's 4 dot rows, the 5 pixel columns into its 2 dot columns
//   (left two pixels to the left dots, right two to the right dots, the
//   middle pixel to both). The bars, stars and logo shapes keep their form;
// - the cursor is a combining underline under its character; while the
//   blinking cursor is in its on phase the whole cell is a full block, as on
//   the glass itself.
// A ROM character that a terminal draws two columns wide (the three kanji at
// FAh-FCh) is shown as a narrow box, so that the frame stays straight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/screen_view.h"

constexpr uint8_t kGlassMaxLines = 4;
constexpr uint8_t kGlassMaxColumns = 80;

// What a glass shows, as plain values (filled from the emulated device by its
// caller). Lines and columns count from 1; codes are those the controller
// shows at each position.
struct GlassRecord {
  std::string label;                                 // kind and size: "HD44780 4x20"
  uint8_t lines = 0;                                 // 1..4
  uint8_t columns = 0;                               // 1..80
  uint8_t codes[kGlassMaxLines][kGlassMaxColumns] = {};
  // Two sets of custom characters: a 4x40 glass has a second controller,
  // with its own set, for lines 3 and 4 (`secondSet`).
  uint8_t custom[2][8][8] = {};                      // rows top to bottom, bit 4 = left pixel
  bool secondSet = false;
  uint8_t cursorLine = 0, cursorColumn = 0;          // 0 = no cursor position
  bool cursorOn = false;                             // the underline cursor
  bool blinkOn = false;                              // the blinking block
  bool blinkPhase = false;                           // true: the block is lit now
};

// The blink phase at `ms` milliseconds of the clock: the controller lights
// its blinking block for 409.6 ms and darkens it as long (at its usual
// 250 kHz clock), starting lit.
bool GlassBlinkPhase(uint64_t ms);
// The first time after `nowUs` (microseconds) at which the phase changes.
uint64_t GlassNextBlinkUs(uint64_t nowUs);

// The Unicode character the HD44780 ROM in use shows for `code` (20h for its
// empty codes; the custom-character codes 00h-0Fh also give 20h here).
char32_t GlassRomToUnicode(uint8_t code);

// The Braille cell (U+2800..U+28FF) that draws a custom character's pixel
// rows.
char32_t GlassCustomCell(const uint8_t rows[8]);

// The frame and glass: lines + 2 rows, each columns + 2 terminal columns wide.
// The label is cut to fit the top edge. Lines, columns and the cursor are
// kept to the glass.
std::vector<std::string> GlassRender(const GlassRecord& glass);

// Where the display goes on a terminal of `termColumns` x `termRows` beside
// the 80x25 PC screen, for a framed glass of `width` x `height`: beside the
// screen (one blank column between them) when the terminal is wide enough,
// else below it, else alone: a one-line notice on row 1, the display under
// it, and as much of the PC screen as is left under the display.
// Rows and columns count from 1.
enum GlassPlace : uint8_t { kGlassBeside, kGlassBelow, kGlassAlone };

struct GlassLayout {
  GlassPlace place = kGlassBeside;
  uint16_t glassRow = 1, glassColumn = 1;
  uint16_t screenRow = 1, screenColumn = 1;
  uint16_t screenRows = 25;          // PC screen rows shown, from its top
  uint16_t screenColumns = 80;       // and columns, from its left
  std::string notice;                // kGlassAlone only; cut to the terminal width
};

constexpr uint16_t kPcScreenColumns = 80;
constexpr uint16_t kPcScreenRows = 25;

GlassLayout GlassFit(uint16_t termColumns, uint16_t termRows, uint16_t width, uint16_t height);
// The screen view's panel of `panel.rows` (`width` columns wide) on a
// terminal of `termColumns` x `termRows`: where it and the PC screen go, by
// GlassFit.
void GlassFitPanel(uint16_t termColumns, uint16_t termRows, uint16_t width, ScreenPanel& panel);
