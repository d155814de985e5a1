// DOS services over host folders: the drive table, 8.3 names, path
// resolution, find first/next, file handles and text lines. Everything of the
// host goes through host_fs.h (files) and host.h (environment).
#include "platform/dos.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/cdrom.h"
#include "platform/host.h"
#include "platform/host_fs.h"
#include "platform/machine_settings.h"

namespace {

constexpr int kDriveCount = 26;
constexpr int kSearchSlots = 16;
constexpr int kFileSlots = 20;
// Handles 0 to 4 belong to the standard devices, as in DOS.
constexpr DosHandle kFirstHandle = 5;
constexpr size_t kLineBufferBytes = 4096;
constexpr size_t kListingCacheSize = 512;
// A folder changed this close to the moment it was listed may change again
// without its time moving on (coarse file-system clocks; FAT keeps 2 s), so
// such a listing is not trusted the next time.
constexpr int64_t kRacyWindowNs = 3'000'000'000;

uint16_t gError = kDosOk;
bool gReady = false;

void Fail(uint16_t error) { gError = error; }
bool Refuse(uint16_t error) {
  gError = error;
  return false;
}
DosHandle NoHandle(uint16_t error) {
  gError = error;
  return kNoFile;
}
int32_t Minus(uint16_t error) {
  gError = error;
  return -1;
}

// ---- Drives ---------------------------------------------------------------------

struct Drive {
  bool mapped = false;
  std::string host;                 // the folder as configured, absolute
  std::string real;                 // its real path; "" until it can be resolved
  std::vector<std::string> cwd;     // current folder as 8.3 names
};

struct DriveTable {
  Drive drive[kDriveCount];
  uint8_t count = 5;                // LASTDRIVE as a number of drives
  uint8_t current = 2;
};
DriveTable gDrives;

// ---- Names ----------------------------------------------------------------------

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

// A character DOS allows in a file name (after upper-casing).
bool DosNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// Whether `name` is a valid 8.3 name as a program may write it (either case).
bool ValidDosName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base) if (!DosNameChar(Upper(c))) return false;
  for (char c : ext) if (!DosNameChar(Upper(c))) return false;
  return true;
}

// FNV-1a, 32 bits, over the host name and, for the rare rehash after a clash,
// "~" and the attempt number in decimal.
uint32_t NameHash(std::string_view hostName, uint32_t attempt) {
  uint32_t h = 2166136261u;
  auto add = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 16777619u;
    }
  };
  add(hostName);
  if (attempt > 0) {
    add("~");
    add(std::to_string(attempt));
  }
  return h;
}

// The short form of a host name that does not fit 8.3: up to three valid
// characters of its base, "~", four base-36 digits of the name's hash, and
// the first three valid characters after the extension dot (the last dot that
// is not the first character), e.g. "01 Song.flac" -> "01S~xxxx.FLA".
std::string HashedName(std::string_view hostName, uint32_t attempt) {
  size_t dot = hostName.rfind('.');
  if (dot == 0) dot = std::string_view::npos;
  const std::string_view base = hostName.substr(0, dot);
  std::string out;
  for (char c : base) {
    if (out.size() == 3) break;
    const char u = Upper(c);
    if (DosNameChar(u)) out.push_back(u);
  }
  out.push_back('~');
  uint32_t h = NameHash(hostName, attempt) % (36u * 36u * 36u * 36u);
  char digits[4];
  for (int i = 3; i >= 0; --i) {
    const uint32_t d = h % 36;
    digits[i] = char(d < 10 ? '0' + d : 'A' + d - 10);
    h /= 36;
  }
  out.append(digits, 4);
  if (dot != std::string_view::npos) {
    std::string ext;
    for (char c : hostName.substr(dot + 1)) {
      if (ext.size() == 3) break;
      const char u = Upper(c);
      if (DosNameChar(u)) ext.push_back(u);
    }
    if (!ext.empty()) out += "." + ext;
  }
  return out;
}

// A host name that is a valid 8.3 name keeps itself, upper-cased. Leading
// dots and bytes outside ASCII never fit.
bool FitsDosName(std::string_view hostName) {
  return !hostName.empty() && hostName[0] != '.' && ValidDosName(hostName);
}

// A name in the 11-character form DOS compares: base padded to 8, extension
// padded to 3. "." and ".." are bases of their own.
void NameToFcb(std::string_view name, char out[11]) {
  std::memset(out, ' ', 11);
  if (name == "." || name == "..") {
    std::memcpy(out, name.data(), name.size());
    return;
  }
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  for (size_t i = 0; i < base.size() && i < 8; ++i) out[i] = base[i];
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) out[8 + i] = ext[i];
  }
}

// A search pattern in the same form: "*" fills the rest of its part with "?",
// and "?" matches any character there, a padding blank included.
void PatternToFcb(std::string_view pattern, char out[11]) {
  const std::string p = UpperText(pattern);
  if (p == "." || p == "..") {
    NameToFcb(p, out);
    return;
  }
  std::memset(out, ' ', 11);
  auto fill = [](std::string_view part, char* dst, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::memset(dst + i, '?', width - i);
        return;
      }
      dst[i] = part[i];
    }
  };
  const size_t dot = p.find('.');
  fill(std::string_view(p).substr(0, dot), out, 8);
  if (dot != std::string::npos) fill(std::string_view(p).substr(dot + 1), out + 8, 3);
}

