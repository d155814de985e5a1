// Find first / next over host folders: a search walks a folder's listing
// and looks at each matching entry once, relative to the open folder.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace dos_internal {
namespace {

constexpr int kSearchSlots = 16;

// ---- Searches -------------------------------------------------------------------------

struct Search {
  bool used = false;
  uint16_t generation = 0;
  uint64_t lastUse = 0;
  uint8_t drive = 0;
  uint8_t attr = 0;
  char pattern[11] = {};
  FolderWay folder;
  std::string parentHost;            // for ".."
  std::shared_ptr<const Listing> listing;
  int32_t next = 0;                  // -2 ".", -1 "..", then listing entries
  int32_t first = 0;                 // the listing entries the pattern can match: first..end - 1
  int32_t end = 0;
};

struct SearchTable {
  Search slot[kSearchSlots];
  uint64_t useClock = 0;
};
SearchTable gSearches;

// A record names its search by slot and generation, so that a record whose
// search was recycled for another one cannot continue that other one.
constexpr uint16_t kGenerations = 32767 / kSearchSlots;

Search* SearchOf(const DosSearchRec& rec) {
  if (rec.slot < 0) return nullptr;
  Search& s = gSearches.slot[rec.slot % kSearchSlots];
  if (!s.used || s.generation != rec.slot / kSearchSlots) return nullptr;
  return &s;
}

void ReleaseSearch(Search& s) {
  s.used = false;
  s.listing.reset();
  s.generation = uint16_t((s.generation + 1) % kGenerations);
}

// A free slot, else the one used longest ago (a search its program dropped).
int TakeSearchSlot() {
  int pick = 0;
  for (int i = 0; i < kSearchSlots; ++i) {
    if (!gSearches.slot[i].used) return i;
    if (gSearches.slot[i].lastUse < gSearches.slot[pick].lastUse) pick = i;
  }
  ReleaseSearch(gSearches.slot[pick]);
  return pick;
}

// The listing entries a pattern can match. A pattern without wildcards
// matches one 8.3 name at most (names are unique in a folder): it is looked
// up in the listing's index, so the search costs the same in a folder of
// ten names and of fifteen thousand.
void MatchRange(const Listing& l, const char pattern[11], int32_t& first, int32_t& end) {
  first = 0;
  end = int32_t(l.hostNames.size());
  if (std::memchr(pattern, '?', 11) != nullptr) return;
  std::string name(pattern, 8);
  name.erase(name.find_last_not_of(' ') + 1);
  std::string ext(pattern + 8, 3);
  ext.erase(ext.find_last_not_of(' ') + 1);
  if (!ext.empty()) name += "." + ext;
  const auto it = l.byShort.find(name);
  if (it == l.byShort.end()) {
    end = 0;
    return;
  }
  first = int32_t(it->second);
  end = first + 1;
}

// DosFcbMatch on a name already in its 11-character form (kept in the
// listing: a scan searches each folder once for every first character).
bool FcbMatches(const char pattern[11], const char name[11]) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// Whether the listing holds the one name of a pattern without wildcards.
bool ListsName(const Listing& l, const char pattern[11]) {
  int32_t first = 0, end = 0;
  MatchRange(l, pattern, first, end);
  return end > first;
}

bool Wanted(uint8_t entryAttr, uint8_t mask) {
  return (entryAttr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

void FillRecord(DosSearchRec& rec, uint8_t attr, const HostFileInfo& info, std::string_view name) {
  rec.attr = attr;
  PackDateTime(info.mtimeSec, rec.date, rec.time);
  rec.size = info.isDir ? 0 : uint32_t(std::min<uint64_t>(info.size, 0xFFFFFFFFu));
  rec.name = std::string(name);
}

// Moves the search on to its next matching entry.
bool SearchStep(Search& s, DosSearchRec& rec) {
  s.lastUse = ++gSearches.useClock;
  while (s.next < 0) {
    const bool self = s.next == -2;
    ++s.next;
    if (!DosFcbMatch(s.pattern, self ? "." : "..") || !Wanted(kAttrDirectory, s.attr)) continue;
    HostFileInfo info;
    if (!StatOf(self ? s.folder.host : s.parentHost, info)) continue;
    FillRecord(rec, kAttrDirectory, info, self ? "." : "..");
    return true;
  }
  const Listing& l = *s.listing;
  if (s.next < s.first) s.next = s.first;
  // The folder's descriptor is asked for at each step: the program may have
  // looked into other folders in between.
  const int dirFd = FolderFd(s.folder.host, s.folder.device, s.folder.inode);
  if (dirFd < 0) return false;
  while (s.next < s.end) {
    const size_t i = size_t(s.next++);
    if (!FcbMatches(s.pattern, l.fcbNames[i].data())) continue;
    // Names whose kind the listing told and that the pattern or the
    // attributes rule out need no look of their own.
    const HostEntryKind kind = l.kinds[i];
    if (kind == HostEntryKind::kFolder && !Wanted(kAttrDirectory, s.attr)) continue;
    if (l.hostNames[i][0] == '.' && !Wanted(kAttrHidden, s.attr)) continue;
    HostFileInfo info;
    bool viaLink = false;
    if (!PresentEntry(s.folder, dirFd, l.hostNames[i], info, viaLink, false)) continue;
    if (!viaLink) RememberEntryFacts(JoinHost(s.folder.host, l.hostNames[i]), info);
    const uint8_t attr = EntryAttr(info, l.hostNames[i]);
    if (!Wanted(attr, s.attr)) continue;
    FillRecord(rec, attr, info, l.shortNames[i]);
    return true;
  }
  return false;
}

}  // namespace

uint8_t EntryAttr(const HostFileInfo& info, std::string_view hostName) {
  uint8_t attr = 0;
  if (info.isDir) {
    attr |= kAttrDirectory;
  } else if (info.isRegular) {
    attr |= kAttrArchive;
  } else {
    attr |= kAttrSystem;   // devices, pipes, sockets: no files for a DOS program
  }
  if (!hostName.empty() && hostName[0] == '.') attr |= kAttrHidden;
  if (info.readOnly) attr |= kAttrReadOnly;
  return attr;
}

void PackDateTime(int64_t sec, uint16_t& date, uint16_t& time) {
  HostLocalTime t;
  if (!HostFsLocalTime(sec, t) || t.year < 1980) t = HostLocalTime();
  if (t.year > 2107) {
    t.year = 2107;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 58;
  }
  date = uint16_t(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  time = uint16_t((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

void CloseAllSearches() {
  for (Search& s : gSearches.slot) {
    if (s.used) ReleaseSearch(s);
  }
}

}  // namespace dos_internal

using namespace dos_internal;

// ---- Find first / next ---------------------------------------------------------------

bool DosFindFirst(std::string_view pattern, uint8_t attr, DosSearchRec& rec) {
  EnsureReady();
  // A record that starts a new search gives up the one it had.
  if (Search* old = SearchOf(rec)) ReleaseSearch(*old);
  rec.slot = -1;
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string_view::npos) cut = (pattern.size() >= 2 && pattern[1] == ':') ? 1 : std::string_view::npos;
  const std::string_view folderText = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  const std::string_view namePart = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  uint8_t drive;
  std::vector<std::string> parts;
  FolderWay way;
  if (!ParseDosPath(folderText, drive, parts)) return Refuse(kDosPathNotFound);
  std::shared_ptr<const Listing> listing;
  char fcb[11];
  DosPatternToFcb(namePart, fcb);
  const bool oneName = std::memchr(fcb, '?', sizeof fcb) == nullptr;
  // A folder replaced by another program since the way to it was walked is
  // walked again: the search lists the folder that is there now.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) ForgetFacts();
    if (!WalkFolders(drive, parts, parts.size(), way)) return Refuse(kDosPathNotFound);
    // A search for one name may take the folder's facts of a moment ago
    // when they list the name (the entry itself is looked at afresh); a
    // name they do not list, and every search with wildcards, is looked
    // for in a listing checked afresh, so a file another program has just
    // made is seen.
    bool fromCache = false;
    listing = FolderListing(way.host, !oneName, &fromCache);
    if (listing && oneName && fromCache && !ListsName(*listing, fcb)) listing = FolderListing(way.host, true);
    if (!listing) return Refuse(kDosPathNotFound);
    if (SameFolder(*listing, way)) break;
  }
  if (!SameFolder(*listing, way)) return Refuse(kDosPathNotFound);
  const int dirFd = FolderFd(way.host, way.device, way.inode);
  if (dirFd < 0) return Refuse(kDosPathNotFound);
  // No volume labels here: a search for labels alone finds nothing.
  if (namePart.empty() || attr == kAttrVolume) return Refuse(kDosNoMoreFiles);
  const int i = TakeSearchSlot();
  Search& s = gSearches.slot[i];
  s.used = true;
  s.drive = drive;
  s.attr = attr;
  std::memcpy(s.pattern, fcb, sizeof fcb);
  s.listing = listing;
  MatchRange(*listing, s.pattern, s.first, s.end);
  s.next = way.names.empty() ? 0 : -2;
  s.parentHost = way.host;
  if (!way.names.empty()) {
    const size_t up = way.host.rfind('/');
    s.parentHost = up == 0 ? "/" : way.host.substr(0, up);
  }
  s.folder = std::move(way);
  if (!SearchStep(s, rec)) {
    ReleaseSearch(s);
    return Refuse(kDosNoMoreFiles);
  }
  rec.slot = int16_t(i + kSearchSlots * s.generation);
  return Succeed();
}

bool DosFindNext(DosSearchRec& rec) {
  EnsureReady();
  Search* s = SearchOf(rec);
  if (s == nullptr) {
    rec.slot = -1;
    return Refuse(kDosNoMoreFiles);
  }
  if (!SearchStep(*s, rec)) {
    ReleaseSearch(*s);
    rec.slot = -1;
    return Refuse(kDosNoMoreFiles);
  }
  return Succeed();
}

void DosFindClose(DosSearchRec& rec) {
  EnsureReady();
  if (Search* s = SearchOf(rec)) ReleaseSearch(*s);
  rec.slot = -1;
  gError = kDosOk;
}

