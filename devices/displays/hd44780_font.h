// The pixel rows of the HD44780's character generator ROM A00 (5x8 dots),
// for pictures of the glass drawn pixel for pixel.
//
// The patterns follow the character pattern table of the HD44780U data
// sheet (ROM code A00): every code of 20h-7Fh (ASCII with the yen sign at
// 5Ch and the arrows at 7Eh and 7Fh) and a few others of the upper half
// (the katakana punctuation A1h-A5h and B0h, the degree sign DFh, the Greek
// letters and signs alpha E0h, beta E2h, mu E4h, Omega F4h, pi F7h, the
// division sign FDh and the full block FFh). The ROM's empty codes (10h-1Fh,
// 80h-A0h, FEh) are blank cells. The custom-character codes 00h-0Fh have
// no ROM pattern: their rows are in the controller's CGRAM.
#pragma once

#include <cstdint>

// The eight pixel rows of `code`, top to bottom, bit 4 the left pixel; row 8
// is the cursor row and always empty in the ROM. False (and blank rows) for
// the custom-character codes and for a code whose pattern is not in this
// table.
bool Hd44780FontRows(uint8_t code, uint8_t rows[8]);
