// The HD44780's own character sets as Unicode, for everything that shows the
// glass on a host: the dumps and the live view. A module carries one of two
// character generator ROMs; the machine setting VELK_LCD_ROM says which the
// emulated modules have (A00 unless it says A02).
//
// A00, the Japanese standard font most modules carry: codes 20h-7Dh are
// ASCII except 5Ch, which is the yen sign; 7Eh and 7Fh are arrows right and
// left; A1h-DFh the half-width katakana (U+FF61-U+FF9F); E0h-FFh Greek
// letters and signs (ä E1h, ö EFh, ü F5h, ñ EEh among them). Codes the ROM
// leaves empty (10h-1Fh, 80h-A0h, FEh) show as a blank.
//
// A02, the European font: 10h-1Fh arrows, triangles, quotes and signs;
// 20h-7Eh ASCII (with the backslash and the tilde), 7Fh a house; 80h-8Fh
// Cyrillic capitals; 90h-9Fh Greek letters, notes, a bell, a heart;
// A0h-FFh close to ISO 8859-1 (Latin-1): signs at A0h-BFh, the accented
// letters at C0h-FFh, except D8h (Phi), A8h (f with hook), ACh and ADh
// (Cyrillic Yu and Ya), AFh (acute), B0h (degree), B4h (peseta), B8h (omega).
// It has no empty codes.
//
// In both, codes 00h-0Fh are the eight custom characters (08h-0Fh their
// twins); they have no fixed form, so they come as a visible placeholder:
// the circled digits 0 to 7.
#pragma once

#include <cstdint>
#include <string>

enum Hd44780Rom : uint8_t { kHd44780RomA00, kHd44780RomA02 };

// VELK_LCD_ROM as the attachment checks it: "" (A00), "A00" or "A02", in
// any case. False for anything else.
bool Hd44780RomFromName(const std::string& name, Hd44780Rom& rom);
// The ROM of the emulated modules: the machine settings' VELK_LCD_ROM
// (A00 when unset or not a ROM's name; the attachment refuses such a value
// at start).
Hd44780Rom Hd44780RomInUse();

// The character `code` shows in ROM `rom`, or in the ROM in use.
char32_t Hd44780RomToUnicode(uint8_t code, Hd44780Rom rom);
char32_t Hd44780RomToUnicode(uint8_t code);
// The same character as UTF-8 (the ROM in use).
std::string Hd44780RomToUtf8(uint8_t code);
// One line of a glass for the dumps: its bytes to `bytes`, the same through
// the ROM in use to `utf8`, each with a line end.
void Hd44780RomDumpLine(const std::string& text, std::string& bytes, std::string& utf8);
// A code point as UTF-8.
std::string Utf8OfCodePoint(char32_t cp);
