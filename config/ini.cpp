// Configuration file reader: sections, keys and values by rescanning.
#include "config/ini.h"

#include "platform/dos.h"

namespace {

DosHandle gFile = kNoFile;
bool gOpen = false;

// Only the letters a to z change; everything else stays as it is.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool FindValue(const std::string& section, const std::string& key, std::string& value) {
  if (!gOpen) return false;
  if (DosSeek(gFile, 0, kSeekSet) < 0) return false;
  const std::string header = "[" + Upper(section) + "]";
  std::string line;
  bool inSection = false;
  while (DosReadLine(gFile, line)) {
    if (!line.empty() && line[0] == '[' && Upper(line) == header) {
      inSection = true;
      break;
    }
  }
  if (!inSection) return false;
  const std::string wanted = Upper(key);
  while (DosReadLine(gFile, line)) {
    if (!line.empty() && line[0] == '[') return false;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (Upper(line.substr(0, eq)) != wanted) continue;
    value = line.substr(eq + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == ';')) value.pop_back();
    return true;
  }
  return false;
}

}  // namespace

bool IniOpen(const std::string& fileName) {
  gOpen = false;
  gFile = DosOpen(fileName, kOpenRead);
  gOpen = gFile != kNoFile;
  return gOpen;
}

void IniClose() {
  if (gOpen) DosClose(gFile);
  gOpen = false;
  gFile = kNoFile;
}

std::string IniReadString(const std::string& section, const std::string& key) {
  std::string value;
  return FindValue(section, key, value) ? value : std::string();
}

int16_t IniValueToInt(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  bool hex = i < value.size() && value[i] == '$';
  if (hex) ++i;
  if (i == value.size()) return 0;
  int64_t n = 0;
  for (; i < value.size(); ++i) {
    char c = value[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return 0;
    n = n * (hex ? 16 : 10) + digit;
    // Beyond what a signed 32-bit number holds: malformed. Hexadecimal may
    // fill all 32 bits, as the digits name the bit pattern.
    if (n > (hex ? int64_t(0xFFFFFFFF) : int64_t(0x80000000))) return 0;
  }
  if (negative) n = -n;
  if (!hex && n > int64_t(0x7FFFFFFF)) return 0;
  return int16_t(uint16_t(uint32_t(int64_t(n)) & 0xFFFF));
}

int16_t IniReadInt(const std::string& section, const std::string& key) {
  std::string value;
  return FindValue(section, key, value) ? IniValueToInt(value) : int16_t(0);
}

bool IniReadBool(const std::string& section, const std::string& key) {
  std::string value;
  if (!FindValue(section, key, value)) return false;
  return value == "1" || Upper(value) == "TRUE";
}

// The bound file went with the machine it was open on: nothing to close.
void IniReset() {
  gFile = kNoFile;
  gOpen = false;
}
