// A small reader of bracketed-section files ([Section], Key=Value) for the
// machine's own use: the emulated devices read the few keys they need from
// the display configuration with it, and the programs' configuration reader
// reads its numbers by the same rule (IniScanValueToInt). It follows the rules the programs'
// configuration reader follows (DOS text lines of up to 255 characters;
// section names and keys compared with a to z upper-cased; the first header
// of a section and the first entry of a key win; a value ends before its
// trailing blanks and semicolons), so a device reads a file as the program's
// driver does. It reads the file whole when loaded and keeps it in the
// caller's record: it shares no open file with anybody.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IniScanFile {
  std::vector<std::string> lines;
};

// Reads the file at DOS path `path`; false when it cannot be opened.
bool IniScanLoad(const std::string& path, IniScanFile& file);

// The value of `key` in `section`; false when there is none.
bool IniScanFind(const IniScanFile& file, const std::string& section, const std::string& key, std::string& value);
// A value as a number: decimal or "$" hexadecimal after optional blanks and
// sign, its low 16 bits as a signed number; 0 when malformed.
int16_t IniScanValueToInt(const std::string& value);
// The value as a number: decimal or "$" hexadecimal after optional blanks and
// sign, its low 16 bits as a signed number; 0 when missing or malformed.
int16_t IniScanInt(const IniScanFile& file, const std::string& section, const std::string& key);
// True for the value "1" or "TRUE" in any case; false otherwise.
bool IniScanBool(const IniScanFile& file, const std::string& section, const std::string& key);
