// Caches of the DOS services: folder listings (kept while the folder's change
// time stays) with the facts of their entries for a moment, the facts of the
// folders themselves, open folder descriptors, and the clock they are judged
// by.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/dos/dos_internal.h"
#include "platform/host/host.h"

namespace dos_internal {
namespace {

constexpr size_t kListingCacheSize = 512;
// Folders known by their facts alone (no listing), at most; more are given up.
constexpr size_t kMaxUnlisted = 8192;
// Folders kept open: a playlist load goes through the folders of a whole
// library (a tree of a hundred and more), each look relative to its folder.
constexpr size_t kFolderFds = 128;
// A folder's time moves on with the kernel's coarse clock (one tick, a few
// milliseconds): a listing read within a tick of its folder's last change
// may miss a second change in the same tick that left the time unchanged,
// so such a listing is read again next time.
constexpr int64_t kSameTickNs = 20'000'000;

DosCacheClock gClock = nullptr;

// Facts are of the generation they were gathered in: ForgetFacts starts a
// new one, which forgets them all at once however many listings hold them.
uint32_t gEpoch = 1;

bool Trusted(int64_t at, uint32_t epoch, int64_t now) {
  return epoch == gEpoch && now - at < kFactTrustNs && now >= at;
}

// What the caches know of one host folder: its own facts and its listing.
struct FolderRecord {
  bool factsOk = false;
  HostFileInfo facts;
  int64_t factsAt = 0;
  uint32_t factsEpoch = 0;
  std::shared_ptr<const Listing> listing;
  bool sameTick = false;
  uint64_t lastUse = 0;
};
struct FolderCache {
  std::unordered_map<std::string, FolderRecord> folders;
  size_t listed = 0;      // records holding a listing
  uint64_t useClock = 0;
  uint32_t reads = 0;
  bool held = false;      // DosHoldListings: no folder given up
  // The record asked for last (a walk asks for the same folder file after
  // file); cleared with every record given up.
  const std::string* lastKey = nullptr;
  FolderRecord* last = nullptr;
};
FolderCache gCache;

FolderRecord* FindRecord(const std::string& folder) {
  if (gCache.last != nullptr && *gCache.lastKey == folder) return gCache.last;
  const auto it = gCache.folders.find(folder);
  if (it == gCache.folders.end()) return nullptr;
  gCache.lastKey = &it->first;
  gCache.last = &it->second;
  return gCache.last;
}

FolderRecord& MakeRecord(const std::string& folder) {
  if (FolderRecord* r = FindRecord(folder)) return *r;
  if (gCache.folders.size() - gCache.listed >= kMaxUnlisted) {
    gCache.last = nullptr;
    for (auto it = gCache.folders.begin(); it != gCache.folders.end();) {
      if (!it->second.listing) it = gCache.folders.erase(it);
      else ++it;
    }
  }
  const auto it = gCache.folders.emplace(folder, FolderRecord()).first;
  gCache.lastKey = &it->first;
  gCache.last = &it->second;
  return it->second;
}

void DropListing(FolderRecord& r) {
  if (!r.listing) return;
  r.listing.reset();
  --gCache.listed;
}

// Gives up the folders used longest ago until at most `keep` listings are
// left, and the folders known by their facts alone.
void TrimListings(size_t keep) {
  gCache.last = nullptr;
  uint64_t oldestKept = 0;
  if (gCache.listed > keep) {
    std::vector<uint64_t> uses;
    uses.reserve(gCache.listed);
    for (const auto& f : gCache.folders)
      if (f.second.listing) uses.push_back(f.second.lastUse);
    std::nth_element(uses.begin(), uses.begin() + long(uses.size() - keep), uses.end());
    oldestKept = keep == 0 ? UINT64_MAX : uses[uses.size() - keep];
  }
  for (auto it = gCache.folders.begin(); it != gCache.folders.end();) {
    if (!it->second.listing || it->second.lastUse < oldestKept) {
      DropListing(it->second);
      it = gCache.folders.erase(it);
    } else {
      ++it;
    }
  }
  // The map's own table shrinks with it.
  gCache.folders.rehash(0);
}

struct OpenFolder {
  int fd = -1;
  std::string host;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t lastUse = 0;
};
std::array<OpenFolder, kFolderFds> gFolderFds;
std::unordered_map<std::string, size_t> gFolderSlot;   // host path to its slot
size_t gLastFolderSlot = 0;                             // the slot asked for last
uint64_t gFolderUse = 0;

// FNV-1a over the bytes of a name, each upper-cased first for the 8.3 names.
template <bool kUpper>
uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= uint8_t(kUpper ? DosUpper(c) : c);
    h *= 16777619u;
  }
  return h;
}

