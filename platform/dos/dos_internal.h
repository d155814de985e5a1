// What the files of the DOS services share (dos_*.cpp only): the error of
// the last call, the drive table, folder listings and their caches, the way
// to a folder and the resolution of a DOS path to a host entry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Facts of host paths kept for kFactTrustNs: a playlist load or a scan makes
// hundreds of calls through the same folders and files. Every change made
// through these services forgets them at once; a change another program
// makes shows after at most kFactTrustNs.
constexpr int64_t kFactTrustNs = 250'000'000;
bool StatOf(const std::string& path, HostFileInfo& info);   // follows links
// The facts of an entry found by a search a moment ago, if any.
bool RecentEntryFacts(const std::string& hostPath, HostFileInfo& info);
void RememberEntryFacts(const std::string& hostPath, const HostFileInfo& info);
void ForgetFacts();

// A folder's names as DOS shows them, with an index by 8.3 name and by host
// name. Kept while the folder's change time and identity stay the same.
struct Listing {
  int64_t changeNs = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::vector<std::string> hostNames;    // sorted by bytes
  std::vector<std::string> shortNames;   // same order
  std::vector<HostEntryKind> kinds;      // same order, as the listing told
  std::vector<std::array<char, 11>> fcbNames;   // same order, the 8.3 names as searches compare them
  std::unordered_map<std::string, uint32_t> byShort;
  std::unordered_map<std::string, uint32_t> byHost;
};
// The listing of a host folder. `fresh`: the folder's time is asked afresh,
// not taken from the facts of a moment ago. `fromCache` tells whether it was
// served without reading the folder.
std::shared_ptr<const Listing> FolderListing(const std::string& folder, bool fresh, bool* fromCache = nullptr);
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
  std::vector<std::string> reals;    // real paths from the root down to it
  std::vector<std::string> names;    // its 8.3 names from the root
};
bool WalkFolders(uint8_t drive, const std::vector<std::string>& parts, size_t count, FolderWay& way);
// Whether a listing is of the folder the way reached (not one put in its place since).
bool SameFolder(const Listing& l, const FolderWay& way);
void ForgetWalks();
// ForgetWalks, and the table's own memory given back.
void ReleaseWalks();

// The facts of a folder entry as DOS sees it. False when the entry is absent
// to DOS: missing, a dangling link, a link leading out of the drive's folder,
// or a link to a folder that encloses the way to it. `recent`: facts a search
// gathered a moment ago may serve. `viaLink` tells whether the entry itself
// is a link (inside the drive).
bool PresentEntry(const FolderWay& way, int dirFd, const std::string& hostName, HostFileInfo& info,
                  bool& viaLink, bool recent);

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
