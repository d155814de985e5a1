// The pure text operations of the programs: blanks, numbers, case, trimming
// and centring over byte strings (code page 437). They read no state, so
// every layer above may use them; the display widgets centre on the
// display's line length through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Pads the text with blanks to exactly `width` characters, centred: one blank
// in front while the length is even, else one at the end. A text as long or
// longer is unchanged.
std::string CentreText(const std::string& text, size_t width);
// Equal blank margins of (width - length) div 2 on both sides; a text as long
// as `width` or longer is unchanged.
std::string CentreInLine(const std::string& text, size_t width);
// n blanks.
std::string Spaces(uint8_t n);
// Decimal digits, "-" in front when negative.
std::string IntToText(int32_t v);
// "a".."z" turned into "A".."Z"; every other byte stays.
std::string UpperCase(const std::string& text);
// The text without its leading blanks.
std::string TrimLeft(const std::string& text);
// The text without any occurrence of `c`.
std::string RemoveChar(const std::string& text, char c);
