// The checker's own pieces: a configuration file as read line by line, its
// section blocks, and the checks shared by every file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/velkcheck/check_types.h"

// Every comparison of two names the lookups and the menu walk make; the
// tests count them to see that a file of many sections is checked in
// n log n steps, not in n squared.
extern uint64_t VcNameCompares;
struct VcNameLess {
  bool operator()(const std::string& a, const std::string& b) const {
    ++VcNameCompares;
    return a < b;
  }
};
// Upper-case names to what they name, each compared through VcNameLess.
template <typename T>
using VcNameMap = std::map<std::string, T, VcNameLess>;

// One "Key=Value" line.
struct VcEntry {
  int line = 0;
  std::string key;     // the text before the first "=", as it stands
  std::string value;   // after it, without trailing blanks and semicolons
};

// The lines from one line beginning with "[" to the next; the first block
// (header 0) holds the lines above the first header.
struct VcBlock {
  int header = 0;
  std::string headerText;
  std::string name;    // between "[" and "]"
  bool valid = true;   // "]" closes the line
  std::vector<VcEntry> entries;
  VcNameMap<size_t> keys;   // upper-case key: its first entry
};

struct VcIniFile {
  std::string name;
  bool open = false;
  std::vector<std::string> lines;   // as the DOS line reader gives them, uncut
  std::string raw;                  // the file's bytes
  std::vector<VcBlock> blocks;
  VcNameMap<size_t> sections;   // upper-case name: the first valid block of it
};

enum VcNumber : uint8_t { kVcNumOk, kVcNumEmpty, kVcNumUnits, kVcNumBad, kVcNumOverflow };

bool VcReadFile(const std::string& name, VcIniFile& file);
// The reader's lookups: the first valid header of the section, the first entry of the key.
const VcBlock* VcFindBlock(const VcIniFile& file, const std::string& section);
const VcEntry* VcFindEntry(const VcIniFile& file, const std::string& section, const std::string& key);
std::string VcValue(const VcIniFile& file, const std::string& section, const std::string& key);
bool VcFlagValue(const std::string& value);
// A value as the reader's number rule sees it (the whole 32-bit number).
VcNumber VcParseNumber(const std::string& value, int64_t& number);
std::string VcUpper(const std::string& s);
std::string VcNearest(const std::string& name, const std::vector<std::string>& candidates);
bool VcSectionKnown(VcFile file, const std::string& section, const std::string& driverSection);

void VcCheckLineEnds(const VcIniFile& file, std::vector<VcFinding>& out);
void VcCheckValue(const VcIniFile& file, const VcEntry& e, const VcKey& k, std::vector<VcFinding>& out);
// Lines, headers, keys and values of one file against the table.
void VcCheckIni(const VcIniFile& file, VcFile kind, const std::string& driverSection, uint8_t lcdType,
                std::vector<VcFinding>& out);

// The menus, the button maps and the player's screen marks. For the menus,
// `width` is the display's columns (0: not known, the shown texts are not
// measured) and `main` and `lang` give what the texts' directives put in.
void VcCheckMenus(const VcIniFile& menu, const VcIniFile& main, const VcIniFile& lang, int width,
                  std::vector<VcFinding>& out);
void VcCheckMap(const VcIniFile& main, const char* key, std::vector<VcFinding>& out);
// velktsr.cfg's positions against our player's screen; `screen` drawn by VcDrawPlayerScreen.
void VcCheckTsrPositions(const VcIniFile& tsr, const VcScreen& screen, std::vector<VcFinding>& out);
