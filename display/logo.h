// The display's custom characters and the start-up logo.
//
// Three sets of the eight custom characters: the logo set (shapes for the
// large VELK letters and a musical note), the sparkle set of growing stars
// that stays loaded while the front end runs, and the bar set of vertical
// bars for the player's spectrum. Loading a set re-initialises and clears
// the display. The logo draws VELK over lines 1 and 2, columns 1 to 16
// (centred on a 40-column display), then "Audio Player" and the version.
#pragma once

#include <cstdint>

// Each character: eight rows from top to bottom, bit 4 the left pixel.
extern const uint8_t kLogoChars[8][8];
extern const uint8_t kSparkleChars[8][8];

// The glyph numbers of the logo set, and the full block of the glass.
enum : uint8_t {
  kGlyphLowerLeft = 0,    // lower-left triangle
  kGlyphLowerRight = 1,   // lower-right triangle
  kGlyphLowerSix = 2,     // lower six rows
  kGlyphUpperThree = 3,   // upper three rows
  kGlyphWedgeLow = 4,     // small wedge, bottom left
  kGlyphWedgeHigh = 5,    // small wedge, top left
  kGlyphLowerThree = 6,   // lower three rows
  kGlyphNote = 7,         // musical note
  kGlyphFullBlock = 255,
};

void LcdLoadLogoChars();
void LcdLoadSparkleChars();
void LcdLoadBarChars();

// One cell of the 16-column logo area: column above 16 is not drawn; on a
// display wider than 20 the column moves right by 12.
void LcdPlaceCell(uint16_t pause, uint8_t column, uint8_t line, uint8_t c);

void LcdShowLogo();
