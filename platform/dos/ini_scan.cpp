// The machine's reader of bracketed-section files, over a file read whole.
#include "platform/dos/ini_scan.h"

#include "platform/dos/dos.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

bool IniScanLoad(const std::string& path, IniScanFile& file) {
  // Emptied before the open, so after a failed load lookups miss instead of finding lines of an
  // earlier file.
  file.lines.clear();
  DosHandle h = DosOpen(path, kOpenRead);
  if (h == kNoFile) return false;
  std::string line;
  while (DosReadLine(h, line)) file.lines.push_back(line);
  DosClose(h);
  return true;
}

bool IniScanFind(const IniScanFile& file, const std::string& section, const std::string& key, std::string& value) {
  const std::string header = "[" + Upper(section) + "]";
  const std::string wanted = Upper(key);
  size_t i = 0;
  // The whole line must equal the header apart from case; a blank after the closing bracket
  // already makes it no match.
  while (i < file.lines.size() && !(file.lines[i].size() > 0 && file.lines[i][0] == '[' && Upper(file.lines[i]) == header))
    ++i;
  if (i == file.lines.size()) return false;
  for (++i; i < file.lines.size(); ++i) {
    const std::string& line = file.lines[i];
    // The next header ends the search, so a later section of the same name is not looked at.
    if (!line.empty() && line[0] == '[') return false;
    size_t eq = line.find('=');
    // The key is all the text before the first "=", blanks included; further "=" signs belong to
    // the value.
    if (eq == std::string::npos || Upper(line.substr(0, eq)) != wanted) continue;
    value = line.substr(eq + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == ';')) value.pop_back();
    return true;
  }
  return false;
}

int16_t IniScanInt(const IniScanFile& file, const std::string& section, const std::string& key) {
  std::string value;
  return IniScanFind(file, section, key, value) ? IniScanValueToInt(value) : int16_t(0);
}

bool IniScanBool(const IniScanFile& file, const std::string& section, const std::string& key) {
  std::string value;
  if (!IniScanFind(file, section, key, value)) return false;
  return value == "1" || Upper(value) == "TRUE";
}

int16_t IniScanValueToInt(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  bool hex = i < value.size() && value[i] == '$';
  if (hex) ++i;
  // Empty text, a lone sign or a lone "$" has no digits and counts as 0.
  if (i == value.size()) return 0;
  int64_t n = 0;
  for (; i < value.size(); ++i) {
    char c = value[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return 0;
    // The limit is tested after each digit, so n cannot overflow 64 bits however long the text is.
    n = n * (hex ? 16 : 10) + digit;
    // Beyond a signed 32-bit number: malformed (hexadecimal may fill all 32 bits).
    if (n > (hex ? int64_t(0xFFFFFFFF) : int64_t(0x80000000))) return 0;
  }
  if (negative) n = -n;
  // The loop lets 2147483648 through because the sign is applied after it; in decimal only the
  // negative one is in range.
  if (!hex && n > int64_t(0x7FFFFFFF)) return 0;
  // Decimal 40000 is 9C40h and comes back as -25536; "$FFFF" gives -1.
  return int16_t(uint16_t(uint32_t(int64_t(n)) & 0xFFFF));
}