bool FcbMatch(const char pattern[11], std::string_view name) {
  char n[11];
  NameToFcb(name, n);
  for (int i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != n[i]) return false;
  }
  return true;
}

// ---- Folder listings and their cache -------------------------------------------

// A folder's names as DOS shows them. The short names depend on the host
// names alone: a name that fits 8.3 keeps itself; of case twins that
// upper-case to the same name, the one first in byte order keeps it; every
// other name gets its hashed form. Only a clash moves a name: a twin that
// sorts before the owner arriving, or a new name that takes the hashed form
// of an existing one (as its own name, or as the hashed form of a name
// earlier in byte order), which then rehashes. Nothing else that comes or
// goes changes a name.
struct Listing {
  int64_t mtimeSec = 0;
  uint32_t mtimeNsec = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool racy = true;
  std::vector<std::string> hostNames;    // sorted by bytes
  std::vector<std::string> shortNames;   // same order
  std::unordered_map<std::string, uint32_t> byShort;
};

void NameListing(Listing& l) {
  std::sort(l.hostNames.begin(), l.hostNames.end());
  const size_t n = l.hostNames.size();
  l.shortNames.assign(n, std::string());
  std::unordered_set<std::string> taken;
  for (size_t i = 0; i < n; ++i) {
    if (!FitsDosName(l.hostNames[i])) continue;
    std::string name = UpperText(l.hostNames[i]);
    if (taken.insert(name).second) l.shortNames[i] = std::move(name);
  }
  for (size_t i = 0; i < n; ++i) {
    if (!l.shortNames[i].empty()) continue;
    for (uint32_t attempt = 0;; ++attempt) {
      std::string name = HashedName(l.hostNames[i], attempt);
      if (taken.insert(name).second) {
        l.shortNames[i] = std::move(name);
        break;
      }
    }
  }
  l.byShort.clear();
  for (size_t i = 0; i < n; ++i) l.byShort.emplace(l.shortNames[i], uint32_t(i));
}

struct CachedListing {
  std::shared_ptr<const Listing> listing;
  uint64_t lastUse = 0;
};

struct ListingCache {
  std::unordered_map<std::string, CachedListing> folders;
  uint64_t useClock = 0;
  uint32_t reads = 0;
};
ListingCache gCache;

// Facts of host paths (stat, lstat, writability), kept for a moment for the
// folders a path passes through: a playlist load or a scan makes hundreds of
// calls through the same folders. The folder a call lists or looks into, and
// the entry it finds there, are always asked afresh, so the next look sees
// what another program changed there. Every change made through these
// services forgets the facts at once; a change another program makes to a
// folder on the way shows after at most kFactTrustNs.
constexpr int64_t kFactTrustNs = 250'000'000;
constexpr size_t kMaxFacts = 8192;

struct Fact {
  bool ok = false;
  HostFileInfo info;
  int64_t at = 0;
};
std::unordered_map<std::string, Fact> gStatFacts;
std::unordered_map<std::string, Fact> gLstatFacts;
std::unordered_map<std::string, Fact> gWritableFacts;

bool CachedFact(std::unordered_map<std::string, Fact>& facts, const std::string& path, HostFileInfo& info,
                bool (*ask)(const std::string&, HostFileInfo&)) {
  const int64_t now = HostFsNowNs();
  auto it = facts.find(path);
  if (it != facts.end() && now - it->second.at < kFactTrustNs) {
    info = it->second.info;
    return it->second.ok;
  }
  if (facts.size() >= kMaxFacts) facts.clear();
  Fact& f = facts[path];
  f.ok = ask(path, f.info);
  f.at = now;
  info = f.info;
  return f.ok;
}

bool StatOf(const std::string& path, HostFileInfo& info) { return CachedFact(gStatFacts, path, info, HostFsStat); }
bool LstatOf(const std::string& path, HostFileInfo& info) { return CachedFact(gLstatFacts, path, info, HostFsLstat); }
bool WritableOf(const std::string& path) {
  HostFileInfo unused;
  return CachedFact(gWritableFacts, path, unused,
                    [](const std::string& p, HostFileInfo&) { return HostFsWritable(p); });
}

void ForgetWalks();

void ForgetFacts() {
  ForgetWalks();
  gStatFacts.clear();
  gLstatFacts.clear();
  gWritableFacts.clear();
}

