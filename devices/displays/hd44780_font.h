// The pixel rows of the HD44780's character generator ROMs A00 and A02
// (5x8 dots), for pictures of the glass drawn pixel for pixel.
//
// The patterns follow the character pattern tables of the HD44780U data
// sheet. A00 (the Japanese standard font): every code it draws, 20h-7Fh
// (ASCII with the yen sign at 5Ch and the arrows at 7Eh and 7Fh), the
// katakana and their signs A1h-DFh, the Greek letters, accented letters and
// signs E0h-FFh (the three kanji FAh-FCh among them); its empty codes
// (10h-1Fh, 80h-A0h, FEh) are blank cells. A02 (the European font): every
// code 10h-FFh (its 20h-7Fh are A00's but for the backslash at 5Ch, the
// tilde at 7Eh and the house at 7Fh). The custom-character codes 00h-0Fh
// have no ROM pattern: their rows are in the controller's CGRAM.
#pragma once

#include <cstdint>

#include "devices/displays/hd44780_rom.h"

// The eight pixel rows of `code` in ROM `rom` (or in the ROM in use, the
// machine settings' VELK_LCD_ROM), top to bottom, bit 4 the left pixel; row
// 8 is the cursor row and always empty in the ROM. False (and blank rows)
// for the custom-character codes and for a code whose pattern is not in the
// table.
bool Hd44780FontRowsOf(Hd44780Rom rom, uint8_t code, uint8_t rows[8]);
bool Hd44780FontRows(uint8_t code, uint8_t rows[8]);