bool SameUpper(std::string_view written, std::string_view shortName) {
  if (written.size() != shortName.size()) return false;
  for (size_t i = 0; i < written.size(); ++i)
    if (DosUpper(written[i]) != shortName[i]) return false;
  return true;
}

void Insert(std::vector<uint32_t>& table, uint32_t hash, uint32_t entry) {
  const size_t mask = table.size() - 1;
  size_t at = hash & mask;
  while (table[at] != 0) at = (at + 1) & mask;
  table[at] = entry + 1;
}

// The listing of the folder's entries (in the host's order, as read).
std::shared_ptr<Listing> MakeListing(std::vector<HostDirEntry>& read) {
  std::sort(read.begin(), read.end(), [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
  std::vector<std::string> hostNames;
  hostNames.reserve(read.size());
  for (HostDirEntry& e : read) hostNames.push_back(std::move(e.name));
  const std::vector<std::string> shortNames = DosShortNames(hostNames);
  auto l = std::make_shared<Listing>();
  const size_t n = hostNames.size();
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) bytes += hostNames[i].size() + shortNames[i].size() + 2;
  l->text.reserve(bytes);
  l->entries.resize(n);
  // Filled to three quarters at most: a look-up probes a slot or two.
  size_t slots = 4;
  while (slots * 3 < n * 4 + 4) slots *= 2;
  l->byShort.assign(n == 0 ? 0 : slots, 0);
  l->byHost.assign(n == 0 ? 0 : slots, 0);
  for (size_t i = 0; i < n; ++i) {
    Listing::Entry& e = l->entries[i];
    e.text = uint32_t(l->text.size());
    e.hostLen = uint16_t(hostNames[i].size());
    e.shortLen = uint8_t(shortNames[i].size());
    e.kind = read[i].kind;
    DosNameToFcb(shortNames[i], e.fcb.data());
    l->text.append(hostNames[i]).push_back('\0');
    l->text.append(shortNames[i]).push_back('\0');
    Insert(l->byShort, NameHash<true>(shortNames[i]), uint32_t(i));
    Insert(l->byHost, NameHash<false>(hostNames[i]), uint32_t(i));
  }
  return l;
}

void CloseSlot(OpenFolder& f) {
  if (f.fd >= 0) {
    HostFsClose(f.fd);
    gFolderSlot.erase(f.host);
  }
  f = OpenFolder();
}

// Entry facts keep the flags of HostFileInfo in one byte.
enum : uint8_t { kFactDir = 1, kFactRegular = 2, kFactReadOnly = 4 };

}  // namespace

int32_t Listing::FindShort(std::string_view name) const {
  if (byShort.empty() || name.size() > 12) return -1;
  const size_t mask = byShort.size() - 1;
  for (size_t at = NameHash<true>(name) & mask; byShort[at] != 0; at = (at + 1) & mask) {
    const uint32_t i = byShort[at] - 1;
    if (SameUpper(name, ShortName(i))) return int32_t(i);
  }
  return -1;
}

