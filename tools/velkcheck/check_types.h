// The records every part of the configuration checker shares: a finding,
// how a key is read, the files it knows, one key of the table, and the
// player's screen.
#pragma once

#include <cstdint>
#include <string>

// One finding: printed as "file:line: text" ("file: text" when it concerns
// the whole file and has no line).
struct VcFinding {
  std::string file;
  int line = 0;
  std::string text;
};

// How a key's value is read and kept.
enum VcKind : uint8_t {
  kVcText,      // a text cut to `width` characters
  kVcFlag,      // 1 or TRUE (any case) is true, everything else false
  kVcInt8,      // a number kept in 8 bits, unsigned
  kVcInt16,     // a number kept in 16 bits, signed
  kVcUInt16,    // a number kept in 16 bits, unsigned
  kVcKeyChar,   // a key character: its first character, or "#" and a number
  kVcChar,      // a character: the value's first character as it stands
};

// The configuration files the checker knows.
enum VcFile : uint8_t { kVcMain, kVcMenu, kVcLcd, kVcLang, kVcTsr, kVcNames };

// One key the programs read. In `section` and `key`, "#" stands for a
// decimal number 1..count without leading zeros; a section of "*" is any
// section (the menus), "@" the driver section velklcd.cfg's LCD names; a
// key of "*" is any key (the playlist names).
struct VcKey {
  VcFile file;
  const char* section;
  const char* key;
  VcKind kind;
  uint16_t width;       // texts: the most characters kept
  uint16_t count;       // how far "#" counts
  bool listHead;        // a list's entries end at the first empty value of this key
  uint8_t lcdKinds;     // driver keys: bit n for LCDType n (0: not a driver key)
};

// Our player velkplay's screen as velktsr reads it, 25 rows of 80 characters
// (player_screen.cpp draws it, check_screen.cpp checks on it).
struct VcScreen {
  uint8_t ch[25][80] = {};
  bool drawn = false;
};
