// The HD44780 character generator ROMs A00 and A02 as Unicode.
#include "devices/displays/hd44780_rom.h"

#include "platform/machine/machine_settings.h"

namespace {

// A00, E0h-FFh as the ROM draws them. The few forms Unicode has no single
// character for take the nearest one: E9h (superscript minus one) the
// superscript minus, F8h (x with a bar) the x.
constexpr char32_t kHigh[32] = {
    U'\u03B1', U'\u00E4', U'\u03B2', U'\u03B5', U'\u03BC', U'\u03C3', U'\u03C1', U'g',
    U'\u221A', U'\u207B', U'j',      U'\u02E3', U'\u00A2', U'\u00A3', U'\u00F1', U'\u00F6',
    U'p',      U'q',      U'\u03B8', U'\u221E', U'\u03A9', U'\u00FC', U'\u03A3', U'\u03C0',
    U'x',      U'y',      U'\u5343', U'\u4E07', U'\u5186', U'\u00F7', U' ',      U'\u2588',
};

// A02, 10h-1Fh. The stacked double triangles of 14h and 15h take the
// double-stroke arrows, which terminals draw one column wide (the emoji
// double triangles are two columns).
constexpr char32_t kA02Signs[16] = {
    U'\u25B6', U'\u25C0', U'\u201C', U'\u201D', U'\u21DE', U'\u21DF', U'\u25CF', U'\u21B2',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u2264', U'\u2265', U'\u25B2', U'\u25BC',
};

// A02, 80h-BFh; C0h-FFh are Latin-1 but for D8h. The bell at 98h is the
// bell symbol, one column wide.
constexpr char32_t kA02Middle[64] = {
    U'\u0411', U'\u0414', U'\u0416', U'\u0417', U'\u0418', U'\u0419', U'\u041B', U'\u041F',  // 80
    U'\u0423', U'\u0426', U'\u0427', U'\u0428', U'\u0429', U'\u042A', U'\u042B', U'\u042D',  // 88
    U'\u03B1', U'\u266A', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u266C', U'\u03C4',  // 90
    U'\u237E', U'\u03B8', U'\u03A9', U'\u03B4', U'\u221E', U'\u2665', U'\u03B5', U'\u2229',  // 98
    U'\u2016', U'\u00A1', U'\u00A2', U'\u00A3', U'\u00A4', U'\u00A5', U'\u00A6', U'\u00A7',  // A0
    U'\u0192', U'\u00A9', U'\u00AA', U'\u00AB', U'\u042E', U'\u042F', U'\u00AE', U'\u00B4',  // A8
    U'\u00B0', U'\u00B1', U'\u00B2', U'\u00B3', U'\u20A7', U'\u00B5', U'\u00B6', U'\u00B7',  // B0
    U'\u03C9', U'\u00B9', U'\u00BA', U'\u00BB', U'\u00BC', U'\u00BD', U'\u00BE', U'\u00BF',  // B8
};

char32_t CustomPlaceholder(uint8_t code) {
  const uint8_t n = code & 7;
  return n == 0 ? U'\u24EA' : char32_t(0x2460 + n - 1);  // circled 0 .. circled 7
}

char32_t A00(uint8_t code) {
  if (code < 0x10) return CustomPlaceholder(code);
  if (code < 0x20) return U' ';
  if (code == 0x5C) return U'\u00A5';
  if (code == 0x7E) return U'\u2192';
  if (code == 0x7F) return U'\u2190';
  if (code < 0x7E) return char32_t(code);
  if (code <= 0xA0) return U' ';
  if (code < 0xE0) return char32_t(0xFF61 + (code - 0xA1));
  return kHigh[code - 0xE0];
}

char32_t A02(uint8_t code) {
  if (code < 0x10) return CustomPlaceholder(code);
  if (code < 0x20) return kA02Signs[code - 0x10];
  if (code < 0x7F) return char32_t(code);
  if (code == 0x7F) return U'\u2302';
  if (code < 0xC0) return kA02Middle[code - 0x80];
  if (code == 0xD8) return U'\u03A6';
  return char32_t(code);
}

}  // namespace

bool Hd44780RomFromName(const std::string& name, Hd44780Rom& rom) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (upper.empty() || upper == "A00") {
    rom = kHd44780RomA00;
    return true;
  }
  if (upper == "A02") {
    rom = kHd44780RomA02;
    return true;
  }
  return false;
}

Hd44780Rom Hd44780RomInUse() {
  Hd44780Rom rom = kHd44780RomA00;
  return Hd44780RomFromName(MachineSettings().lcdRom, rom) ? rom : kHd44780RomA00;
}

char32_t Hd44780RomToUnicode(uint8_t code, Hd44780Rom rom) { return rom == kHd44780RomA02 ? A02(code) : A00(code); }

char32_t Hd44780RomToUnicode(uint8_t code) { return Hd44780RomToUnicode(code, Hd44780RomInUse()); }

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
  const Hd44780Rom rom = Hd44780RomInUse();
  for (char ch : text) utf8 += Utf8OfCodePoint(Hd44780RomToUnicode(uint8_t(ch), rom));
  utf8 += "\n";
}