int32_t Listing::FindHost(std::string_view name) const {
  if (byHost.empty()) return -1;
  const size_t mask = byHost.size() - 1;
  for (size_t at = NameHash<false>(name) & mask; byHost[at] != 0; at = (at + 1) & mask) {
    const uint32_t i = byHost[at] - 1;
    if (HostName(i) == name) return int32_t(i);
  }
  return -1;
}

int64_t CacheNowNs() { return gClock != nullptr ? gClock() : HostFsNowNs(); }

bool StatOf(const std::string& path, HostFileInfo& info) {
  const int64_t now = CacheNowNs();
  FolderRecord& r = MakeRecord(path);
  if (!Trusted(r.factsAt, r.factsEpoch, now)) {
    r.factsOk = HostFsStat(path, r.facts);
    r.factsAt = now;
    r.factsEpoch = gEpoch;
  }
  info = r.facts;
  return r.factsOk;
}

bool RecentEntryFacts(const Listing& l, size_t i, HostFileInfo& info) {
  if (i >= l.facts.size()) return false;
  const EntryFacts& f = l.facts[i];
  if (!Trusted(f.at, f.epoch, CacheNowNs())) return false;
  info = HostFileInfo();
  info.isDir = (f.flags & kFactDir) != 0;
  info.isRegular = (f.flags & kFactRegular) != 0;
  info.readOnly = (f.flags & kFactReadOnly) != 0;
  info.size = f.size;
  info.mtimeSec = f.mtimeSec;
  info.mtimeNsec = f.mtimeNsec;
  info.changeNs = f.changeNs;
  info.device = l.device;
  info.inode = f.inode;
  return true;
}

void RememberEntryFacts(const Listing& l, size_t i, const HostFileInfo& info) {
  if (info.isLink || info.device != l.device || i >= l.Count()) return;
  if (l.facts.size() != l.Count()) l.facts.resize(l.Count());
  EntryFacts& f = l.facts[i];
  f.at = CacheNowNs();
  f.epoch = gEpoch;
  f.flags = uint8_t((info.isDir ? kFactDir : 0) | (info.isRegular ? kFactRegular : 0) |
                    (info.readOnly ? kFactReadOnly : 0));
  f.size = info.size;
  f.mtimeSec = info.mtimeSec;
  f.mtimeNsec = info.mtimeNsec;
  f.changeNs = info.changeNs;
  f.inode = info.inode;
}

void ForgetFacts() {
  ForgetWalks();
  // Never 0, the generation of no facts.
  if (++gEpoch == 0) gEpoch = 1;
}

std::shared_ptr<const Listing> FolderListing(const std::string& folder, bool fresh, bool* fromCache) {
  if (fromCache != nullptr) *fromCache = false;
  HostFileInfo info;
  if (fresh) {
    FolderRecord& r = MakeRecord(folder);
    r.factsOk = HostFsStat(folder, r.facts);
    r.factsAt = CacheNowNs();
    r.factsEpoch = gEpoch;
    info = r.facts;
    if (!r.factsOk) return nullptr;
  } else if (!StatOf(folder, info)) {
    return nullptr;
  }
  if (!info.isDir) return nullptr;
  FolderRecord* r = FindRecord(folder);
  if (r->listing) {
    const Listing& l = *r->listing;
    if (!r->sameTick && l.changeNs == info.changeNs && l.device == info.device && l.inode == info.inode) {
      r->lastUse = ++gCache.useClock;
      if (fromCache != nullptr) *fromCache = true;
      return r->listing;
    }
  }
  const int fd = FolderFd(folder, info.device, info.inode);
  if (fd < 0) return nullptr;
  std::vector<HostDirEntry> entries;
  if (!HostFsListDir(fd, entries)) return nullptr;
  ++gCache.reads;
  std::shared_ptr<Listing> l = MakeListing(entries);
  l->changeNs = info.changeNs;
  l->device = info.device;
  l->inode = info.inode;
  r = FindRecord(folder);   // FolderFd asked for no record, but stay safe
  if (!r->listing && !gCache.held && gCache.listed >= kListingCacheSize) {
    auto oldest = gCache.folders.end();
    for (auto j = gCache.folders.begin(); j != gCache.folders.end(); ++j) {
      if (!j->second.listing) continue;
      if (oldest == gCache.folders.end() || j->second.lastUse < oldest->second.lastUse) oldest = j;
    }
    DropListing(oldest->second);
    gCache.last = nullptr;
    gCache.folders.erase(oldest);
    r = FindRecord(folder);
  }
  if (!r->listing) ++gCache.listed;
  r->listing = l;
  r->sameTick = CacheNowNs() - info.changeNs < kSameTickNs;
  r->lastUse = ++gCache.useClock;
  return r->listing;
}

