// velkplay's play list: from an .m3u file of DOS paths, from a drive pattern
// (every song of the drive, folder by folder) or from one song's path.
#include <cctype>
#include <vector>

#include "platform/dos/dos.h"
#include "player/vp_player.h"

VpListRecord VpList;

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void Add(std::string_view path) {
  if (VpList.count >= kVpMaxEntries) {
    VpList.cut = true;
    return;
  }
  VpEntry& e = VpList.entries[VpList.count++];
  e.path = std::string(path.substr(0, 255));
  e.state = kVpEntryNew;
}

// The folder part of a DOS path, with its final backslash ("C:\LISTS\").
std::string FolderOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool ReadM3u(std::string_view file, std::string& why) {
  DosHandle h = DosOpen(file, kOpenRead);
  if (h == kNoFile) {
    why = "Playlist not found: " + std::string(file);
    return false;
  }
  const std::string base = FolderOf(file);
  std::string line;
  while (DosReadLine(h, line)) {
    size_t a = 0, b = line.size();
    while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
    while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
    std::string_view p(line.data() + a, b - a);
    if (p.empty() || p[0] == '#') continue;
    // A path without a drive or a leading backslash lies beside the list.
    const bool absolute = (p.size() >= 2 && p[1] == ':') || p[0] == '\\';
    Add(absolute ? std::string(p) : base + std::string(p));
  }
  DosClose(h);
  if (VpList.count == 0) {
    why = "Playlist is empty: " + std::string(file);
    return false;
  }
  return true;
}

// Every song in `folder` (with its final backslash), then in its folders.
void WalkFolder(const std::string& folder, int depth) {
  std::vector<std::string> files, folders;
  DosSearchRec rec;
  if (DosFindFirst(folder + "*.*", kAttrDirectory, rec)) {
    do {
      if (rec.name == "." || rec.name == "..") continue;
      if (rec.attr & kAttrDirectory) folders.push_back(rec.name);
      else if (VpIsSongName(rec.name)) files.push_back(rec.name);
    } while (DosFindNext(rec));
  }
  for (const std::string& f : files) Add(folder + f);
  if (depth >= 32) return;   // a loop of linked folders ends here
  for (const std::string& d : folders) WalkFolder(folder + d + "\\", depth + 1);
}

// The songs matching a pattern in one folder ("C:\MUSIC\*.MP3").
void AddMatches(std::string_view pattern) {
  const std::string folder = FolderOf(pattern);
  DosSearchRec rec;
  if (!DosFindFirst(pattern, 0, rec)) return;
  do {
    if (VpIsSongName(rec.name)) Add(folder + rec.name);
  } while (DosFindNext(rec));
}

}  // namespace

bool VpIsSongName(std::string_view name) {
  static const char* const kExt[] = {".MP3", ".MP2", ".OGG", ".FLA", ".FLAC", ".APE", ".MPC",
                                     ".WAV", ".AC3", ".AAC", ".M4A", ".MP4"};
  const std::string u = Upper(name);
  for (const char* e : kExt)
    if (EndsWith(u, e)) return true;
  return false;
}

bool VpListBuild(std::string_view item, std::string& why) {
  VpList.count = 0;
  VpList.cut = false;
  if (item.empty()) {
    why = "No playlist or song given";
    return false;
  }
  const std::string u = Upper(item);
  if (EndsWith(u, ".M3U")) return ReadM3u(item, why);
  const size_t star = u.find_first_of("*?");
  if (star != std::string::npos) {
    const size_t lastSlash = u.find_last_of('\\');
    if (lastSlash != std::string::npos && star < lastSlash) {
      // A pattern in the folder part: every song of the drive ("D:\*.*\*.*").
      const std::string root = u.size() >= 2 && u[1] == ':' ? u.substr(0, 2) + "\\" : "\\";
      WalkFolder(root, 0);
    } else {
      AddMatches(item);
    }
    if (VpList.count == 0) {
      why = "No songs found: " + std::string(item);
      return false;
    }
    return true;
  }
  Add(item);
  return true;
}

void VpListShuffle(uint32_t seed) {
  // A small generator of our own, so that a seed gives the same order on every host.
  uint32_t x = seed | 1;
  for (uint16_t i = VpList.count; i > 1; --i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const uint16_t j = uint16_t(x % i);
    std::swap(VpList.entries[i - 1], VpList.entries[j]);
  }
}
