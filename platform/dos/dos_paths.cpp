// DOS paths over the drive table: the way from a drive root to a folder, the
// entry a path names, opening it without leaving the drive, and the bridge
// between DOS and host paths.
#include <algorithm>
#include <unordered_map>

#include "platform/dos/dos_internal.h"

namespace dos_internal {
namespace {

// Folders walked a moment ago, by a hash of the drive and the upper-cased
// parts (checked against the way's own names, so no key is built per call):
// every part is a folder on the way, whose facts are kept for kFactTrustNs
// anyway, so the walk itself is kept as long.
struct WalkedFolder {
  FolderWay way;
  int64_t at = 0;
};
std::unordered_map<uint64_t, WalkedFolder> gWalks;
constexpr size_t kMaxWalks = 8192;

uint64_t WayKey(uint8_t drive, const std::vector<std::string>& parts, size_t count) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](uint8_t c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  mix(drive);
  for (size_t k = 0; k < count; ++k) {
    mix('\\');
    for (char c : parts[k]) mix(uint8_t(DosUpper(c)));
  }
  return h;
}

// Whether `way` is the way of those parts (its names are the 8.3 names the
// parts matched, upper-cased).
bool IsWayOf(const FolderWay& way, uint8_t drive, const std::vector<std::string>& parts, size_t count) {
  if (way.drive != drive || way.names.size() != count) return false;
  for (size_t k = 0; k < count; ++k) {
    const std::string& name = way.names[k];
    if (name.size() != parts[k].size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (DosUpper(parts[k][i]) != name[i]) return false;
  }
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
  way.device = info.device;
  way.inode = info.inode;
  for (size_t k = 0; k < count; ++k) {
    auto listing = FolderListing(way.host, false);
    if (!listing) return false;
    const int32_t i = listing->FindShort(parts[k]);
    if (i < 0) return false;
    const std::string_view hostName = listing->HostName(size_t(i));
    bool viaLink = false;
    // The facts a search of the folder gathered a moment ago serve: the way
    // itself is trusted as long.
    if (!PresentEntry(way, -1, *listing, size_t(i), info, viaLink, true) || !info.isDir) return false;
    const std::string host = JoinHost(way.host, hostName);
    std::string real = JoinHost(way.reals.back(), hostName);
    // A link's folder is named by where it really is (the identity checked
    // with it); a later look finds the same folder or none.
    if (viaLink && (!HostFsFollow(host, info, real) || !info.isDir || !InsideFolder(d.real, real))) return false;
    way.host = host;
    way.device = info.device;
    way.inode = info.inode;
    // A plain folder lies below the one before it: that one's real path is
    // no longer needed for the checks of links (see FolderWay::reals).
    if (viaLink) way.reals.push_back(std::move(real));
    else way.reals.back() = std::move(real);
    way.names.emplace_back(listing->ShortName(size_t(i)));
  }
  return true;
}

// The entry named `name` in the folder of `t` (its listing `l`), looked up.
void FindEntry(const Listing& l, Target& t, bool recent) {
  const int32_t i = l.FindShort(t.name);
  if (i < 0) return;
  // Assigned in place: a target used again keeps its strings' room.
  t.hostName.assign(l.HostName(size_t(i)));
  t.host.assign(t.folder.host);
  if (t.host.empty() || t.host.back() != '/') t.host.push_back('/');
  t.host.append(t.hostName);
  t.found = PresentEntry(t.folder, t.dirFd, l, size_t(i), t.info, t.viaLink, recent);
}

}  // namespace

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

bool InsideFolder(const std::string& folder, const std::string& path) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

bool ParseDosPath(std::string_view path, uint8_t& drive, std::vector<std::string>& parts) {
  std::string_view rest;
  if (!DosPathDrive(path, gDrives.current, drive, rest)) return false;
  if (drive >= kDriveCount || !gDrives.drive[drive].mapped) return false;
  parts = gDrives.drive[drive].cwd;
  DosPathParts(rest, parts);
  return true;
}

void ForgetWalks() {
  if (!gWalks.empty()) gWalks.clear();
}

void ReleaseWalks() { decltype(gWalks)().swap(gWalks); }

bool WalkFolders(uint8_t drive, const std::vector<std::string>& parts, size_t count, FolderWay& way) {
  const uint64_t key = WayKey(drive, parts, count);
  const int64_t now = CacheNowNs();
  auto it = gWalks.find(key);
  if (it != gWalks.end() && now - it->second.at < kFactTrustNs && now >= it->second.at &&
      IsWayOf(it->second.way, drive, parts, count)) {
    if (way.serial != it->second.way.serial) way = it->second.way;
    return true;
  }
  way.serial = 0;
  if (!WalkFoldersAfresh(drive, parts, count, way)) return false;
  if (gWalks.size() >= kMaxWalks) gWalks.clear();
  static uint64_t serials = 0;
  way.serial = ++serials;
  WalkedFolder& w = gWalks[key];
  w.way = way;
  w.at = now;
  return true;
}

bool PresentEntry(const FolderWay& way, int dirFd, const Listing& l, size_t i, HostFileInfo& info, bool& viaLink,
                  bool recent) {
  if (!(recent && RecentEntryFacts(l, i, info))) {
    if (!(dirFd >= 0 ? HostFsLstatAt(dirFd, l.HostNameZ(i), info) : HostFsLstat(JoinHost(way.host, l.HostName(i)), info)))
      return false;
  }
  viaLink = info.isLink;
  if (!viaLink) return true;
  const std::string hostPath = JoinHost(way.host, l.HostName(i));
  const Drive& d = gDrives.drive[way.drive];
  std::string real;
  if (!HostFsFollow(hostPath, info, real) || !InsideFolder(d.real, real)) return false;
  if (info.isDir) {
    for (const std::string& r : way.reals) {
      if (InsideFolder(real, r)) return false;
    }
  }
  return true;
}

bool Resolve(std::string_view path, Target& t, bool recent) {
  uint8_t drive;
  // Kept from call to call with its strings' room: a scan resolves a path a file.
  static std::vector<std::string> parts;
  t.found = false;
  t.viaLink = false;
  t.hostName.clear();
  t.host.clear();
  if (path.empty() || !ParseDosPath(path, drive, parts)) return Refuse(kDosPathNotFound);
  if (parts.empty()) {
    if (!WalkFolders(drive, parts, 0, t.folder)) return Refuse(kDosPathNotFound);
    t.name.clear();
    t.found = HostFsStat(t.folder.host, t.info);
    t.host = t.folder.host;
    t.hostName.clear();
    t.viaLink = false;
    t.dirFd = -1;
    return t.found ? Succeed() : Refuse(kDosPathNotFound);
  }
  t.name = parts.back();
  std::shared_ptr<const Listing> listing;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A folder replaced by another program since the way to it was walked
    // is walked again.
    if (attempt > 0) ForgetFacts();
    if (!WalkFolders(drive, parts, parts.size() - 1, t.folder)) return Refuse(kDosPathNotFound);
    // The folder's facts of a moment ago serve for a name it lists; a name
    // it did not list is looked for again in a listing checked afresh, so a
    // file another program has just made is seen.
    bool fromCache = false;
    listing = FolderListing(t.folder.host, false, &fromCache);
    if (listing && fromCache && listing->FindShort(t.name) < 0) {
      listing = FolderListing(t.folder.host, true);
    }
    if (!listing) return Refuse(kDosPathNotFound);
    if (SameFolder(*listing, t.folder)) break;
  }
  if (!SameFolder(*listing, t.folder)) return Refuse(kDosPathNotFound);
  t.dirFd = FolderFd(t.folder.host, t.folder.device, t.folder.inode);
  if (t.dirFd < 0) return Refuse(kDosPathNotFound);
  FindEntry(*listing, t, recent);
  return Succeed();
}

