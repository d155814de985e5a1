// Custom-character sets and the start-up logo, all through the display front.
#include "display/logo.h"

#include <string>

#include "display/lcd.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"

const uint8_t kLogoChars[8][8] = {
    {0, 16, 24, 28, 28, 30, 30, 31},  // lower-left triangle
    {1, 3, 7, 7, 15, 15, 31, 31},     // lower-right triangle
    {0, 0, 31, 31, 31, 31, 31, 31},   // lower six rows
    {31, 31, 31, 0, 0, 0, 0, 0},      // upper three rows
    {0, 0, 0, 0, 0, 24, 30, 31},      // small wedge, bottom left
    {31, 30, 24, 0, 0, 0, 0, 0},      // small wedge, top left
    {0, 0, 0, 0, 0, 31, 31, 31},      // lower three rows
    {2, 3, 2, 2, 2, 14, 30, 12},      // musical note
};

const uint8_t kSparkleChars[8][8] = {
    {0, 0, 0, 4, 0, 0, 0, 0},
    {0, 0, 4, 14, 4, 0, 0, 0},
    {0, 4, 14, 31, 14, 4, 0, 0},
    {4, 4, 14, 31, 14, 4, 4, 0},
    {0, 4, 14, 31, 31, 14, 4, 0},
    {4, 4, 14, 31, 31, 14, 4, 4},
    {4, 21, 14, 31, 31, 14, 21, 4},
    {21, 21, 14, 31, 31, 14, 21, 21},
};

namespace {

void Define(uint8_t n, const uint8_t r[8]) { LcdDefineChar(n, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]); }

// Every set is loaded on a freshly initialised display and ends with a clear,
// so that no text written before shows the new shapes by surprise.
void BeginLoad() {
  Delay(50);
  LcdInit();
  Delay(50);
}

void EndLoad(uint32_t pauseMs) {
  Delay(pauseMs);
  LcdClear();
}

// The large VELK over lines 1 and 2, in drawing order: letter by letter,
// the top line of a letter before its bottom line.
struct LogoCell {
  uint8_t column;
  uint8_t line;
  uint8_t glyph;
};
constexpr LogoCell kLogoCells[] = {
    // V
    {1, 1, kGlyphFullBlock}, {3, 1, kGlyphFullBlock},
    {1, 2, kGlyphLowerLeft}, {2, 2, kGlyphLowerThree}, {3, 2, kGlyphLowerRight},
    // E
    {5, 1, kGlyphFullBlock}, {6, 1, kGlyphUpperThree}, {7, 1, kGlyphUpperThree},
    {5, 2, kGlyphFullBlock}, {6, 2, kGlyphLowerThree}, {7, 2, kGlyphLowerThree},
    // L
    {9, 1, kGlyphFullBlock},
    {9, 2, kGlyphFullBlock}, {10, 2, kGlyphLowerThree}, {11, 2, kGlyphLowerThree},
    // K
    {13, 1, kGlyphFullBlock}, {14, 1, kGlyphWedgeLow}, {15, 1, kGlyphLowerRight},
    {13, 2, kGlyphFullBlock}, {14, 2, kGlyphWedgeHigh}, {15, 2, kGlyphLowerLeft},
};

// Characters of `text` in consecutive cells from `column` on.
void PlaceText(uint16_t pause, uint8_t column, uint8_t line, const std::string& text) {
  for (char c : text) LcdPlaceCell(pause, column++, line, uint8_t(c));
}

}  // namespace

void LcdLoadLogoChars() {
  BeginLoad();
  for (uint8_t n = 0; n < 8; ++n) Define(n, kLogoChars[n]);
  EndLoad(50);
}

void LcdLoadSparkleChars() {
  BeginLoad();
  for (uint8_t n : {0, 1, 2, 3, 5, 4, 6, 7}) Define(n, kSparkleChars[n]);
  EndLoad(50);
}

void LcdLoadBarChars() {
  BeginLoad();
  // Character n lights its lowest 8 - n rows: 0 is a full cell, 7 the
  // bottom row only.
  for (int n = 7; n >= 0; --n) {
    uint8_t rows[8];
    for (int r = 0; r < 8; ++r) rows[r] = r >= n ? 31 : 0;
    Define(uint8_t(n), rows);
  }
  EndLoad(20);
}

void LcdPlaceCell(uint16_t pause, uint8_t column, uint8_t line, uint8_t c) {
  if (column > 16) return;
  if (LcdLength > 20) column = uint8_t(column + 12);
  LcdGotoXY(line, column);
  Delay(3);
  LcdWriteText(std::string(1, char(c)));
  Delay(pause);
}

void LcdShowLogo() {
  ScreenEcho = false;
  LcdLoadLogoChars();
  LcdCursorOff();
  Delay(100);
  for (const LogoCell& cell : kLogoCells) LcdPlaceCell(100, cell.column, cell.line, cell.glyph);

  // Under the logo on a display of 3 or more lines, else in its place.
  const uint8_t l = LcdLines < 3 ? 1 : 3;
  if (l == 1) {
    Delay(1600);
    LcdClear();
    Delay(100);
  }
  const uint8_t next = uint8_t(l + 1);
  LcdPlaceCell(250, 1, next, kGlyphNote);
  LcdPlaceCell(250, 1, l, kGlyphNote);
  PlaceText(30, 3, l, "Audio");
  PlaceText(30, 9, l, "Player");
  LcdPlaceCell(30, 3, next, 'v');
  PlaceText(30, 4, next, std::string(kLcdVersionText).substr(0, 5));
  PlaceText(30, 10, next, std::string(kLcdReleaseDate).substr(0, 5));
  LcdPlaceCell(250, 16, l, kGlyphNote);
  LcdPlaceCell(250, 16, next, kGlyphNote);
  LcdGotoXY(next, LcdLength > 20 ? 28 : 16);
}