// The listing of a host folder; kept while the folder's time and identity
// stay the same, so that repeated look-ups in one folder read it once.
// `fresh`: the folder's time is asked afresh (the folder being looked into),
// not taken from the facts of a moment ago (a folder on the way).
std::shared_ptr<const Listing> FolderListing(const std::string& folder, bool fresh = true) {
  HostFileInfo info;
  if (!(fresh ? HostFsStat(folder, info) : StatOf(folder, info)) || !info.isDir) return nullptr;
  auto it = gCache.folders.find(folder);
  if (it != gCache.folders.end()) {
    const Listing& l = *it->second.listing;
    if (!l.racy && l.mtimeSec == info.mtimeSec && l.mtimeNsec == info.mtimeNsec &&
        l.device == info.device && l.inode == info.inode) {
      it->second.lastUse = ++gCache.useClock;
      return it->second.listing;
    }
  }
  auto l = std::make_shared<Listing>();
  if (!HostFsListDir(folder, l->hostNames)) return nullptr;
  ++gCache.reads;
  l->mtimeSec = info.mtimeSec;
  l->mtimeNsec = info.mtimeNsec;
  l->device = info.device;
  l->inode = info.inode;
  const int64_t mtimeNs = info.mtimeSec * 1000000000 + info.mtimeNsec;
  l->racy = mtimeNs + kRacyWindowNs > HostFsNowNs();
  NameListing(*l);
  if (it == gCache.folders.end() && gCache.folders.size() >= kListingCacheSize) {
    auto oldest = gCache.folders.begin();
    for (auto j = gCache.folders.begin(); j != gCache.folders.end(); ++j) {
      if (j->second.lastUse < oldest->second.lastUse) oldest = j;
    }
    gCache.folders.erase(oldest);
  }
  CachedListing& slot = gCache.folders[folder];
  slot.listing = l;
  slot.lastUse = ++gCache.useClock;
  return l;
}

// Our own changes drop the folder at once (its time would also tell, but
// perhaps not within the same clock step).
void ForgetFolder(const std::string& folder) {
  gCache.folders.erase(folder);
  ForgetFacts();
}

// ---- Host paths -------------------------------------------------------------------

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// Whether `path` is `folder` or lies below it (both real paths).
bool InsideFolder(const std::string& folder, const std::string& path) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

bool DriveReal(Drive& d) {
  if (d.real.empty() && !HostFsRealPath(d.host, d.real)) d.real.clear();
  return !d.real.empty();
}

// The facts of a folder entry as DOS sees it. `reals` holds the real paths of
// the folders from the drive root down to the entry's folder. False when the
// entry is absent to DOS: missing, a dangling link, a link leading out of the
// drive's folder, or a link to a folder that encloses the way to it (which
// would make the folder tree endless).
bool PresentEntry(const Drive& d, const std::vector<std::string>& reals, std::string_view hostName,
                  const std::string& hostPath, HostFileInfo& info, std::string& real, bool onTheWay = false) {
  if (!(onTheWay ? LstatOf(hostPath, info) : HostFsLstat(hostPath, info))) return false;
  if (!info.isLink) {
    real = JoinHost(reals.back(), hostName);
    return true;
  }
  if (!HostFsRealPath(hostPath, real) || !InsideFolder(d.real, real)) return false;
  if (!(onTheWay ? StatOf(hostPath, info) : HostFsStat(hostPath, info))) return false;
  if (info.isDir) {
    for (const std::string& r : reals) {
      if (InsideFolder(real, r)) return false;
    }
  }
  return true;
}

bool ReadOnlyEntry(const HostFileInfo& info, const std::string& hostPath) {
  return info.noWriteBits || !WritableOf(hostPath);
}

uint8_t EntryAttr(const HostFileInfo& info, std::string_view hostName, const std::string& hostPath) {
  uint8_t attr = 0;
  if (info.isDir) {
    attr |= kAttrDirectory;
  } else if (info.isRegular) {
    attr |= kAttrArchive;
  } else {
    attr |= kAttrSystem;   // devices, pipes, sockets: no files for a DOS program
  }
  if (!hostName.empty() && hostName[0] == '.') attr |= kAttrHidden;
  if (ReadOnlyEntry(info, hostPath)) attr |= kAttrReadOnly;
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

// ---- DOS paths ----------------------------------------------------------------------

// Splits a DOS path into its drive and its folder parts from the drive root,
// with "." and ".." applied (".." stops at the root). Parts keep the
// program's spelling. False when the drive is not mapped.
bool ParseDosPath(std::string_view path, uint8_t& drive, std::vector<std::string>& parts) {
  drive = gDrives.current;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = Upper(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    drive = uint8_t(letter - 'A');
    path.remove_prefix(2);
  }
  if (drive >= kDriveCount || !gDrives.drive[drive].mapped) return false;
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  parts = absolute ? std::vector<std::string>() : gDrives.drive[drive].cwd;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // DOS reads "NAME." as "NAME".
    if (part.find_first_not_of('.') != std::string_view::npos) {
      while (part.back() == '.') part.remove_suffix(1);
    }
    parts.emplace_back(part);
  }
  return true;
}

// A folder reached from a drive root.
struct FolderWay {
  uint8_t drive = 0;
  std::string host;                  // its host path
  std::vector<std::string> reals;    // real paths from the root down to it
  std::vector<std::string> names;    // its 8.3 names from the root
};

// Folders walked a moment ago, by drive and upper-cased parts: on the way
// to a folder every part is a folder on the way, whose facts are kept for
// kFactTrustNs anyway, so the walk itself is kept as long.
struct WalkedFolder {
  FolderWay way;
  int64_t at = 0;
};
std::unordered_map<std::string, WalkedFolder> gWalks;

void ForgetWalks() { gWalks.clear(); }

bool WalkFoldersAfresh(uint8_t drive, const std::vector<std::string>& parts, size_t count, FolderWay& way);