bool SameFolder(const Listing& l, const FolderWay& way) {
  return l.device == way.device && l.inode == way.inode;
}

int OpenEntry(const Target& t, HostOpenHow how) {
  int fd;
  if (!t.viaLink) {
    fd = HostFsOpenAt(t.dirFd, t.hostName, how);
    if (fd < 0) Fail(FromHostError(kDosAccessDenied));
    return fd;
  }
  fd = HostFsOpen(t.host, how);
  if (fd < 0) {
    Fail(FromHostError(kDosAccessDenied));
    return -1;
  }
  // The link may lead elsewhere by now: the file opened must be the one it
  // was checked to reach, and inside the drive's folder where the kernel
  // has it.
  HostFileInfo now;
  std::string where;
  if (!HostFsFstat(fd, now) || !now.isRegular || now.device != t.info.device || now.inode != t.info.inode ||
      !HostFsPathOfFd(fd, where) || !InsideFolder(gDrives.drive[t.folder.drive].real, where)) {
    HostFsClose(fd);
    Fail(kDosAccessDenied);
    return -1;
  }
  return fd;
}

}  // namespace dos_internal

using namespace dos_internal;

// ---- Bridge to the host ------------------------------------------------------------

std::string DosHostPath(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return {};
  if (t.found) return t.host;
  if (!DosValidName(t.name)) {
    Fail(kDosFileNotFound);
    return {};
  }
  // A name that is not there may still be taken on the host by an entry the
  // drive does not show (a link leading out of it): a host program handed
  // that path would follow it.
  const std::string host = JoinHost(t.folder.host, t.name);
  HostFileInfo hidden;
  if (HostFsLstat(host, hidden)) {
    Fail(kDosAccessDenied);
    return {};
  }
  return host;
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
    if (!DosValidName(newName) || !HostFsRealPath(cut == 0 ? "/" : absolute.substr(0, cut), real)) return {};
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
    const std::string hostName(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut);
    if (hostName.empty()) continue;
    auto listing = FolderListing(folder, true);
    if (!listing) return {};
    const int32_t i = listing->FindHost(hostName);
    if (i < 0) return {};
    if (!first) dos.push_back('\\');
    dos += listing->ShortName(size_t(i));
    first = false;
    folder = JoinHost(folder, hostName);
  }
  if (!newName.empty()) {
    if (!first) dos.push_back('\\');
    dos += DosUpperText(newName);
  }
  Succeed();
  return dos;
}
