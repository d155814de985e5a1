// Tables of drive letters in the machine settings (VELK_DRIVES, VELK_CDROM):
// entries LETTER=VALUE joined by ';', such as "C=/srv/jukebox;D=music";
// empty entries are passed over, a letter in either case.
#pragma once

#include <string>

// Calls `each(letterIndex, value)` (0 for A) for every entry; false at the
// first entry of a wrong form (no letter, no '=', an empty value), which
// `bad` then holds, or when `each` answers false.
template <typename Each>
bool ForEachDriveEntry(const std::string& table, std::string& bad, Each each) {
  size_t i = 0;
  while (i < table.size()) {
    size_t j = table.find(';', i);
    if (j == std::string::npos) j = table.size();
    const std::string entry = table.substr(i, j - i);
    i = j + 1;
    if (entry.empty()) continue;
    char letter = entry[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (entry.size() < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z') {
      bad = entry;
      return false;
    }
    if (!each(letter - 'A', entry.substr(2))) return false;
  }
  return true;
}
