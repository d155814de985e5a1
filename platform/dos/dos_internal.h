// What the files of the DOS services share (dos_*.cpp only): the error of
// the last call, the drive table, folder listings and their caches, the way
// to a folder and the resolution of a DOS path to a host entry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/host/host_fs.h"

namespace dos_internal {

constexpr int kDriveCount = 26;

// ---- Errors (dos_drives.cpp) ---------------------------------------------------------
extern uint16_t gError;
inline void Fail(uint16_t error) { gError = error; }
inline bool Refuse(uint16_t error) {
  gError = error;
  return false;
}
inline bool Succeed() {
  gError = kDosOk;
  return true;
}
// The DOS error for the host's last failure, `fallback` where DOS has no closer one.
uint16_t FromHostError(uint16_t fallback);
// Reads the drive table on the first call of any service.
void EnsureReady();

// ---- Drives (dos_drives.cpp) ---------------------------------------------------------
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
extern DriveTable gDrives;

bool DriveReal(Drive& d);

// ---- Clock, facts and listings (dos_cache.cpp) ----------------------------------------
// The wall clock of the caches, injectable by tests.
int64_t CacheNowNs();

// Facts of folders and of their entries kept for kFactTrustNs: a playlist
// load or a scan makes hundreds of calls through the same folders and
// files. Every change made through these services forgets them at once; a
// change another program makes shows after at most kFactTrustNs.
constexpr int64_t kFactTrustNs = 250'000'000;
bool StatOf(const std::string& path, HostFileInfo& info);   // a folder's; follows links
void ForgetFacts();

// The facts of one entry of a listing, gathered by a look at it (lstat)
// and kept in the listing itself.
struct EntryFacts {
  int64_t at = 0;
  uint64_t size = 0;
  uint64_t inode = 0;
  int64_t mtimeSec = 0;
  int64_t changeNs = 0;
  uint32_t mtimeNsec = 0;
  uint32_t epoch = 0;       // the facts' generation (ForgetFacts starts a new one); 0: none
  uint8_t flags = 0;
};

// A folder's names as DOS shows them, with an index by 8.3 name and by host
// name. Kept while the folder's change time and identity stay the same. The
// names live in one block, the indexes are open-addressing tables of entry
// numbers: a listing costs a few allocations whatever its size.
struct Listing {
  struct Entry {
    uint32_t text = 0;        // where its host name starts in `text`; its 8.3 name follows
    uint16_t hostLen = 0;
    uint8_t shortLen = 0;
    HostEntryKind kind = HostEntryKind::kUnknown;   // as the listing told
    std::array<char, 11> fcb;                       // the 8.3 name as searches compare it
  };
  int64_t changeNs = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string text;               // each host name and its 8.3 name, each ended by a NUL
  std::vector<Entry> entries;     // sorted by the host names' bytes
  std::vector<uint32_t> byShort;  // entry number + 1 by the 8.3 name's hash; 0 free
  std::vector<uint32_t> byHost;   // likewise by the host name's
  // The entries' facts, one slot each, made on the first look; a cache, so
  // written through a listing that is otherwise shared read-only.
  mutable std::vector<EntryFacts> facts;

