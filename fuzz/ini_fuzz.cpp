// libFuzzer target for the configuration file reader: the input is a
// configuration file on drive C:, read for the sections and keys the file
// itself names and for the usual ones. Every value is the one a plain
// reading of the file's lines by the reader's rules gives; it is at most 255
// characters, never holds a CR or Ctrl-Z, never ends in a blank or ";",
// reads the same twice (every read rescans), and its number and flag follow
// from its text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "config/ini.h"
#include "fuzz/fuzz_machine.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& section, const std::string& key) {
  std::fprintf(stderr, "ini_fuzz: %s: [%s] %s\n", what, section.c_str(), key.c_str());
  std::abort();
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Sections and keys as the file names them: "[name]" lines, and the text
// before "=" of the lines under them.
std::vector<std::pair<std::string, std::string>> AsksOfFile(const uint8_t* data, size_t size) {
  std::vector<std::pair<std::string, std::string>> asks;
  std::string section;
  size_t i = 0;
  while (i < size && asks.size() < 24) {
    size_t j = i;
    while (j < size && data[j] != '\r' && data[j] != '\n') ++j;
    const std::string line(reinterpret_cast<const char*>(data) + i, j - i);
    i = j + 1;
    if (!line.empty() && line[0] == '[') {
      section = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
      continue;
    }
    const size_t eq = line.find('=');
    if (eq != std::string::npos) asks.emplace_back(section, line.substr(0, eq));
  }
  return asks;
}

// The file's lines as DOS text: Ctrl-Z ends the text; lines end at CR (an LF
// right after it skipped), or at LF in a text without any CR; each line is
// cut to 255 characters.
std::vector<std::string> LinesOf(const std::string& bytes) {
  const std::string text = bytes.substr(0, bytes.find('\x1a'));
  const char end = text.find('\r') == std::string::npos ? '\n' : '\r';
  std::vector<std::string> lines;
  std::string line;
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    any = true;
    if (text[i] == end) {
      if (end == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      any = false;
      continue;
    }
    if (line.size() < 255) line.push_back(text[i]);
  }
  if (any) lines.push_back(line);
  return lines;
}

// The value of a key as the reader's rules give it: the first header of the
// section, the first line of the key under it before the next "[" line,
// trailing blanks and semicolons removed.
std::string ModelValue(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
  const std::string header = "[" + Upper(section) + "]";
  size_t i = 0;
  while (i < lines.size() && !(!lines[i].empty() && lines[i][0] == '[' && Upper(lines[i]) == header)) ++i;
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') return {};
    const size_t eq = line.find('=');
    if (eq == std::string::npos || Upper(line.substr(0, eq)) != Upper(key)) continue;
    std::string v = line.substr(eq + 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == ';')) v.pop_back();
    return v;
  }
  return {};
}

std::vector<std::string> gLines;

void CheckValue(const std::string& section, const std::string& key) {
  const std::string v = IniReadString(section, key);
  if (v != ModelValue(gLines, section, key)) Fail("a value other than the file's", section, key);
  if (v.size() > 255) Fail("value longer than 255", section, key);
  if (v.find('\r') != std::string::npos) Fail("value holds a CR", section, key);
  if (v.find('\x1a') != std::string::npos) Fail("value holds Ctrl-Z", section, key);
  if (!v.empty() && (v.back() == ' ' || v.back() == ';')) Fail("value ends in a blank or ;", section, key);
  if (IniReadString(section, key) != v) Fail("second read differs", section, key);
  if (IniReadInt(section, key) != IniValueToInt(v)) Fail("number differs from its text", section, key);
  if (IniReadBool(section, key) != (v == "1" || Upper(v) == "TRUE")) Fail("flag differs from its text", section, key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachineStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("C:\\F.CFG", data, size);
  if (!IniOpen("C:\\F.CFG")) std::abort();
  gLines = LinesOf(std::string(reinterpret_cast<const char*>(data), size));
  static const std::pair<const char*, const char*> kUsual[] = {
      {"Startup", "StartupCommand"}, {"Player Settings", "PlaylistDir"}, {"FrontEnd Settings", "SearchStars"},
      {"LCD Settings", "lcdlines"},  {"Start Menu", "Disp1"},            {"Start Menu", "Data1"},
      {"", ""},                      {"Genres", "Genre1"},                 {"Keyboard Settings", "EnterChar"},
  };
  for (const auto& [section, key] : kUsual) CheckValue(section, key);
  for (const auto& [section, key] : AsksOfFile(data, size)) CheckValue(section, key);
  IniClose();
  if (!IniReadString("Start Menu", "Disp1").empty() || IniReadInt("LCD Settings", "lcdlines") != 0)
    Fail("a closed file still answers", "", "");
  return 0;
}