// Walks `count` folder parts from the root of `drive`.
bool WalkFolders(uint8_t drive, const std::vector<std::string>& parts, size_t count, FolderWay& way) {
  std::string key(1, char('A' + drive));
  for (size_t k = 0; k < count; ++k) {
    key += '\\';
    key += UpperText(parts[k]);
  }
  const int64_t now = HostFsNowNs();
  auto it = gWalks.find(key);
  if (it != gWalks.end() && now - it->second.at < kFactTrustNs) {
    way = it->second.way;
    return true;
  }
  if (!WalkFoldersAfresh(drive, parts, count, way)) return false;
  if (gWalks.size() >= kMaxFacts) gWalks.clear();
  WalkedFolder& w = gWalks[key];
  w.way = way;
  w.at = now;
  return true;
}

bool WalkFoldersAfresh(uint8_t drive, const std::vector<std::string>& parts, size_t count, FolderWay& way) {
  Drive& d = gDrives.drive[drive];
  if (!DriveReal(d)) return false;
  way.drive = drive;
  way.host = d.host;
  way.reals.assign(1, d.real);
  way.names.clear();
  HostFileInfo info;
  if (!StatOf(d.host, info) || !info.isDir) return false;
  for (size_t k = 0; k < count; ++k) {
    auto listing = FolderListing(way.host, false);
    if (!listing) return false;
    auto it = listing->byShort.find(UpperText(parts[k]));
    if (it == listing->byShort.end()) return false;
    const std::string& hostName = listing->hostNames[it->second];
    const std::string host = JoinHost(way.host, hostName);
    std::string real;
    if (!PresentEntry(d, way.reals, hostName, host, info, real, true) || !info.isDir) return false;
    way.host = host;
    way.reals.push_back(real);
    way.names.push_back(it->first);
  }
  return true;
}

// What a DOS path names: its folder and, when it exists, the entry itself.
struct Target {
  FolderWay folder;
  std::string name;       // the last part as the program wrote it; "" for the root
  bool found = false;
  std::string hostName;
  std::string host;       // the entry's host path when found
  HostFileInfo info;
};

// kDosOk when the folder of the path exists, whether or not the entry does.
uint16_t ResolveTarget(std::string_view path, Target& t) {
  uint8_t drive;
  std::vector<std::string> parts;
  if (path.empty() || !ParseDosPath(path, drive, parts)) return kDosPathNotFound;
  if (parts.empty()) {
    if (!WalkFolders(drive, parts, 0, t.folder)) return kDosPathNotFound;
    t.name.clear();
    t.found = HostFsStat(t.folder.host, t.info);
    t.host = t.folder.host;
    return t.found ? kDosOk : kDosPathNotFound;
  }
  if (!WalkFolders(drive, parts, parts.size() - 1, t.folder)) return kDosPathNotFound;
  t.name = parts.back();
  t.found = false;
  auto listing = FolderListing(t.folder.host);
  if (!listing) return kDosPathNotFound;
  auto it = listing->byShort.find(UpperText(t.name));
  if (it != listing->byShort.end()) {
    t.hostName = listing->hostNames[it->second];
    t.host = JoinHost(t.folder.host, t.hostName);
    std::string real;
    t.found = PresentEntry(gDrives.drive[drive], t.folder.reals, t.hostName, t.host, t.info, real);
  }
  return kDosOk;
}

// ResolveTarget that leaves its error for DosLastError.
bool Resolve(std::string_view path, Target& t) {
  gError = ResolveTarget(path, t);
  return gError == kDosOk;
}

uint16_t FromHostError(uint16_t fallback) {
  switch (HostFsLastError()) {
    case HostFsError::kNotFound: return kDosFileNotFound;
    case HostFsError::kNotFolder: return kDosPathNotFound;
    case HostFsError::kDenied:
    case HostFsError::kExists: return kDosAccessDenied;
    case HostFsError::kTooMany: return kDosTooManyFiles;
    default: return fallback;
  }
}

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
  const Drive& d = gDrives.drive[s.drive];
  while (s.next < 0) {
    const bool self = s.next == -2;
    ++s.next;
    if (!FcbMatch(s.pattern, self ? "." : "..") || !Wanted(kAttrDirectory, s.attr)) continue;
    HostFileInfo info;
    if (!StatOf(self ? s.folder.host : s.parentHost, info)) continue;
    FillRecord(rec, kAttrDirectory, info, self ? "." : "..");
    return true;
  }
  const Listing& l = *s.listing;
  while (size_t(s.next) < l.hostNames.size()) {
    const size_t i = size_t(s.next++);
    if (!FcbMatch(s.pattern, l.shortNames[i])) continue;
    const std::string host = JoinHost(s.folder.host, l.hostNames[i]);
    HostFileInfo info;
    std::string real;
    if (!PresentEntry(d, s.folder.reals, l.hostNames[i], host, info, real)) continue;
    const uint8_t attr = EntryAttr(info, l.hostNames[i], host);
    if (!Wanted(attr, s.attr)) continue;
    FillRecord(rec, attr, info, l.shortNames[i]);
    return true;
  }
  return false;
}

// ---- Open files ------------------------------------------------------------------------

enum : uint8_t { kLineEndUnknown = 0, kLineEndCr = 1, kLineEndLf = 2 };

