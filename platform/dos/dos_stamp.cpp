// A folder's stamp and its subfolders, for a walk that passes over folders
// unchanged since it last went through them: the stamp is the folder's
// identity and change time, asked afresh, and the subfolders come from its
// listing, looking only at the entries it does not already tell are plain
// files.
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace dos_internal {
namespace {

// A change within this long of the listing may share its change time (the
// host's file times step in clock ticks): such a stamp tells nothing.
constexpr int64_t kStampSettleNs = 20'000'000;

// The listing of the DOS folder `path` ("C:\MUSIC\", "C:\"), checked
// afresh or (not `fresh`) by the folder's facts of a moment ago, with the
// way to it; null (error set) when it cannot be listed.
std::shared_ptr<const Listing> ListFolder(std::string_view path, FolderWay& way, bool fresh) {
  EnsureReady();
  uint8_t drive;
  std::vector<std::string> parts;
  if (!ParseDosPath(path, drive, parts)) {
    Refuse(kDosPathNotFound);
    return nullptr;
  }
  std::shared_ptr<const Listing> listing;
  // A folder replaced by another program since the way to it was walked is
  // walked again, as a search does.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) ForgetFacts();
    if (!WalkFolders(drive, parts, parts.size(), way)) {
      Refuse(kDosPathNotFound);
      return nullptr;
    }
    listing = FolderListing(way.host, fresh || attempt > 0);
    if (!listing) {
      Refuse(kDosPathNotFound);
      return nullptr;
    }
    if (SameFolder(*listing, way)) break;
  }
  if (!SameFolder(*listing, way)) {
    Refuse(kDosPathNotFound);
    return nullptr;
  }
  Succeed();
  return listing;
}

}  // namespace
}  // namespace dos_internal

using namespace dos_internal;

bool DosFolderStamp(std::string_view path, DosStamp& stamp) {
  stamp = DosStamp();
  EnsureReady();
  uint8_t drive;
  std::vector<std::string> parts;
  if (!ParseDosPath(path, drive, parts)) return Refuse(kDosPathNotFound);
  // The folder's own facts, asked afresh (no listing read): a listing taken
  // after them is at least as new as the stamp.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) ForgetFacts();
    FolderWay way;
    if (!WalkFolders(drive, parts, parts.size(), way)) return Refuse(kDosPathNotFound);
    HostFileInfo info;
    if (!HostFsStat(way.host, info) || !info.isDir) return Refuse(kDosPathNotFound);
    // A folder put in the place of the one the way was checked for is
    // walked again.
    if (info.device != way.device || info.inode != way.inode) continue;
    stamp.changeNs = info.changeNs;
    stamp.device = info.device;
    stamp.inode = info.inode;
    stamp.settled = CacheNowNs() - info.changeNs >= kStampSettleNs;
    return Succeed();
  }
  return Refuse(kDosPathNotFound);
}

bool DosListSubfolders(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  FolderWay way;
  const std::shared_ptr<const Listing> listing = ListFolder(path, way, false);
  if (!listing) return false;
  const Listing& l = *listing;
  // The folder's descriptor only when an entry needs a look: an album's
  // folder of plain files needs none.
  int dirFd = -2;
  for (size_t i = 0; i < l.Count(); ++i) {
    // A plain file by the listing's own word needs no look: it is no folder.
    if (l.entries[i].kind == HostEntryKind::kFile) continue;
    const std::string_view hostName = l.HostName(i);
    if (hostName.empty() || hostName[0] == '.') continue;   // hidden, as a search without kAttrHidden
    if (dirFd == -2) dirFd = FolderFd(way.host, way.device, way.inode);
    if (dirFd < 0) return Refuse(kDosPathNotFound);
    HostFileInfo info;
    bool viaLink = false;
    if (!PresentEntry(way, dirFd, l, i, info, viaLink, true)) continue;
    if (!info.isDir) continue;
    const std::string_view shown = l.ShortName(i);
    if (shown.empty() || shown[0] == '.') continue;
    names.emplace_back(shown);
  }
  return Succeed();
}
