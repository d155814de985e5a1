// The HD44780's own character set (character generator ROM A00, the
// Japanese standard font most modules carry) as Unicode, for everything that
// shows the glass on a host: the dumps and the live view.
//
// Codes 20h-7Dh are ASCII except 5Ch, which is the yen sign; 7Eh and 7Fh are
// arrows right and left; A1h-DFh the half-width katakana (U+FF61-U+FF9F);
// E0h-FFh Greek letters and signs. Codes the ROM leaves empty (10h-1Fh,
// 80h-A0h, FEh) show as a blank. Codes 00h-0Fh are the eight custom
// characters (08h-0Fh their twins); they have no fixed form, so they come as
// a visible placeholder: the circled digits 0 to 7.
#pragma once

#include <cstdint>
#include <string>

char32_t Hd44780RomToUnicode(uint8_t code);
// The same character as UTF-8.
std::string Hd44780RomToUtf8(uint8_t code);
// One line of a glass for the dumps: its bytes to `bytes`, the same through
// the ROM to `utf8`, each with a line end.
void Hd44780RomDumpLine(const std::string& text, std::string& bytes, std::string& utf8);
// A code point as UTF-8.
std::string Utf8OfCodePoint(char32_t cp);
