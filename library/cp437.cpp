// UTF-8, Latin-1 and Windows-1252 to code page 437 for tag texts. One
// character at a time: decode, then its code page 437 code, else its folded
// plain form, else "?".
#include "library/cp437.h"

#include <cstring>

namespace {

// Codes 80h to FFh of code page 437 as Unicode characters.
constexpr uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters that share a code with one of the table (beta and sharp s,
// micro sign and mu, ohm and omega, n-ary sum and sigma, bullet).
struct Alias {
  uint16_t cp;
  uint8_t code;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x2211, 0xE4}, {0x2022, 0xF9},
};

// Windows-1252 at 80h to 9Fh; FFFDh where it has no character.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Plain letters of U+00C0..U+00FF; "*" marks the two-letter forms.
constexpr char kLatin1Letters[] =
    "AAAAAA*CEEEEIIII"   // C0
    "DNOOOOOxOUUUUY*s"   // D0
    "aaaaaa*ceeeeiiii"   // E0
    "dnooooo/ouuuuy*y";  // F0
static_assert(sizeof kLatin1Letters == 64 + 1);

// Plain letters of U+0100..U+017F (Latin Extended-A); "*" as above.
constexpr char kLatinExtA[] =
    "AaAaAaCcCcCcCcDd"   // 100
    "DdEeEeEeEeEeGgGg"   // 110
    "GgGgHhHhIiIiIiIi"   // 120
    "Ii**JjKkkLlLlLlL"   // 130
    "lLlNnNnNnnNnOoOo"   // 140
    "Oo**RrRrRrSsSsSs"   // 150
    "SsTtTtTtUuUuUuUu"   // 160
    "UuUuWwYyYZzZzZzs";  // 170
static_assert(sizeof kLatinExtA == 128 + 1);

// U+01CD..U+01DC (letters with caron and the pinyin u forms).
constexpr char kPinyin[] = "AaIiOoUuUuUuUuUu";
static_assert(sizeof kPinyin == 16 + 1);

// Signs of U+00A0..U+00BF that code page 437 lacks (others are in the table).
const char* Latin1Sign(uint32_t cp) {
  switch (cp) {
    case 0xA0: return " ";
    case 0xA6: return "|";
    case 0xA8: return "\"";
    case 0xA9: return "(C)";
    case 0xAD: return "";      // soft hyphen: only a hint where to break
    case 0xAE: return "(R)";
    case 0xAF: return "-";
    case 0xB3: return "3";
    case 0xB4: return "'";
    case 0xB8: return ",";
    case 0xB9: return "1";
    default: return nullptr;
  }
}

// Punctuation, spaces and signs past Latin-1 with a plain form.
const char* PunctuationFold(uint32_t cp) {
  if (cp >= 0x2000 && cp <= 0x200A) return " ";
  if (cp >= 0x200B && cp <= 0x200F) return "";   // zero-width characters and marks
  if (cp >= 0x2010 && cp <= 0x2015) return "-";
  if (cp >= 0x2018 && cp <= 0x201B) return "'";
  if (cp >= 0x201C && cp <= 0x201F) return "\"";
  if (cp >= 0x0300 && cp <= 0x036F) return "";   // combining accents
  switch (cp) {
    case 0x02BC: return "'";
    case 0x02C6: return "^";
    case 0x02DC: return "~";
    case 0x2016: return "|";
    case 0x2017: return "_";
    case 0x2020:
    case 0x2021: return "+";
    case 0x2024: return ".";
    case 0x2025: return "..";
    case 0x2026: return "...";
    case 0x2027: return ".";
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return " ";
    case 0x2030: return "%";
    case 0x2032: return "'";
    case 0x2033: return "\"";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x2044:
    case 0x2215: return "/";
    case 0x2060:
    case 0xFEFF: return "";
    case 0x20AC: return "EUR";
    case 0x2122: return "TM";
    case 0x2212: return "-";
    case 0x0218: return "S";
    case 0x0219: return "s";
    case 0x021A: return "T";
    case 0x021B: return "t";
    default: return nullptr;
  }
}

size_t Put(const char* text, char out[3]) {
  const size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return n;
}

size_t TwoLetters(uint32_t cp, char out[3]) {
  switch (cp) {
    case 0xC6: return Put("AE", out);
    case 0xDE: return Put("TH", out);
    case 0xE6: return Put("ae", out);
    case 0xFE: return Put("th", out);
    case 0x132: return Put("IJ", out);
    case 0x133: return Put("ij", out);
    case 0x152: return Put("OE", out);
    case 0x153: return Put("oe", out);
    default: return Put("?", out);
  }
}

// The UTF-8 sequence at `i` of `s`: its length with its character in `cp`
// when it is valid; 0 when it is not (a stray continuation byte, an overlong
// sequence, a surrogate, a byte that starts none); minus the bytes there are
// when `s` ends inside a sequence that is valid as far as it goes.
int Utf8Sequence(std::string_view s, size_t i, uint32_t& cp) {
  const uint8_t b0 = uint8_t(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len = 0;
  uint8_t lo = 0x80, hi = 0xBF;   // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return -int(k);
    const uint8_t b = uint8_t(s[i + k]);
    const bool inRange = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!inRange) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return int(len);
}

// The next character of `s` from `i` on, moving `i` past it. A byte that
// starts no valid UTF-8 sequence (a stray continuation byte, a cut or
// overlong sequence, a surrogate) is taken alone as Windows-1252.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  uint32_t cp = 0;
  const int len = Utf8Sequence(s, i, cp);
  if (len <= 0) {
    const uint8_t b0 = uint8_t(s[i]);
    ++i;
    return b0 >= 0xA0 ? b0 : kWindows1252[b0 - 0x80];
  }
  i += size_t(len);
  return cp;
}

}  // namespace