struct OpenFile {
  bool used = false;
  int fd = -1;
  uint8_t mode = kOpenRead;
  // Line reader: bytes read ahead from the host, and what it learnt.
  std::array<uint8_t, kLineBufferBytes> buffer;
  uint32_t bufPos = 0;
  uint32_t bufLen = 0;
  uint8_t lineEnd = kLineEndUnknown;
  bool textEnd = false;     // Ctrl-Z was read: no more lines until a seek
};

OpenFile gFiles[kFileSlots];

OpenFile* FileOf(DosHandle h) {
  if (h < kFirstHandle || h >= kFirstHandle + kFileSlots) return nullptr;
  OpenFile& f = gFiles[h - kFirstHandle];
  return f.used ? &f : nullptr;
}

// Gives the read-ahead back to the host position, so that plain reads,
// writes and seeks work at the position the program sees.
bool DropReadAhead(OpenFile& f) {
  const uint32_t ahead = f.bufLen - f.bufPos;
  f.bufPos = f.bufLen = 0;
  if (ahead == 0) return true;
  return HostFsSeek(f.fd, -int64_t(ahead), 1) >= 0;
}

DosHandle OpenHandle(int fd, uint8_t mode) {
  for (int i = 0; i < kFileSlots; ++i) {
    OpenFile& f = gFiles[i];
    if (f.used) continue;
    f.used = true;
    f.fd = fd;
    f.mode = mode;
    f.bufPos = f.bufLen = 0;
    f.lineEnd = kLineEndUnknown;
    f.textEnd = false;
    gError = kDosOk;
    return DosHandle(kFirstHandle + i);
  }
  HostFsClose(fd);
  Fail(kDosTooManyFiles);
  return kNoFile;
}

bool HandleFree() {
  for (const OpenFile& f : gFiles) if (!f.used) return true;
  return false;
}

// -1 at the end of the file, -2 on a read error.
int PeekByte(OpenFile& f) {
  if (f.bufPos == f.bufLen) {
    const long got = HostFsRead(f.fd, f.buffer.data(), f.buffer.size());
    if (got < 0) return -2;
    f.bufPos = 0;
    f.bufLen = uint32_t(got);
    if (got == 0) return -1;
  }
  return f.buffer[f.bufPos];
}

// A file with no CR before its end (or its Ctrl-Z) was written with LF line
// ends. The file is looked at once, at its first line read, before the line
// reader holds any of it; a file that cannot be looked at keeps the DOS rule.
uint8_t LearnLineEnd(OpenFile& f) {
  const int64_t back = HostFsSeek(f.fd, 0, 1);
  if (back < 0 || HostFsSeek(f.fd, 0, 0) < 0) return kLineEndCr;
  uint8_t found = kLineEndLf;
  std::array<uint8_t, kLineBufferBytes> chunk;
  for (;;) {
    const long got = HostFsRead(f.fd, chunk.data(), chunk.size());
    if (got < 0) {
      found = kLineEndCr;
      break;
    }
    if (got == 0) break;
    const uint8_t* begin = chunk.data();
    const uint8_t* end = begin + got;
    const uint8_t* hit = std::find_if(begin, end, [](uint8_t c) { return c == '\r' || c == 26; });
    if (hit != end) {
      if (*hit == '\r') found = kLineEndCr;
      break;
    }
  }
  // Without its old position the file cannot be read on.
  if (HostFsSeek(f.fd, back, 0) < 0) return kLineEndUnknown;
  return found;
}

void EnsureReady() {
  if (!gReady) DosReset();
}

}  // namespace

// ---- Errors and drives ---------------------------------------------------------------

uint16_t DosLastError() { return gError; }

uint8_t DosGetDrive() {
  EnsureReady();
  gError = kDosOk;
  return gDrives.current;
}

uint8_t DosSelectDisk(uint8_t drive) {
  EnsureReady();
  if (DosDriveMapped(drive)) {
    gDrives.current = drive;
    gError = kDosOk;
  } else {
    gError = kDosInvalidDrive;
  }
  return gDrives.count;
}

void DosMapDrive(uint8_t drive, std::string_view hostFolder) {
  if (drive >= kDriveCount) return;
  Drive& d = gDrives.drive[drive];
  d = Drive();
  d.mapped = true;
  d.host = hostFolder;
  if (!d.host.empty()) DriveReal(d);
  ForgetFacts();   // walks through the drive saw what it held before
}

bool DosDriveMapped(uint8_t drive) {
  EnsureReady();
  return drive < kDriveCount && gDrives.drive[drive].mapped;
}

bool DosChDir(std::string_view path) {
  EnsureReady();
  uint8_t drive;
  std::vector<std::string> parts;
  FolderWay way;
  if (path.empty() || !ParseDosPath(path, drive, parts) || !WalkFolders(drive, parts, parts.size(), way)) {
    Fail(kDosPathNotFound);
    return false;
  }
  gDrives.drive[drive].cwd = way.names;
  gError = kDosOk;
  return true;
}

std::string DosGetCurDir(uint8_t drive) {
  EnsureReady();
  const uint8_t d = drive == 0 ? gDrives.current : uint8_t(drive - 1);
  if (!DosDriveMapped(d)) {
    Fail(kDosInvalidDrive);
    return {};
  }
  std::string out;
  for (const std::string& part : gDrives.drive[d].cwd) {
    if (!out.empty()) out.push_back('\\');
    out += part;
  }
  gError = kDosOk;
  return out;
}

