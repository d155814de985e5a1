// What the glass of an HD44780-based display can show of code page 437: the
// texts of the programs are code page 437 (the song database, the menus,
// the player's screen), the glass shows the codes of its character ROM.
// The display front sends each character through one of these tables for
// the HD44780-based kinds (1 parallel, 2 serial module, 6 Serial-Parallel);
// velklcd.cfg's CharacterSet in the driver section chooses it:
//
// - A00 (the default), the Japanese ROM most modules carry: ASCII as it is;
//   the letters the ROM has at their ROM codes (ä E1h, ö EFh, ü F5h, ñ EEh,
//   ß as the ROM's beta E2h); the signs it has (° DFh, µ E4h, ¢ ECh, £ EDh,
//   ¥ 5Ch, ÷ FDh, √ E8h, the middle dots A5h, → 7Eh and ← 7Fh from
//   1Ah and 1Bh, and the Greek letters α β π Σ σ Θ Ω ε with ∞); every other
//   accented letter folded to its plain letter (é to e, Ö to O, æ to a);
//   everything else "?".
// - A02, the European ROM: nearly every letter of code page 437 at its
//   Latin-1-like code (é E9h, Ö D6h, ß DFh, ñ F1h), the signs it has (¿ ¡ «
//   » ª º ½ ¼ ± ² ° · ¢ £ ¥ ₧ ƒ µ ¶ §, the Greek letters α Γ π Σ σ τ Φ Θ Ω δ
//   ε with ∞ ∩ ≤ ≥, the arrows, triangles and notes at 10h-1Fh and 91h,
//   96h), the house 7Fh; everything else "?".
// - raw: the bytes unchanged, for a display with a ROM of its own.
//
// In every table codes 0-7 (the custom characters: bars, logo, sparkle)
// stay as they are, and so do three codes the programs send as the A00 ROM's
// own signs: FFh, its full block (the text entry's frame, the browser's
// tagged mark; code page 437's no-break space, which no text holds: the tag
// readers make it a blank), DBh, its open box (the browser's untagged mark;
// code page 437's full block), and A5h, its centred dot (the resident
// program's NumLock mark; code page 437's capital N with tilde, which shows
// as that dot). A02 has none of the first two: FFh becomes its black circle
// 16h, DBh "#"; A5h becomes its centred dot B7h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum : uint8_t {
  kLcdCharsetRaw = 0,
  kLcdCharsetA00 = 1,
  kLcdCharsetA02 = 2,
};

// Code page 437 code -> ROM code.
extern const std::array<uint8_t, 256> kCp437ToA00;
extern const std::array<uint8_t, 256> kCp437ToA02;

// The table of a character set, null for raw.
const uint8_t* LcdCharsetTable(uint8_t charset);

// CharacterSet's value: "A00", "A02" or "raw" in any case; "" is A00.
// False for anything else.
bool LcdCharsetFromName(const std::string& name, uint8_t& charset);
