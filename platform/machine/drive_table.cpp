// The checks of the drive tables of the machine settings.
#include "platform/machine/drive_table.h"

#include "platform/host/host_cdio.h"
#include "platform/host/host_fs.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The letters VELK_DRIVES maps (the default C when it maps none).
void DriveLetters(const std::string& drives, bool mapped[26]) {
  // Entries of a wrong form are passed over here, not reported: "C;D=music" maps only D, and "C="
  // alone counts as nothing mapped, so the default below applies.
  bool any = false;
  size_t i = 0;
  while (i < drives.size()) {
    size_t j = drives.find(';', i);
    if (j == std::string::npos) j = drives.size();
    const std::string entry = drives.substr(i, j - i);
    // Steps past the ';'. After the last entry j is the table's size, so i ends beyond it and the
    // loop stops.
    i = j + 1;
    const char letter = entry.empty() ? 0 : Upper(entry[0]);
    if (entry.size() >= 3 && entry[1] == '=' && letter >= 'A' && letter <= 'Z') {
      mapped[letter - 'A'] = true;
      any = true;
    }
  }
  if (!any) mapped[2] = true;
}

}  // namespace

bool CdromCheckSetting(const std::string& table, const std::string& drives, char lastDrive, std::string& error) {
  bool disk[26] = {};
  DriveLetters(drives, disk);
  bool seen[26] = {};
  std::string bad;
  // Entries are checked in table order and the first refusal ends the walk, so `error` tells of
  // one entry only. An empty table calls nothing and passes.
  const bool formed = ForEachCdromEntry(table, bad, [&](int drive, const std::string& source, bool real) {
    const char letter = char('A' + drive);
    // Letters arrive as indexes with case folded, so "E=/a;e=/b" meets index 4 twice and is
    // refused at the second entry.
    if (seen[drive]) {
      error = std::string("VELK_CDROM names drive ") + letter + " twice";
      return false;
    }
    seen[drive] = true;
    // Drive number 0 stands for "no CD drive" in the programs' CD commands.
    if (drive == 0) {
      error = "VELK_CDROM: drive A cannot be a CD drive; give the CD drive a letter from D on";
      return false;
    }
    if (disk[drive]) {
      error = std::string("VELK_CDROM: drive ") + letter + " is a drive of VELK_DRIVES already; give the CD drive "
              "another letter";
      return false;
    }
    // The last drive itself is allowed: with 'e', drive E passes and F is refused. 0 sets no
    // limit.
    if (lastDrive != 0 && letter > Upper(lastDrive)) {
      error = std::string("VELK_LASTDRIVE must be ") + letter + " or later: VELK_CDROM names drive " + letter +
              ", not '" + lastDrive + "'";
      return false;
    }
    HostFileInfo info;
    if (real) {
      if (!HostFsStat(source, info)) {
        error = std::string("VELK_CDROM: the device of drive ") + letter + ", " + source + ", is not there";
        return false;
      }
      std::string why;
      // Only a disc image is opened for checking; another device needs just to exist.
      if (HostCdIsImage(source) && !HostCdCheckImage(source, why)) {
        error = std::string("VELK_CDROM: the disc image of drive ") + letter + ", " + source +
                ", cannot be read: " + why;
        return false;
      }
      return true;
    }
    if (!HostFsStat(source, info) || !info.isDir) {
      error = std::string("VELK_CDROM: the disc folder of drive ") + letter + ", " + source + ", is not a folder";
      if (HostCdIsImage(source)) error += " (a disc image goes as " + std::string(1, letter) + "=dev:" + source + ")";
      return false;
    }
    return true;
  });
  // Each refusal above sets its own message, so an empty `error` means a malformed entry, held in
  // `bad`. This relies on the caller passing `error` in empty.
  if (!formed && error.empty())
    error = "VELK_CDROM must be LETTER=FOLDER or LETTER=dev:DEVICE entries joined by ';', such as "
            "E=/srv/cd;F=dev:/dev/sr0, not '" + bad + "'";
  return formed;
}