bool DosMkDir(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return false;
  if (t.found) return Refuse(kDosAccessDenied);
  if (!ValidDosName(t.name)) return Refuse(kDosPathNotFound);
  const bool made = HostFsMkDir(JoinHost(t.folder.host, t.name));
  ForgetFolder(t.folder.host);
  if (!made) return Refuse(FromHostError(kDosAccessDenied));
  gError = kDosOk;
  return true;
}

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
  if (!ParseDosPath(folderText, drive, parts) || !WalkFolders(drive, parts, parts.size(), way)) {
    return Refuse(kDosPathNotFound);
  }
  auto listing = FolderListing(way.host);
  if (!listing) return Refuse(kDosPathNotFound);
  // No volume labels here: a search for labels alone finds nothing.
  if (namePart.empty() || attr == kAttrVolume) return Refuse(kDosNoMoreFiles);
  const int i = TakeSearchSlot();
  Search& s = gSearches.slot[i];
  s.used = true;
  s.drive = drive;
  s.attr = attr;
  PatternToFcb(namePart, s.pattern);
  s.listing = listing;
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
  gError = kDosOk;
  return true;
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
  gError = kDosOk;
  return true;
}

void DosFindClose(DosSearchRec& rec) {
  EnsureReady();
  if (Search* s = SearchOf(rec)) ReleaseSearch(*s);
  rec.slot = -1;
  gError = kDosOk;
}

// ---- Files -----------------------------------------------------------------------------

DosHandle DosOpen(std::string_view path, uint8_t mode) {
  EnsureReady();
  if (mode > kOpenReadWrite) return NoHandle(kDosAccessDenied);
  Target t;
  if (!Resolve(path, t)) return kNoFile;
  if (!t.found) return NoHandle(kDosFileNotFound);
  // Folders, devices and pipes are no files to open (a pipe would block).
  if (!t.info.isRegular) return NoHandle(kDosAccessDenied);
  if (mode != kOpenRead && ReadOnlyEntry(t.info, t.host)) return NoHandle(kDosAccessDenied);
  if (!HandleFree()) return NoHandle(kDosTooManyFiles);
  const HostOpenHow how = mode == kOpenRead ? HostOpenHow::kRead
                          : mode == kOpenWrite ? HostOpenHow::kWrite
                                               : HostOpenHow::kReadWrite;
  const int fd = HostFsOpen(t.host, how);
  if (fd < 0) return NoHandle(FromHostError(kDosAccessDenied));
  return OpenHandle(fd, mode);
}

DosHandle DosCreate(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return kNoFile;
  if (!HandleFree()) return NoHandle(kDosTooManyFiles);
  int fd;
  if (t.found) {
    if (!t.info.isRegular || ReadOnlyEntry(t.info, t.host)) return NoHandle(kDosAccessDenied);
    fd = HostFsOpen(t.host, HostOpenHow::kTruncate);
  } else {
    if (!ValidDosName(t.name)) return NoHandle(kDosPathNotFound);
    // A host entry of this very name that DOS does not see (a link out of the
    // drive) makes the exclusive create fail rather than be followed.
    fd = HostFsOpen(JoinHost(t.folder.host, t.name), HostOpenHow::kCreateNew);
    ForgetFolder(t.folder.host);
  }
  if (fd < 0) return NoHandle(FromHostError(kDosAccessDenied));
  return OpenHandle(fd, kOpenReadWrite);
}

bool DosClose(DosHandle h) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Refuse(kDosInvalidHandle);
  f->used = false;
  const bool closed = HostFsClose(f->fd);
  f->fd = -1;
  if (f->mode != kOpenRead) ForgetFacts();
  if (!closed) return Refuse(kDosWriteFault);
  gError = kDosOk;
  return true;
}

int32_t DosRead(DosHandle h, void* buf, uint32_t n) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  if (f->mode == kOpenWrite) return Minus(kDosAccessDenied);
  if (!DropReadAhead(*f)) return Minus(kDosReadFault);
  const long got = HostFsRead(f->fd, buf, std::min<uint32_t>(n, 0x7FFFFFFF));
  if (got < 0) return Minus(kDosReadFault);
  gError = kDosOk;
  return int32_t(got);
}

int32_t DosWrite(DosHandle h, const void* buf, uint32_t n) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  if (f->mode == kOpenRead) return Minus(kDosAccessDenied);
  if (!DropReadAhead(*f)) return Minus(kDosWriteFault);
  const long put = HostFsWrite(f->fd, buf, std::min<uint32_t>(n, 0x7FFFFFFF));
  ForgetFacts();
  if (put < 0) return Minus(kDosWriteFault);
  gError = kDosOk;
  return int32_t(put);
}

int32_t DosSeek(DosHandle h, int32_t offset, uint8_t whence) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  if (whence > kSeekEnd) return Minus(kDosSeekError);
  if (!DropReadAhead(*f)) return Minus(kDosSeekError);
  f->textEnd = false;
  int64_t base = 0;
  if (whence == kSeekCur) base = HostFsSeek(f->fd, 0, 1);
  if (whence == kSeekEnd) base = HostFsFileSize(f->fd);
  if (base < 0) return Minus(kDosSeekError);
  const int64_t target = base + offset;
  if (target < 0 || target > 0x7FFFFFFF) return Minus(kDosSeekError);
  if (HostFsSeek(f->fd, target, 0) < 0) return Minus(kDosSeekError);
  gError = kDosOk;
  return int32_t(target);
}