size_t Cp437FromCodePoint(uint32_t cp, char out[3]) {
  // Controls would reach the display as commands or custom characters.
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return Put(" ", out);
  if (cp < 0x7F) {
    out[0] = char(cp);
    return 1;
  }
  // No-break space is code FFh, which the displays show as a full block.
  if (cp == 0xA0) return Put(" ", out);
  for (int k = 0; k < 128; ++k) {
    if (kUpperHalf[k] == cp) {
      out[0] = char(0x80 + k);
      return 1;
    }
  }
  for (const Alias& a : kAliases) {
    if (a.cp == cp) {
      out[0] = char(a.code);
      return 1;
    }
  }
  if (cp < 0xC0) {
    const char* sign = Latin1Sign(cp);
    return Put(sign != nullptr ? sign : "?", out);
  }
  if (cp < 0x100) {
    const char c = kLatin1Letters[cp - 0xC0];
    if (c == '*') return TwoLetters(cp, out);
    out[0] = c;
    return 1;
  }
  if (cp < 0x180) {
    const char c = kLatinExtA[cp - 0x100];
    if (c == '*') return TwoLetters(cp, out);
    out[0] = c;
    return 1;
  }
  if (cp >= 0x1CD && cp <= 0x1DC) {
    out[0] = kPinyin[cp - 0x1CD];
    return 1;
  }
  const char* fold = PunctuationFold(cp);
  return Put(fold != nullptr ? fold : "?", out);
}

std::string Utf8ToCp437(std::string_view utf8, size_t max) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size() && out.size() < max) {
    char bytes[3];
    const size_t n = Cp437FromCodePoint(NextCodePoint(utf8, i), bytes);
    out.append(bytes, n);
  }
  if (out.size() > max) out.resize(max);
  return out;
}

namespace {

std::string SingleByteToCp437(std::string_view bytes, bool windows1252, size_t max) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && out.size() < max; ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    const uint32_t cp = (windows1252 && b >= 0x80 && b < 0xA0) ? kWindows1252[b - 0x80] : b;
    char folded[3];
    out.append(folded, Cp437FromCodePoint(cp, folded));
  }
  if (out.size() > max) out.resize(max);
  return out;
}

}  // namespace

std::string Latin1ToCp437(std::string_view bytes, size_t max) { return SingleByteToCp437(bytes, false, max); }

std::string Windows1252ToCp437(std::string_view bytes, size_t max) {
  return SingleByteToCp437(bytes, true, max);
}

Utf8Check Utf8Examine(std::string_view bytes) {
  Utf8Check check;
  size_t i = 0;
  while (i < bytes.size()) {
    uint32_t cp = 0;
    const int len = Utf8Sequence(bytes, i, cp);
    if (len < 0) {
      check.cutTail = size_t(-len);
      return check;
    }
    if (len == 0) {
      check.valid = false;
      return check;
    }
    if (len > 1) check.nonAscii = true;
    i += size_t(len);
  }
  return check;
}

std::string Utf16ToCp437(std::string_view bytes, bool bigEndian, size_t max) {
  auto unit = [&](size_t i) {
    const uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
    return bigEndian ? uint32_t(a) << 8 | b : uint32_t(b) << 8 | a;
  };
  std::string out;
  size_t i = 0;
  while (i + 2 <= bytes.size() && out.size() < max) {
    uint32_t cp = unit(i);
    i += 2;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 <= bytes.size() && unit(i) >= 0xDC00 && unit(i) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;   // a surrogate without its partner
    }
    char folded[3];
    out.append(folded, Cp437FromCodePoint(cp, folded));
  }
  if (out.size() > max) out.resize(max);
  return out;
}
