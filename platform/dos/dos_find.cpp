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
  end = int32_t(l.Count());
  if (std::memchr(pattern, '?', 11) != nullptr) return;
  // The name of the pattern: its base and, after a dot, its extension, each
  // without the padding blanks.
  char name[12];
  size_t n = 8;
  while (n > 0 && pattern[n - 1] == ' ') --n;
  std::memcpy(name, pattern, n);
  size_t e = 3;
  while (e > 0 && pattern[8 + e - 1] == ' ') --e;
  if (e > 0) {
    name[n++] = '.';
    std::memcpy(name + n, pattern + 8, e);
    n += e;
  }
  first = l.FindShort(std::string_view(name, n));
  end = first < 0 ? 0 : first + 1;
  if (first < 0) first = 0;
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
  rec.name.assign(name);   // in place: a record searched on keeps its string's room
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
  // The folder's descriptor is asked for at each step that looks at an
  // entry (the program may have looked into other folders in between), and
  // only then: a walk over more folders than are kept open opens a folder
  // again only where it looks.
  int dirFd = -1;
  while (s.next < s.end) {
    const size_t i = size_t(s.next++);
    const Listing::Entry& e = l.entries[i];
    if (!FcbMatches(s.pattern, e.fcb.data())) continue;
    // Names whose kind the listing told and that the pattern or the
    // attributes rule out need no look of their own.
    if (e.kind == HostEntryKind::kFolder && !Wanted(kAttrDirectory, s.attr)) continue;
    const std::string_view hostName = l.HostName(i);
    if (hostName[0] == '.' && !Wanted(kAttrHidden, s.attr)) continue;
    HostFileInfo info;
    // The look of a moment ago serves (the count before an add and the add
    // itself go through the same folders): the facts' own trust.
    if (!RecentEntryFacts(l, i, info)) {
      if (dirFd < 0) dirFd = FolderFd(s.folder.host, s.folder.device, s.folder.inode);
      if (dirFd < 0) return false;
      bool viaLink = false;
      if (!PresentEntry(s.folder, dirFd, l, i, info, viaLink, false)) continue;
      if (!viaLink) RememberEntryFacts(l, i, info);
    }
    const uint8_t attr = EntryAttr(info, hostName);
    if (!Wanted(attr, s.attr)) continue;
    FillRecord(rec, attr, info, l.ShortName(i));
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
  // The files of a folder often share their second: the last one is kept
  // (the local time conversion is the dearest part of a search step).
  static int64_t lastSec = 0;
  static uint16_t lastDate = 0, lastTime = 0;
  static bool known = false;
  if (known && sec == lastSec) {
    date = lastDate;
    time = lastTime;
    return;
  }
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
  known = true;
  lastSec = sec;
  lastDate = date;
  lastTime = time;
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
  // Kept from search to search with their strings' room: a walk starts a
  // search a folder.
  static std::vector<std::string> parts;
  static FolderWay way;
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
  s.parentHost.assign(way.host);
  if (!way.names.empty()) {
    const size_t up = way.host.rfind('/');
    s.parentHost.assign(way.host, 0, up == 0 ? 1 : up);
  }
  s.folder = way;   // a copy into the slot's own room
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

