// The HD44780 character generator ROM A00 as Unicode.
#include "devices/displays/hd44780_rom.h"

namespace {

// E0h-FFh as the ROM draws them. The few forms Unicode has no single
// character for take the nearest one: E9h (superscript minus one) the
// superscript minus, F8h (x with a bar) the x.
constexpr char32_t kHigh[32] = {
    U'\u03B1', U'\u00E4', U'\u03B2', U'\u03B5', U'\u03BC', U'\u03C3', U'\u03C1', U'g',
    U'\u221A', U'\u207B', U'j',      U'\u02E3', U'\u00A2', U'\u00A3', U'\u00F1', U'\u00F6',
    U'p',      U'q',      U'\u03B8', U'\u221E', U'\u03A9', U'\u00FC', U'\u03A3', U'\u03C0',
    U'x',      U'y',      U'\u5343', U'\u4E07', U'\u5186', U'\u00F7', U' ',      U'\u2588',
};

}  // namespace

char32_t Hd44780RomToUnicode(uint8_t code) {
  if (code < 0x10) {
    const uint8_t n = code & 7;
    return n == 0 ? U'\u24EA' : char32_t(0x2460 + n - 1);  // circled 0 .. circled 7
  }
  if (code < 0x20) return U' ';
  if (code == 0x5C) return U'\u00A5';
  if (code == 0x7E) return U'\u2192';
  if (code == 0x7F) return U'\u2190';
  if (code < 0x7E) return char32_t(code);
  if (code <= 0xA0) return U' ';
  if (code < 0xE0) return char32_t(0xFF61 + (code - 0xA1));
  return kHigh[code - 0xE0];
}

std::string Utf8OfCodePoint(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string Hd44780RomToUtf8(uint8_t code) { return Utf8OfCodePoint(Hd44780RomToUnicode(code)); }

void Hd44780RomDumpLine(const std::string& text, std::string& bytes, std::string& utf8) {
  bytes += text + "\n";
  for (char ch : text) utf8 += Hd44780RomToUtf8(uint8_t(ch));
  utf8 += "\n";
}