  size_t Count() const { return entries.size(); }
  std::string_view HostName(size_t i) const { return {text.data() + entries[i].text, entries[i].hostLen}; }
  // NUL-ended, for the host calls.
  const char* HostNameZ(size_t i) const { return text.data() + entries[i].text; }
  std::string_view ShortName(size_t i) const {
    return {text.data() + entries[i].text + entries[i].hostLen + 1, entries[i].shortLen};
  }
  // The entry of an 8.3 name written in either case, or -1.
  int32_t FindShort(std::string_view name) const;
  // The entry of a host name (bytes as they are), or -1.
  int32_t FindHost(std::string_view name) const;
};
// The listing of a host folder. `fresh`: the folder's time is asked afresh,
// not taken from the facts of a moment ago. `fromCache` tells whether it was
// served without reading the folder.
std::shared_ptr<const Listing> FolderListing(const std::string& folder, bool fresh, bool* fromCache = nullptr);
// The facts of entry `i` gathered a moment ago, if any.
bool RecentEntryFacts(const Listing& l, size_t i, HostFileInfo& info);
// Keeps what a look at entry `i` found (a plain entry of the folder's own
// device; others are looked at each time).
void RememberEntryFacts(const Listing& l, size_t i, const HostFileInfo& info);
// Our own changes drop the folder at once (its time would also tell, but
// perhaps not within the same clock step).
void ForgetFolder(const std::string& folder);
void ForgetListings();
uint32_t FolderReads();
void HoldListings(bool hold);

// An open descriptor of the host folder `host`, checked to be the folder of
// that device and inode (the one the way to it was checked for); -1 when the
// folder is no longer that one. Kept open for the next calls.
int FolderFd(const std::string& host, uint64_t device, uint64_t inode);
void CloseFolderFds();

// ---- Paths (dos_paths.cpp) -------------------------------------------------------------
std::string JoinHost(const std::string& folder, std::string_view name);
// Whether `path` is `folder` or lies below it (both real paths).
bool InsideFolder(const std::string& folder, const std::string& path);
// The parsed path on a mapped drive; false when the drive is not mapped.
bool ParseDosPath(std::string_view path, uint8_t& drive, std::vector<std::string>& parts);

// A folder reached from a drive root.
struct FolderWay {
  uint8_t drive = 0;
  std::string host;                  // its host path
  uint64_t device = 0;               // its identity as checked
  uint64_t inode = 0;
  // The real paths the way went through, the last one the folder's own:
  // the deepest of each stretch from the root or from a link to the next
  // link (a folder inside a link's target encloses one of them exactly when
  // it encloses a folder of that stretch).
  std::vector<std::string> reals;
  std::vector<std::string> names;    // its 8.3 names from the root
  // Which walk this way is a copy of (0: none): a copy of the same walk is
  // not copied again.
  uint64_t serial = 0;
};
bool WalkFolders(uint8_t drive, const std::vector<std::string>& parts, size_t count, FolderWay& way);
// Whether a listing is of the folder the way reached (not one put in its place since).
bool SameFolder(const Listing& l, const FolderWay& way);
void ForgetWalks();
// ForgetWalks, and the table's own memory given back.
void ReleaseWalks();

// The facts of entry `i` of the folder's listing `l` as DOS sees it. False
// when the entry is absent to DOS: missing, a dangling link, a link leading
// out of the drive's folder, or a link to a folder that encloses the way to
// it. `dirFd`: the folder, open (-1: the entry is looked at by its path).
// `recent`: facts gathered a moment ago may serve. `viaLink` tells whether
// the entry itself is a link (inside the drive).
bool PresentEntry(const FolderWay& way, int dirFd, const Listing& l, size_t i, HostFileInfo& info, bool& viaLink,
                  bool recent);

// What a DOS path names: its folder and, when it exists, the entry itself.
struct Target {
  FolderWay folder;
  int dirFd = -1;         // the folder, open (see FolderFd)
  std::string name;       // the last part as the program wrote it; "" for the root
  bool found = false;
  std::string hostName;
  std::string host;       // the entry's host path when found
  HostFileInfo info;      // the entry's facts, a link followed
  bool viaLink = false;   // the entry is a link inside the drive
};
// Resolves the path; false (error left for DosLastError) when its folder does
// not exist. `recent` as for PresentEntry.
bool Resolve(std::string_view path, Target& t, bool recent = false);

// Opens a found regular entry for `how` without following a link out of the
// drive: a plain entry by name in its checked folder, never through a link;
// an entry that is a link inside the drive by its target, checked to be the
// file that was resolved and to lie inside the drive where the kernel has
// it. -1 with the DOS error set.
int OpenEntry(const Target& t, HostOpenHow how);

// ---- Searches (dos_find.cpp) --------------------------------------------------------------
// The DOS attributes of an entry and its time as DOS packs it.
uint8_t EntryAttr(const HostFileInfo& info, std::string_view hostName);
void PackDateTime(int64_t sec, uint16_t& date, uint16_t& time);
void CloseAllSearches();

// ---- Files (dos_files.cpp, dos_lines.cpp) --------------------------------------------------
constexpr int kFileSlots = 20;
// Handles 0 to 4 belong to the standard devices, as in DOS.
constexpr DosHandle kFirstHandle = 5;
constexpr size_t kLineBufferBytes = 4096;

enum : uint8_t { kLineEndUnknown = 0, kLineEndCr = 1, kLineEndLf = 2 };

// An open file: its descriptor, the position the program sees and the size
// as DOS keeps it for the handle (its own writes included), and the line
// reader's bytes read ahead from `bufStart`.
struct OpenFile {
  bool used = false;
  int fd = -1;
  uint8_t mode = kOpenRead;
  int64_t pos = 0;
  int64_t size = 0;
  std::array<uint8_t, kLineBufferBytes> buffer;
  int64_t bufStart = 0;
  uint32_t bufLen = 0;
  uint8_t lineEnd = kLineEndUnknown;
  bool textEnd = false;     // Ctrl-Z was read: no more lines until a seek
};
OpenFile* FileOf(DosHandle h);
void CloseAllFiles();

}  // namespace dos_internal
