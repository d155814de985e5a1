// Caches of the DOS services: folder listings (kept while the folder's change
// time stays), facts of paths for a moment, open folder descriptors, and the
// clock they are judged by.
#include <algorithm>
#include <array>

#include "platform/dos/dos_internal.h"
#include "platform/host/host.h"

namespace dos_internal {
namespace {

constexpr size_t kListingCacheSize = 512;
constexpr size_t kMaxFacts = 8192;
// Folders kept open: a playlist load goes through the folders of a whole
// library (a tree of a hundred and more), each look relative to its folder.
constexpr size_t kFolderFds = 128;
// A folder's time moves on with the kernel's coarse clock (one tick, a few
// milliseconds): a listing read within a tick of its folder's last change
// may miss a second change in the same tick that left the time unchanged,
// so such a listing is read again next time.
constexpr int64_t kSameTickNs = 20'000'000;

DosCacheClock gClock = nullptr;

struct Fact {
  bool ok = false;
  HostFileInfo info;
  int64_t at = 0;
};
std::unordered_map<std::string, Fact> gStatFacts;
std::unordered_map<std::string, Fact> gEntryFacts;

struct CachedListing {
  std::shared_ptr<const Listing> listing;
  bool sameTick = false;
  uint64_t lastUse = 0;
};
struct ListingCache {
  std::unordered_map<std::string, CachedListing> folders;
  uint64_t useClock = 0;
  uint32_t reads = 0;
  bool held = false;   // DosHoldListings: no folder given up
};
ListingCache gCache;

// Gives up the folders used longest ago until at most `keep` are left.
void TrimListings(size_t keep) {
  if (gCache.folders.size() <= keep) return;
  std::vector<uint64_t> uses;
  uses.reserve(gCache.folders.size());
  for (const auto& f : gCache.folders) uses.push_back(f.second.lastUse);
  std::nth_element(uses.begin(), uses.begin() + long(uses.size() - keep), uses.end());
  const uint64_t oldestKept = uses[uses.size() - keep];
  for (auto it = gCache.folders.begin(); it != gCache.folders.end();) {
    if (it->second.lastUse < oldestKept) it = gCache.folders.erase(it);
    else ++it;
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
uint64_t gFolderUse = 0;

void MakeIndex(Listing& l) {
  std::sort(l.hostNames.begin(), l.hostNames.end());
  l.shortNames = DosShortNames(l.hostNames);
  const size_t n = l.hostNames.size();
  l.byShort.reserve(n);
  l.byHost.reserve(n);
  l.fcbNames.resize(n);
  for (size_t i = 0; i < n; ++i) {
    DosNameToFcb(l.shortNames[i], l.fcbNames[i].data());
    l.byShort.emplace(l.shortNames[i], uint32_t(i));
    l.byHost.emplace(l.hostNames[i], uint32_t(i));
  }
}

void CloseSlot(OpenFolder& f) {
  if (f.fd >= 0) {
    HostFsClose(f.fd);
    gFolderSlot.erase(f.host);
  }
  f = OpenFolder();
}

}  // namespace

int64_t CacheNowNs() { return gClock != nullptr ? gClock() : HostFsNowNs(); }

bool StatOf(const std::string& path, HostFileInfo& info) {
  const int64_t now = CacheNowNs();
  auto it = gStatFacts.find(path);
  if (it != gStatFacts.end() && now - it->second.at < kFactTrustNs && now >= it->second.at) {
    info = it->second.info;
    return it->second.ok;
  }
  if (gStatFacts.size() >= kMaxFacts) gStatFacts.clear();
  Fact& f = gStatFacts[path];
  f.ok = HostFsStat(path, f.info);
  f.at = now;
  info = f.info;
  return f.ok;
}

bool RecentEntryFacts(const std::string& hostPath, HostFileInfo& info) {
  auto it = gEntryFacts.find(hostPath);
  if (it == gEntryFacts.end()) return false;
  const int64_t now = CacheNowNs();
  if (now - it->second.at >= kFactTrustNs || now < it->second.at) return false;
  info = it->second.info;
  return true;
}

void RememberEntryFacts(const std::string& hostPath, const HostFileInfo& info) {
  if (gEntryFacts.size() >= kMaxFacts) gEntryFacts.clear();
  Fact& f = gEntryFacts[hostPath];
  f.ok = true;
  f.info = info;
  f.at = CacheNowNs();
}

void ForgetFacts() {
  ForgetWalks();
  gStatFacts.clear();
  gEntryFacts.clear();
}

std::shared_ptr<const Listing> FolderListing(const std::string& folder, bool fresh, bool* fromCache) {
  if (fromCache != nullptr) *fromCache = false;
  HostFileInfo info;
  if (!(fresh ? HostFsStat(folder, info) : StatOf(folder, info)) || !info.isDir) return nullptr;
  auto it = gCache.folders.find(folder);
  if (it != gCache.folders.end()) {
    const Listing& l = *it->second.listing;
    if (!it->second.sameTick && l.changeNs == info.changeNs && l.device == info.device && l.inode == info.inode) {
      it->second.lastUse = ++gCache.useClock;
      if (fromCache != nullptr) *fromCache = true;
      return it->second.listing;
    }
  }
  const int fd = FolderFd(folder, info.device, info.inode);
  if (fd < 0) return nullptr;
  std::vector<HostDirEntry> entries;
  if (!HostFsListDir(fd, entries)) return nullptr;
  ++gCache.reads;
  auto l = std::make_shared<Listing>();
  l->changeNs = info.changeNs;
  l->device = info.device;
  l->inode = info.inode;
  std::sort(entries.begin(), entries.end(),
            [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
  l->hostNames.reserve(entries.size());
  l->kinds.reserve(entries.size());
  for (HostDirEntry& e : entries) {
    l->hostNames.push_back(std::move(e.name));
    l->kinds.push_back(e.kind);
  }
  MakeIndex(*l);
  if (it == gCache.folders.end() && !gCache.held && gCache.folders.size() >= kListingCacheSize) {
    auto oldest = gCache.folders.begin();
    for (auto j = gCache.folders.begin(); j != gCache.folders.end(); ++j) {
      if (j->second.lastUse < oldest->second.lastUse) oldest = j;
    }
    gCache.folders.erase(oldest);
  }
  CachedListing& slot = gCache.folders[folder];
  slot.listing = l;
  slot.sameTick = CacheNowNs() - info.changeNs < kSameTickNs;
  slot.lastUse = ++gCache.useClock;
  return l;
}

void ForgetFolder(const std::string& folder) {
  gCache.folders.erase(folder);
  ForgetFacts();
}

void ForgetListings() {
  gCache.folders.clear();
  gCache.reads = 0;
}

uint32_t FolderReads() { return gCache.reads; }

void HoldListings(bool hold) {
  gCache.held = hold;
  if (hold) return;
  // The walk is over: its listings beyond the usual few, and the facts and
  // ways it gathered (a moment's worth each), are given back, tables and all.
  TrimListings(kListingCacheSize);
  ForgetFacts();
  std::unordered_map<std::string, Fact>().swap(gStatFacts);
  std::unordered_map<std::string, Fact>().swap(gEntryFacts);
  ReleaseWalks();
  HostReleaseFreeMemory();
}

int FolderFd(const std::string& host, uint64_t device, uint64_t inode) {
  const auto held = gFolderSlot.find(host);
  if (held != gFolderSlot.end()) {
    OpenFolder& f = gFolderFds[held->second];
    if (f.device == device && f.inode == inode) {
      f.lastUse = ++gFolderUse;
      return f.fd;
    }
    CloseSlot(f);
  }
  OpenFolder* oldest = &gFolderFds[0];
  for (OpenFolder& f : gFolderFds)
    if (f.lastUse < oldest->lastUse) oldest = &f;
  const int fd = HostFsOpenFolder(host);
  if (fd < 0) return -1;
  HostFileInfo info;
  // The path may name another folder by now (swapped for a link): only the
  // folder that was checked is used.
  if (!HostFsFstat(fd, info) || info.device != device || info.inode != inode) {
    HostFsClose(fd);
    return -1;
  }
  CloseSlot(*oldest);
  gFolderSlot[host] = size_t(oldest - gFolderFds.data());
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