int32_t DosFileSize(DosHandle h) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  const int64_t size = HostFsFileSize(f->fd);
  if (size < 0) return Minus(kDosReadFault);
  gError = kDosOk;
  return int32_t(std::min<int64_t>(size, 0x7FFFFFFF));
}

bool DosDelete(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return false;
  if (!t.found) return Refuse(kDosFileNotFound);
  if (t.info.isDir || ReadOnlyEntry(t.info, t.host)) return Refuse(kDosAccessDenied);
  const bool gone = HostFsUnlink(t.host);
  ForgetFolder(t.folder.host);
  if (!gone) return Refuse(FromHostError(kDosAccessDenied));
  gError = kDosOk;
  return true;
}

bool DosRename(std::string_view from, std::string_view to) {
  EnsureReady();
  Target a;
  Target b;
  if (!Resolve(from, a)) return false;
  if (!a.found || a.name.empty()) return Refuse(kDosFileNotFound);
  if (!Resolve(to, b)) return false;
  if (b.folder.drive != a.folder.drive) return Refuse(kDosNotSameDevice);
  if (b.found) return Refuse(kDosFileExists);
  if (!ValidDosName(b.name)) return Refuse(kDosPathNotFound);
  const std::string dest = JoinHost(b.folder.host, b.name);
  HostFileInfo hidden;
  if (HostFsLstat(dest, hidden)) return Refuse(kDosFileExists);
  const bool moved = HostFsRename(a.host, dest);
  ForgetFolder(a.folder.host);
  ForgetFolder(b.folder.host);
  if (!moved) return Refuse(FromHostError(kDosAccessDenied));
  gError = kDosOk;
  return true;
}

bool DosReplaceFile(std::string_view temp, std::string_view target) {
  EnsureReady();
  Target a;
  Target b;
  if (!Resolve(temp, a)) return false;
  if (!a.found) return Refuse(kDosFileNotFound);
  if (!a.info.isRegular) return Refuse(kDosAccessDenied);
  if (!Resolve(target, b)) return false;
  if (b.folder.drive != a.folder.drive) return Refuse(kDosNotSameDevice);
  std::string dest;
  if (b.found) {
    if (!b.info.isRegular || ReadOnlyEntry(b.info, b.host)) return Refuse(kDosAccessDenied);
    dest = b.host;
  } else {
    if (!ValidDosName(b.name)) return Refuse(kDosPathNotFound);
    dest = JoinHost(b.folder.host, b.name);
  }
  if (dest == a.host) {
    gError = kDosOk;
    return true;
  }
  // The data goes to the disk first; then rename(2) puts the new file in
  // place in one step: a reader, even after a power failure, finds either
  // the old target or the whole new file.
  if (!HostFsSync(a.host)) return Refuse(kDosWriteFault);
  const bool moved = HostFsRename(a.host, dest);
  ForgetFolder(a.folder.host);
  ForgetFolder(b.folder.host);
  if (!moved) return Refuse(FromHostError(kDosAccessDenied));
  gError = kDosOk;
  return true;
}

bool DosFileExists(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return false;
  if (!t.found || t.info.isDir) return Refuse(kDosFileNotFound);
  gError = kDosOk;
  return true;
}

// ---- Text lines ------------------------------------------------------------------------

bool DosReadLine(DosHandle h, std::string& line, size_t max) {
  EnsureReady();
  line.clear();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Refuse(kDosInvalidHandle);
  if (f->mode == kOpenWrite) return Refuse(kDosAccessDenied);
  gError = kDosOk;
  if (f->textEnd) return false;
  if (f->lineEnd == kLineEndUnknown) {
    f->lineEnd = LearnLineEnd(*f);
    if (f->lineEnd == kLineEndUnknown) return Refuse(kDosReadFault);
  }
  const uint8_t endByte = f->lineEnd == kLineEndLf ? '\n' : '\r';
  bool any = false;
  for (;;) {
    const int c = PeekByte(*f);
    if (c == -2) return Refuse(kDosReadFault);
    if (c == -1) return any;
    ++f->bufPos;
    if (c == 26) {
      f->textEnd = true;
      return any;
    }
    any = true;
    if (c == endByte) {
      if (c == '\r') {
        const int next = PeekByte(*f);
        if (next == -2) return Refuse(kDosReadFault);
        if (next == '\n') ++f->bufPos;
      }
      return true;
    }
    if (line.size() < max) line.push_back(char(c));
  }
}

bool DosWriteLine(DosHandle h, std::string_view text) {
  std::string out(text);
  out += "\r\n";
  return DosWrite(h, out.data(), uint32_t(out.size())) == int32_t(out.size());
}

// ---- Environment -------------------------------------------------------------------------

std::string DosGetEnv(std::string_view name) {
  std::string value;
  if (!HostGetEnv(std::string(name).c_str(), value)) value.clear();
  gError = kDosOk;
  return value;
}

