// velkcheck, the configuration checker: reads every configuration file of
// a jukebox the way the programs read them (through the small PC's DOS
// services, in the current folder) and names each line that can never be
// read or does not do what it seems, with what the program does instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The table of every key the programs read, and its size.
extern const VcKey kVcKeys[];
extern const size_t kVcKeyCount;

// The file names the programs open, by VcFile.
const char* VcFileName(VcFile file);
// A file name as DOS compares it (upper case).
std::string VcUpperName(const std::string& name);

// The table's entry for a key read in `section` of `file`, or nullptr. For
// velklcd.cfg, `driverSection` is the section LCD names and `lcdType` its kind;
// `number` is what "#" stood for.
const VcKey* VcKeyOf(VcFile file, const std::string& section, const std::string& key, uint8_t lcdType,
                     const std::string& driverSection, int& number);

// Checks the jukebox in the current DOS folder with its main configuration
// file `mainFile` (velk's default is VELK.CFG); false when that cannot be
// opened (nothing else is checked).
struct VcScreen;
// `screen`: our player's screen to check velktsr.cfg's positions on (nullptr: not checked).
bool VcCheckJukebox(const std::string& mainFile, const VcScreen* screen, std::vector<VcFinding>& findings);

// The findings as printed, one line each.
std::string VcFindingLine(const VcFinding& f);

// Levenshtein distance of two texts, letters compared without case.
size_t VcEditDistance(const std::string& a, const std::string& b);

// ---- The player's screen (player_screen.cpp draws it, check_screen.cpp checks on it) ----
// The screen of our player velkplay as velktsr reads it: 25 rows of 80
// characters.
struct VcScreen {
  uint8_t ch[25][80] = {};
  bool drawn = false;
};
