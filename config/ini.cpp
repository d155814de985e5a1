// Configuration file reader: sections, keys and values by rescanning.
#include "config/ini.h"

#include "platform/dos/ini_scan.h"

#include "platform/dos/dos.h"

namespace {

// Answers each read by walking the bound file from its top. IniOpen binds the file, the typed
// readers go through FindValue and convert the text it finds, and IniClose ends the binding. While
// gOpen is false, lookups fail and read as empty, 0 or false.
DosHandle gFile = kNoFile;
bool gOpen = false;
std::string gName;

// Only the letters a to z change; everything else stays as it is.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool FindValue(const std::string& section, const std::string& key, std::string& value) {
  if (!gOpen) return false;
  if (IniReadObserver != nullptr) IniReadObserver(gName, section, key);
  if (DosSeek(gFile, 0, kSeekSet) < 0) return false;
  const std::string header = "[" + Upper(section) + "]";
  std::string line;
  bool inSection = false;
  while (DosReadLine(gFile, line)) {
    // The whole line must equal the header apart from letter case, so a blank after "]" prevents
    // the match.
    if (!line.empty() && line[0] == '[' && Upper(line) == header) {
      inSection = true;
      break;
    }
  }
  if (!inSection) return false;
  const std::string wanted = Upper(key);
  while (DosReadLine(gFile, line)) {
    // Only the first section of that name is searched; a second one further down is never reached.
    if (!line.empty() && line[0] == '[') return false;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Blanks before "=" count as part of the key, and the first of duplicate keys wins.
    if (Upper(line.substr(0, eq)) != wanted) continue;
    // "Delay= 5 ;" gives " 5": the trailing blank and semicolon go, the leading blank stays.
    value = line.substr(eq + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == ';')) value.pop_back();
    return true;
  }
  return false;
}

}  // namespace

IniReadHook IniReadObserver = nullptr;

bool IniOpen(const std::string& fileName) {
  gOpen = false;
  gName = fileName;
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

int16_t IniValueToInt(const std::string& value) { return IniScanValueToInt(value); }

int16_t IniReadInt(const std::string& section, const std::string& key) {
  std::string value;
  return FindValue(section, key, value) ? IniValueToInt(value) : int16_t(0);
}

bool IniReadBool(const std::string& section, const std::string& key) {
  std::string value;
  if (!FindValue(section, key, value)) return false;
  // Other spellings such as "yes" or "01" read as false.
  return value == "1" || Upper(value) == "TRUE";
}

// The bound file went with the machine it was open on: nothing to close.
void IniReset() {
  gFile = kNoFile;
  gOpen = false;
  IniReadObserver = nullptr;
}
