// File handles of the DOS services: open, create, read, write, seek and
// close at a position of their own (pread/pwrite, no host seeks), and the
// text line reader over them.
#include <algorithm>
#include <array>

#include "platform/dos/dos_internal.h"
#include "platform/host/host.h"

namespace dos_internal {

OpenFile gFiles[kFileSlots];


namespace {

bool HandleFree() {
  for (const OpenFile& f : gFiles) if (!f.used) return true;
  return false;
}

}  // namespace

OpenFile* FileOf(DosHandle h) {
  if (h < kFirstHandle || h >= kFirstHandle + kFileSlots) return nullptr;
  OpenFile& f = gFiles[h - kFirstHandle];
  return f.used ? &f : nullptr;
}

DosHandle OpenHandle(int fd, uint8_t mode, int64_t size) {
  for (int i = 0; i < kFileSlots; ++i) {
    OpenFile& f = gFiles[i];
    if (f.used) continue;
    f.used = true;
    f.fd = fd;
    f.mode = mode;
    f.pos = 0;
    f.size = size;
    f.bufStart = f.bufLen = 0;
    f.lineEnd = kLineEndUnknown;
    f.textEnd = false;
    gError = kDosOk;
    return DosHandle(kFirstHandle + i);
  }
  HostFsClose(fd);
  Fail(kDosTooManyFiles);
  return kNoFile;
}

void CloseAllFiles() {
  for (OpenFile& f : gFiles) {
    if (f.used) HostFsClose(f.fd);
    f.used = false;
    f.fd = -1;
  }
}

}  // namespace dos_internal

using namespace dos_internal;

namespace {

int32_t Minus(uint16_t error) {
  gError = error;
  return -1;
}

DosHandle NoHandle(uint16_t error) {
  gError = error;
  return kNoFile;
}

}  // namespace

DosHandle DosOpen(std::string_view path, uint8_t mode) {
  EnsureReady();
  if (mode > kOpenReadWrite) return NoHandle(kDosAccessDenied);
  // A file opened for reading may take the facts a search gathered a moment
  // ago: a scan then opens each file it found with one call, relative to its
  // open folder. The target is kept from open to open, so that its strings
  // keep their room (a scan opens a file a song).
  static Target t;
  if (!Resolve(path, t, mode == kOpenRead)) return kNoFile;
  if (!t.found) return NoHandle(kDosFileNotFound);
  // Folders, devices and pipes are no files to open (a pipe would block).
  if (!t.info.isRegular) return NoHandle(kDosAccessDenied);
  if (mode != kOpenRead && t.info.readOnly) return NoHandle(kDosAccessDenied);
  if (!HandleFree()) return NoHandle(kDosTooManyFiles);
  const HostOpenHow how = mode == kOpenRead ? HostOpenHow::kRead
                          : mode == kOpenWrite ? HostOpenHow::kWrite
                                               : HostOpenHow::kReadWrite;
  const int fd = OpenEntry(t, how);
  if (fd < 0) return kNoFile;
  return OpenHandle(fd, mode, int64_t(t.info.size));
}

DosHandle DosCreate(std::string_view path) {
  EnsureReady();
  Target t;
  if (!Resolve(path, t)) return kNoFile;
  if (!HandleFree()) return NoHandle(kDosTooManyFiles);
  int fd;
  if (t.found) {
    if (!t.info.isRegular || t.info.readOnly) return NoHandle(kDosAccessDenied);
    // Cut only once the opened file is known to be the one checked.
    fd = OpenEntry(t, HostOpenHow::kReadWrite);
    if (fd < 0) return kNoFile;
    if (!HostFsTruncate(fd, 0)) {
      HostFsClose(fd);
      return NoHandle(kDosAccessDenied);
    }
    ForgetFacts();
  } else {
    if (!DosValidName(t.name)) return NoHandle(kDosPathNotFound);
    // A host entry of this very name that DOS does not see (a link out of the
    // drive) makes the exclusive create fail rather than be followed.
    fd = HostFsOpenAt(t.dirFd, t.name, HostOpenHow::kCreateNew);
    ForgetFolder(t.folder.host);
    if (fd < 0) return NoHandle(FromHostError(kDosAccessDenied));
  }
  return OpenHandle(fd, kOpenReadWrite, 0);
}

std::string DosTempName() {
  // "VK", six base-36 digits of the process id, ".$$$": no two running
  // programs share one.
  uint32_t id = uint32_t(HostProcessId());
  char digits[6];
  for (int i = 5; i >= 0; --i) {
    const uint32_t d = id % 36;
    digits[i] = char(d < 10 ? '0' + d : 'A' + d - 10);
    id /= 36;
  }
  return "VK" + std::string(digits, 6) + ".$$$";
}

DosHandle DosCreateTemp(std::string_view folder, std::string& path) {
  EnsureReady();
  path = std::string(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path.push_back('\\');
  path += DosTempName();
  Target t;
  if (!Resolve(path, t)) return kNoFile;
  if (!HandleFree()) return NoHandle(kDosTooManyFiles);
  // A leftover of an earlier run of this id is removed, never reused: what
  // stands under the name now (a link put there, say) is not this run's file.
  if (t.found && !t.info.isDir) HostFsUnlinkAt(t.dirFd, t.hostName);
  HostFsUnlinkAt(t.dirFd, t.name);
  const int fd = HostFsOpenAt(t.dirFd, t.name, HostOpenHow::kCreateNew);
  ForgetFolder(t.folder.host);
  if (fd < 0) return NoHandle(FromHostError(kDosAccessDenied));
  return OpenHandle(fd, kOpenReadWrite, 0);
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
  return Succeed();
}

int32_t DosRead(DosHandle h, void* buf, uint32_t n) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  if (f->mode == kOpenWrite) return Minus(kDosAccessDenied);
  const long got = HostFsReadAt(f->fd, buf, std::min<uint32_t>(n, 0x7FFFFFFF), f->pos);
  if (got < 0) return Minus(kDosReadFault);
  f->pos += got;
  gError = kDosOk;
  return int32_t(got);
}

int32_t DosWrite(DosHandle h, const void* buf, uint32_t n) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  if (f->mode == kOpenRead) return Minus(kDosAccessDenied);
  f->bufLen = 0;   // the line reader's bytes may be the old ones
  const long put = HostFsWriteAt(f->fd, buf, std::min<uint32_t>(n, 0x7FFFFFFF), f->pos);
  ForgetFacts();
  if (put < 0) return Minus(kDosWriteFault);
  f->pos += put;
  f->size = std::max(f->size, f->pos);
  gError = kDosOk;
  return int32_t(put);
}

int32_t DosSeek(DosHandle h, int32_t offset, uint8_t whence) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  if (whence > kSeekEnd) return Minus(kDosSeekError);
  f->textEnd = false;
  const int64_t base = whence == kSeekSet ? 0 : whence == kSeekCur ? f->pos : f->size;
  const int64_t target = base + offset;
  if (target < 0 || target > 0x7FFFFFFF) return Minus(kDosSeekError);
  f->pos = target;
  gError = kDosOk;
  return int32_t(target);
}

int32_t DosFileSize(DosHandle h) {
  EnsureReady();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Minus(kDosInvalidHandle);
  gError = kDosOk;
  return int32_t(std::min<int64_t>(f->size, 0x7FFFFFFF));
}

bool DosFileExists(std::string_view path) {
  EnsureReady();
  static Target t;   // kept, as DosOpen's: a playlist load asks a line at a time
  if (!Resolve(path, t)) return false;
  if (!t.found || t.info.isDir) return Refuse(kDosFileNotFound);
  return Succeed();
}
