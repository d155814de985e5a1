// Tables of drive letters in the machine settings (VELK_DRIVES, VELK_CDROM):
// entries LETTER=VALUE joined by ';', such as "C=/srv/jukebox;D=music";
// empty entries are passed over, a letter in either case.
#pragma once

#include <cstring>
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

constexpr char kCdDevicePrefix[] = "dev:";

// Calls `each(letterIndex, source, real)` for every entry of a VELK_CDROM
// table (LETTER=FOLDER, or LETTER=dev:DEVICE for a real drive: `real`, and
// `source` without the prefix); false at the first entry of a wrong form, which `bad` then holds.
template <typename Each>
bool ForEachCdromEntry(const std::string& table, std::string& bad, Each each) {
  return ForEachDriveEntry(table, bad, [&](int drive, std::string source) {
    const bool real = source.rfind(kCdDevicePrefix, 0) == 0;
    if (real) source.erase(0, std::strlen(kCdDevicePrefix));
    if (source.empty()) {
      bad = std::string(1, char('A' + drive)) + "=" + kCdDevicePrefix;
      return false;
    }
    return each(drive, source, real);
  });
}

// Checks a VELK_CDROM table: LETTER=FOLDER or LETTER=dev:DEVICE entries
// joined by ';', each letter once, not A, not one of VELK_DRIVES, none past
// `lastDrive` (0: no limit), each folder a folder and each device there; a
// disc image (HostCdIsImage) must be one libcdio reads.
// False with one line naming the setting in `error`.
bool CdromCheckSetting(const std::string& table, const std::string& drives, char lastDrive, std::string& error);