void ForgetFolder(const std::string& folder) {
  if (FolderRecord* r = FindRecord(folder)) {
    DropListing(*r);
    gCache.last = nullptr;
    gCache.folders.erase(folder);
  }
  ForgetFacts();
}

void ForgetListings() {
  gCache.last = nullptr;
  gCache.folders.clear();
  gCache.listed = 0;
  gCache.reads = 0;
}

uint32_t FolderReads() { return gCache.reads; }

void HoldListings(bool hold) {
  gCache.held = hold;
  if (hold) return;
  // The walk is over: its listings beyond the usual few, the facts of their
  // entries and the ways it gathered (a moment's worth each) are given back,
  // tables and all.
  TrimListings(kListingCacheSize);
  ForgetFacts();
  for (auto& f : gCache.folders) std::vector<EntryFacts>().swap(f.second.listing->facts);
  ReleaseWalks();
  HostReleaseFreeMemory();
}

int FolderFd(const std::string& host, uint64_t device, uint64_t inode) {
  OpenFolder* held = nullptr;
  if (gFolderFds[gLastFolderSlot].fd >= 0 && gFolderFds[gLastFolderSlot].host == host) {
    held = &gFolderFds[gLastFolderSlot];
  } else {
    const auto it = gFolderSlot.find(host);
    if (it != gFolderSlot.end()) held = &gFolderFds[it->second];
  }
  if (held != nullptr) {
    if (held->device == device && held->inode == inode) {
      held->lastUse = ++gFolderUse;
      gLastFolderSlot = size_t(held - gFolderFds.data());
      return held->fd;
    }
    CloseSlot(*held);
  }
  // Opened relative to its parent when that is open (a walk goes folder by
  // folder), without the kernel walking the whole path again; the identity
  // check below holds for either way of opening.
  const size_t cut = host.rfind('/');
  const std::string_view parent = std::string_view(host).substr(0, cut == std::string::npos ? 0 : cut);
  OpenFolder* oldest = &gFolderFds[0];
  const OpenFolder* above = nullptr;
  for (OpenFolder& f : gFolderFds) {
    if (f.lastUse < oldest->lastUse) oldest = &f;
    if (f.fd >= 0 && !parent.empty() && f.host == parent) above = &f;
  }
  const int fd = above != nullptr && cut + 1 < host.size() ? HostFsOpenFolderAt(above->fd, host.c_str() + cut + 1)
                                                           : HostFsOpenFolder(host);
  if (fd < 0) return -1;
  HostFileInfo info;
  // The path may name another folder by now (swapped for a link): only the
  // folder that was checked is used.
  if (!HostFsFstat(fd, info) || info.device != device || info.inode != inode) {
    HostFsClose(fd);
    return -1;
  }
  CloseSlot(*oldest);
  gLastFolderSlot = size_t(oldest - gFolderFds.data());
  gFolderSlot[host] = gLastFolderSlot;
  oldest->fd = fd;
  oldest->host = host;
  oldest->device = device;
  oldest->inode = inode;
  oldest->lastUse = ++gFolderUse;
  return fd;
}

void CloseFolderFds() {
  for (OpenFolder& f : gFolderFds) CloseSlot(f);
}

}  // namespace dos_internal

void DosSetCacheClock(DosCacheClock clock) {
  dos_internal::gClock = clock;
}