// ---- Bridge to the host --------------------------------------------------------------------

std::string DosHostPath(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return {};
  if (t.found) {
    gError = kDosOk;
    return t.host;
  }
  if (!ValidDosName(t.name)) {
    Fail(kDosFileNotFound);
    return {};
  }
  gError = kDosOk;
  return JoinHost(t.folder.host, t.name);
}

std::string DosPathOfHost(std::string_view hostPath) {
  EnsureReady();
  Fail(kDosPathNotFound);
  if (hostPath.empty()) return {};
  std::string absolute(hostPath);
  if (absolute[0] != '/') {
    std::string here;
    if (!HostFsRealPath(".", here)) return {};
    absolute = JoinHost(here, absolute);
  }
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  // The real path of the entry; one that does not exist yet needs a real folder.
  std::string real;
  std::string newName;
  if (!HostFsRealPath(absolute, real)) {
    const size_t cut = absolute.rfind('/');
    newName = absolute.substr(cut + 1);
    if (!ValidDosName(newName) || !HostFsRealPath(cut == 0 ? "/" : absolute.substr(0, cut), real)) return {};
  }
  // The drive whose folder holds it most closely.
  int best = -1;
  for (int i = 0; i < gDrives.count; ++i) {
    Drive& d = gDrives.drive[i];
    if (!d.mapped || !DriveReal(d) || !InsideFolder(d.real, real)) continue;
    if (best < 0 || d.real.size() > gDrives.drive[best].real.size()) best = i;
  }
  if (best < 0) return {};
  Drive& d = gDrives.drive[best];
  std::string dos = std::string(1, char('A' + best)) + ":\\";
  std::string folder = d.host;
  std::string_view rest = std::string_view(real).substr(d.real == "/" ? 1 : d.real.size());
  bool first = true;
  while (!rest.empty()) {
    if (rest[0] == '/') rest.remove_prefix(1);
    const size_t cut = rest.find('/');
    const std::string_view hostName = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut);
    if (hostName.empty()) continue;
    auto listing = FolderListing(folder);
    if (!listing) return {};
    auto it = std::lower_bound(listing->hostNames.begin(), listing->hostNames.end(), hostName);
    if (it == listing->hostNames.end() || *it != hostName) return {};
    if (!first) dos.push_back('\\');
    dos += listing->shortNames[size_t(it - listing->hostNames.begin())];
    first = false;
    folder = JoinHost(folder, hostName);
  }
  if (!newName.empty()) {
    if (!first) dos.push_back('\\');
    dos += UpperText(newName);
  }
  gError = kDosOk;
  return dos;
}

// ---- Reset -------------------------------------------------------------------------------

void DosReset() {
  gReady = true;
  for (OpenFile& f : gFiles) {
    if (f.used) HostFsClose(f.fd);
    f.used = false;
    f.fd = -1;
  }
  for (Search& s : gSearches.slot) {
    if (s.used) ReleaseSearch(s);
  }
  gCache.folders.clear();
  gCache.reads = 0;
  ForgetFacts();

  for (Drive& d : gDrives.drive) d = Drive();
  std::string here;
  if (!HostFsRealPath(".", here)) here.assign(1, '.');
  const std::string& table = MachineSettings().drives;
  size_t i = 0;
  while (i < table.size()) {
    size_t j = table.find(';', i);
    if (j == std::string::npos) j = table.size();
    const std::string_view entry = std::string_view(table).substr(i, j - i);
    i = j + 1;
    // "L=folder"; an entry of another form names no drive.
    if (entry.size() < 3 || entry[1] != '=') continue;
    const char letter = Upper(entry[0]);
    if (letter < 'A' || letter > 'Z') continue;
    Drive& d = gDrives.drive[letter - 'A'];
    d.mapped = true;
    d.host = entry[2] == '/' ? std::string(entry.substr(2)) : JoinHost(here, entry.substr(2));
    while (d.host.size() > 1 && d.host.back() == '/') d.host.pop_back();
  }
  bool any = false;
  for (const Drive& d : gDrives.drive) any = any || d.mapped;
  if (!any) {
    gDrives.drive[2].mapped = true;
    gDrives.drive[2].host = here;
  }
  CdromDriverStart();   // the CD drives' letters

  int highest = 0;
  for (int k = 0; k < kDriveCount; ++k) {
    if (gDrives.drive[k].mapped) highest = k;
  }
  const char last = Upper(MachineSettings().lastDrive);
  gDrives.count = (last >= 'A' && last <= 'Z') ? uint8_t(last - 'A' + 1) : uint8_t(std::max(highest + 1, 5));
  // Drives past LASTDRIVE do not exist for DOS.
  for (int k = gDrives.count; k < kDriveCount; ++k) gDrives.drive[k] = Drive();

  gDrives.current = 2;
  if (!gDrives.drive[2].mapped) {
    for (int k = 0; k < gDrives.count; ++k) {
      if (gDrives.drive[k].mapped) {
        gDrives.current = uint8_t(k);
        break;
      }
    }
  }
  for (Drive& d : gDrives.drive) {
    if (d.mapped) DriveReal(d);
  }
  gError = kDosOk;
}

uint32_t DosFolderReads() { return gCache.reads; }
