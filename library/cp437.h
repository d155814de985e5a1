// Tag texts from UTF-8, UTF-16 or a one-byte character set into code page
// 437, the character set of the song database and of the displays.
//
// Vorbis comments and APEv2 values are UTF-8 by their standards. A character
// that code page 437 has becomes its code; a Latin letter without a code page
// 437 form folds to its plain letter (A with tilde to A, OE ligature to OE),
// typographic quotes, dashes, spaces and the ellipsis fold to their plain
// ASCII forms, combining accents are dropped, and everything else becomes
// "?". Control characters become blanks, since the display takes codes 0 to 7
// as its custom characters. A byte that does not start a valid UTF-8
// sequence is read as Windows-1252 (what tag writers that ignore the
// standard put there), so Latin-1 tags still read sensibly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The code page 437 text of the UTF-8 bytes, at most `max` characters long.
std::string Utf8ToCp437(std::string_view utf8, size_t max);

// The same for texts of one byte a character, as ID3v1 tags written by
// today's taggers hold them: Latin-1 (ISO 8859-1, 80h-9Fh are controls) or
// Windows-1252 (80h-9Fh are quotes, dashes, the euro sign and a few
// letters), at most `max` characters long.
std::string Latin1ToCp437(std::string_view bytes, size_t max);
std::string Windows1252ToCp437(std::string_view bytes, size_t max);

// UTF-16 text (two bytes a unit, big- or little-endian, surrogate pairs
// joined; a lone surrogate becomes "?"; an odd last byte is passed over)
// into code page 437 the same way, at most `max` characters long.
std::string Utf16ToCp437(std::string_view bytes, bool bigEndian, size_t max);

// What a run of bytes is as UTF-8. `valid`: every sequence is valid UTF-8,
// except that the run may end inside a sequence that is valid as far as it
// goes; `cutTail` is then that sequence's bytes (a field cut by its length).
// `nonAscii`: at least one complete sequence of two bytes or more.
struct Utf8Check {
  bool valid = true;
  bool nonAscii = false;
  size_t cutTail = 0;
};
Utf8Check Utf8Examine(std::string_view bytes);

// The code page 437 form of one Unicode character: the number of bytes put
// in `out` (1 to 3), or 0 when the character is dropped.
size_t Cp437FromCodePoint(uint32_t cp, char out[3]);
