// velkcheck, the configuration checker: reads every configuration file of
// a jukebox the way the programs read them (through the small PC's DOS
// services, in the current folder) and names each line that can never be
// read or does not do what it seems, with what the program does instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/velkcheck/check_types.h"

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
// opened (nothing else is checked). `screen`: our player's screen to check
// velktsr.cfg's positions on (nullptr: not checked).
bool VcCheckJukebox(const std::string& mainFile, const VcScreen* screen, std::vector<VcFinding>& findings);

// The findings as printed, one line each.
std::string VcFindingLine(const VcFinding& f);

// Levenshtein distance of two texts, letters compared without case.
size_t VcEditDistance(const std::string& a, const std::string& b);
