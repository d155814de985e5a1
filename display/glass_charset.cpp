// Code page 437 into the HD44780 character ROMs A00 and A02, a table each.
#include "display/glass_charset.h"

#include <array>

namespace {

constexpr uint8_t Q = '?';

// Code page 437 80h-FFh in A00.
constexpr uint8_t kA00High[128] = {
    'C',  0xF5, 'e',  'a',  0xE1, 'a',  'a',  'c',    // 80 Ç ü é â ä à å ç
    'e',  'e',  'e',  'i',  'i',  'i',  'A',  'A',    // 88 ê ë è ï î ì Ä Å
    'E',  'a',  'A',  'o',  0xEF, 'o',  'u',  'u',    // 90 É æ Æ ô ö ò û ù
    'y',  'O',  'U',  0xEC, 0xED, 0x5C, Q,    'f',    // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    'a',  'i',  'o',  'u',  0xEE, 0xA5, Q,    Q,      // A0 á í ó ú ñ Ñ ª º (A5h stays: the centred dot)
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // A8 ¿ ⌐ ¬ ½ ¼ ¡ « »
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // B0 shades and box drawing
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // B8
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // C0
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // C8
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // D0
    Q,    Q,    Q,    0xDB, Q,    Q,    Q,    Q,      // D8 █ stays: the open box of the ROM
    0xE0, 0xE2, Q,    0xF7, 0xF6, 0xE5, 0xE4, Q,      // E0 α ß Γ π Σ σ µ τ
    Q,    0xF2, 0xF4, Q,    0xF3, Q,    0xE3, Q,      // E8 Φ Θ Ω δ ∞ φ ε ∩
    Q,    Q,    Q,    Q,    Q,    Q,    0xFD, Q,      // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0xDF, 0xA5, 0xA5, 0xE8, Q,    Q,    Q,    0xFF,   // F8 ° ∙ · √ ⁿ ² ■ (no-break space: the full block)
};

// Code page 437 80h-FFh in A02.
constexpr uint8_t kA02High[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7,   // 80 Ç ü é â ä à å ç
    0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,   // 88 ê ë è ï î ì Ä Å
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,   // 90 É æ Æ ô ö ò û ù
    0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0xB4, 0xA8,   // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xB7, 0xAA, 0xBA,   // A0 á í ó ú ñ Ñ ª º (A5h: the centred dot)
    0xBF, Q,    Q,    0xBD, 0xBC, 0xA1, 0xAB, 0xBB,   // A8 ¿ ⌐ ¬ ½ ¼ ¡ « »
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // B0 shades and box drawing
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // B8
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // C0
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // C8
    Q,    Q,    Q,    Q,    Q,    Q,    Q,    Q,      // D0
    Q,    Q,    Q,    '#',  Q,    Q,    Q,    Q,      // D8 █: no block in A02
    0x90, 0xDF, 0x92, 0x93, 0x94, 0x95, 0xB5, 0x97,   // E0 α ß Γ π Σ σ µ τ
    0xD8, 0x99, 0x9A, 0x9B, 0x9C, Q,    0x9E, 0x9F,   // E8 Φ Θ Ω δ ∞ φ ε ∩
    Q,    0xB1, 0x1D, 0x1C, Q,    Q,    0xF7, Q,      // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0xB0, 0xB7, 0xB7, Q,    Q,    0xB2, Q,    0x16,   // F8 ° ∙ · √ ⁿ ² ■ (no-break space: the black circle)
};

// Code page 437 08h-1Fh (its symbols; 00h-07h are the custom characters).
constexpr uint8_t kA00Symbols[24] = {
    Q, Q, Q, Q, Q, Q, Q, Q,           // 08 ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    Q, Q, Q, Q, Q, Q, Q, Q,           // 10 ► ◄ ↕ ‼ ¶ § ▬ ↨
    Q, Q, 0x7E, 0x7F, Q, Q, Q, Q,     // 18 ↑ ↓ → ← ∟ ↔ ▲ ▼
};
constexpr uint8_t kA02Symbols[24] = {
    Q,    Q,    Q,    Q,    Q,    0x91, 0x96, Q,      // 08 ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼ (♫ as the beamed notes)
    0x10, 0x11, Q,    Q,    0xB6, 0xA7, Q,    Q,      // 10 ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x18, 0x19, 0x1A, 0x1B, Q,    Q,    0x1E, 0x1F,   // 18 ↑ ↓ → ← ∟ ↔ ▲ ▼
};

constexpr std::array<uint8_t, 256> Build(const uint8_t (&symbols)[24], uint8_t house, const uint8_t (&high)[128]) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 8; ++c) t[size_t(c)] = uint8_t(c);
  for (int c = 8; c < 0x20; ++c) t[size_t(c)] = symbols[c - 8];
  for (int c = 0x20; c < 0x7F; ++c) t[size_t(c)] = uint8_t(c);
  t[0x7F] = house;
  for (int c = 0x80; c < 0x100; ++c) t[size_t(c)] = high[c - 0x80];
  return t;
}

// A00 has no house (its 7Fh is an arrow); A02's 7Fh is one.
constexpr std::array<uint8_t, 256> kA00 = Build(kA00Symbols, Q, kA00High);
constexpr std::array<uint8_t, 256> kA02 = Build(kA02Symbols, 0x7F, kA02High);

// The codes 0-7 stay custom characters in both tables. The programs' own
// marks are A00 codes and keep their look: FFh is A00's full block, DBh its
// open box and A5h its centred dot (the resident program's NumLock mark), in
// A02 the black circle, "#" and its centred dot. A capital N with tilde in a
// text therefore shows as that dot.
static_assert(kA00[0] == 0 && kA00[7] == 7 && kA02[0] == 0 && kA02[7] == 7);
static_assert(kA00[0xFF] == 0xFF && kA00[0xDB] == 0xDB && kA00[0xA5] == 0xA5 && kA02[0xFF] == 0x16 &&
              kA02[0xDB] == '#' && kA02[0xA5] == 0xB7);

}  // namespace

constinit const std::array<uint8_t, 256> kCp437ToA00 = kA00;
constinit const std::array<uint8_t, 256> kCp437ToA02 = kA02;

const uint8_t* LcdCharsetTable(uint8_t charset) {
  switch (charset) {
    case kLcdCharsetA00: return kCp437ToA00.data();
    case kLcdCharsetA02: return kCp437ToA02.data();
    default: return nullptr;
  }
}

bool LcdCharsetFromName(const std::string& name, uint8_t& charset) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (upper.empty() || upper == "A00") charset = kLcdCharsetA00;
  else if (upper == "A02") charset = kLcdCharsetA02;
  else if (upper == "RAW") charset = kLcdCharsetRaw;
  else return false;
  return true;
}
