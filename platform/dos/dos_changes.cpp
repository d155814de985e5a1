// Changes to folders through the DOS services: make a folder, delete,
// rename, and put a finished file in the place of another. Every change
// works relative to the checked folders and forgets what the caches knew of
// them at once.
#include "platform/dos/dos_internal.h"

using namespace dos_internal;

namespace {

// Both paths of a rename resolved: the source found (a file or, for a plain
// rename, a folder), the destination's folder on the same drive. The
// folders' descriptors are asked for again once both are resolved, as the
// second resolution may have looked into other folders.
bool ResolveBoth(std::string_view from, std::string_view to, Target& a, Target& b) {
  if (!Resolve(from, a)) return false;
  if (!a.found || a.name.empty()) return Refuse(kDosFileNotFound);
  if (!Resolve(to, b)) return false;
  if (b.folder.drive != a.folder.drive) return Refuse(kDosNotSameDevice);
  if (b.name.empty()) return Refuse(kDosAccessDenied);
  a.dirFd = FolderFd(a.folder.host, a.folder.device, a.folder.inode);
  b.dirFd = FolderFd(b.folder.host, b.folder.device, b.folder.inode);
  if (a.dirFd < 0 || b.dirFd < 0) return Refuse(kDosPathNotFound);
  return true;
}

bool Changed(bool ok, const std::string& folderA, const std::string& folderB) {
  ForgetFolder(folderA);
  if (folderB != folderA) ForgetFolder(folderB);
  if (!ok) return Refuse(FromHostError(kDosAccessDenied));
  return Succeed();
}

}  // namespace

bool DosMkDir(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return false;
  if (t.found || t.name.empty()) return Refuse(kDosAccessDenied);
  if (!DosValidName(t.name)) return Refuse(kDosPathNotFound);
  return Changed(HostFsMkDirAt(t.dirFd, t.name), t.folder.host, t.folder.host);
}

bool DosDelete(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return false;
  if (!t.found || t.name.empty()) return Refuse(kDosFileNotFound);
  if (t.info.isDir || t.info.readOnly) return Refuse(kDosAccessDenied);
  return Changed(HostFsUnlinkAt(t.dirFd, t.hostName), t.folder.host, t.folder.host);
}

bool DosRename(std::string_view from, std::string_view to) {
  EnsureReady();
  Target a;
  Target b;
  if (!ResolveBoth(from, to, a, b)) return false;
  if (b.found) return Refuse(kDosFileExists);
  if (!DosValidName(b.name)) return Refuse(kDosPathNotFound);
  // No replacing: a host entry of that name DOS does not see (a link out of
  // the drive) also stops the rename.
  const bool moved = HostFsRenameAt(a.dirFd, a.hostName, b.dirFd, b.name, true);
  if (!moved && HostFsLastError() == HostFsError::kExists) {
    Changed(true, a.folder.host, b.folder.host);
    return Refuse(kDosFileExists);
  }
  return Changed(moved, a.folder.host, b.folder.host);
}

bool DosReplaceFile(std::string_view temp, std::string_view target) {
  EnsureReady();
  Target a;
  Target b;
  if (!ResolveBoth(temp, target, a, b)) return false;
  // The new file is a plain file of its folder, never one reached by a link.
  if (!a.info.isRegular || a.viaLink) return Refuse(kDosAccessDenied);
  std::string dest;
  if (b.found) {
    if (!b.info.isRegular || b.info.readOnly) return Refuse(kDosAccessDenied);
    dest = b.hostName;
  } else {
    if (!DosValidName(b.name)) return Refuse(kDosPathNotFound);
    dest = b.name;
  }
  if (a.dirFd == b.dirFd && dest == a.hostName) return Succeed();
  // The data goes to the disk first; then rename(2) puts the new file in
  // place in one step: a reader, even after a power failure, finds either
  // the old target or the whole new file.
  const int fd = HostFsOpenAt(a.dirFd, a.hostName, HostOpenHow::kRead);
  if (fd < 0) return Refuse(kDosWriteFault);
  // The file stays open until it is checked in its new place, so that its
  // inode cannot be given to another file meanwhile.
  HostFileInfo mine;
  const bool synced = HostFsFstat(fd, mine) && mine.isRegular && HostFsSync(fd);
  if (!synced) {
    HostFsClose(fd);
    return Refuse(kDosWriteFault);
  }
  if (!HostFsRenameAt(a.dirFd, a.hostName, b.dirFd, dest)) {
    HostFsClose(fd);
    return Changed(false, a.folder.host, b.folder.host);
  }
  // The name may have been swapped for something else between the check
  // and the rename: what now stands in the target's place must be the file
  // that was written, and a link put there instead is taken away again.
  HostFileInfo placed;
  const bool there = HostFsLstatAt(b.dirFd, dest, placed);
  HostFsClose(fd);   // only read from: its close loses nothing
  if (!there || placed.isLink || placed.device != mine.device || placed.inode != mine.inode) {
    if (there && placed.isLink) HostFsUnlinkAt(b.dirFd, dest);
    Changed(true, a.folder.host, b.folder.host);
    return Refuse(kDosWriteFault);
  }
  return Changed(true, a.folder.host, b.folder.host);
}
