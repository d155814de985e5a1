// Linux back end of the press box: a FIFO (mkfifo), read non-blocking by the
// program with the receiver (opened read-write, so it never sees an end of
// file between writers), written by velkpress. A pipe is opened only without
// following a link and checked on the opened descriptor: a named pipe, the
// one looked at by name, this user's alone (HostOpenFileIsOwnOnly, the check
// of the user's machine folder).
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "devices/host/host_press.h"
#include "platform/host/host.h"
#include "platform/host/host_sys.h"

namespace {

// The pipe this program made, removed when it closes it.
struct MadeBox {
  int fd = -1;
  int pid = 0;  // the process that removes it
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;
};
MadeBox gMade;

// The only fork is the resident copy's (its parent ends at once): the copy
// carries the pipe on, so it is the one to remove it.
void ForkParent() { gMade.pid = 0; }
void ForkChild() { gMade.pid = HostProcessId(); }
bool gForkHooked = false;

// Why the opened `fd` is not the press box `looked` at by name, "" when it is.
std::string Refusal(int fd, const struct stat& looked) {
  struct stat st;
  if (!SysFstat(fd, st)) return SysLastErrorText();
  if (!S_ISFIFO(st.st_mode) || st.st_dev != looked.st_dev || st.st_ino != looked.st_ino)
    return "it was replaced while it was opened";
  std::string why;
  return HostOpenFileIsOwnOnly(fd, why) ? "" : why;
}

}  // namespace

int HostPressBoxOpen(const std::string& path, std::string& error) {
  const std::string box = "the press box " + path;
  const bool made = SysMkfifoAt(AT_FDCWD, path.c_str(), 0600);
  if (!made && SysLastErrno() != EEXIST) {
    error = box + " cannot be made: " + SysLastErrorText();
    return -1;
  }
  // What is there is looked at before it is opened: a device or a link in
  // the pipe's place is never opened at all.
  struct stat looked;
  if (!SysFstatAt(AT_FDCWD, path.c_str(), looked, AT_SYMLINK_NOFOLLOW)) {
    error = box + " cannot be used: " + SysLastErrorText();
    return -1;
  }
  if (!S_ISFIFO(looked.st_mode)) {
    error = box + " is refused: " + (S_ISLNK(looked.st_mode) ? "it is a symbolic link" : "it is not a named pipe");
    return -1;
  }
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    error = box + " cannot be opened: " + SysLastErrorText();
    return -1;
  }
  const std::string why = Refusal(fd, looked);
  if (!why.empty()) {
    error = box + " is refused: " + why;
    SysClose(fd);
    return -1;
  }
  if (made) {
    if (!gForkHooked) {
      const int rc = pthread_atfork(nullptr, ForkParent, ForkChild);
      if (rc != 0) {
        error = box + ": pthread_atfork: " + std::strerror(rc);
        SysClose(fd);
        SysUnlinkAt(AT_FDCWD, path.c_str(), 0);
        return -1;
      }
      gForkHooked = true;
    }
    gMade = MadeBox{fd, HostProcessId(), looked.st_dev, looked.st_ino, path};
  }
  return fd;
}

void HostPressBoxClose(int handle) {
  if (handle < 0) return;
  if (handle == gMade.fd) {
    struct stat st;
    // Only the pipe it made: one put in its place by name stays.
    if (gMade.pid == HostProcessId() && SysFstatAt(AT_FDCWD, gMade.path.c_str(), st, AT_SYMLINK_NOFOLLOW) &&
        S_ISFIFO(st.st_mode) && st.st_dev == gMade.dev && st.st_ino == gMade.ino)
      SysUnlinkAt(AT_FDCWD, gMade.path.c_str(), 0);
    gMade = MadeBox{};
  }
  SysClose(handle);
}

long HostPressBoxRead(int handle, char* buf, size_t n) {
  const long got = SysReadSome(handle, buf, n);
  if (got >= 0) return got;
  return SysLastErrno() == EAGAIN || SysLastErrno() == EWOULDBLOCK ? 0 : -1;
}

bool HostPressBoxSend(const std::string& path, const std::string& text, std::string& error) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    const int e = SysLastErrno();
    error = e == ENXIO || e == ENOENT ? "no jukebox with an emulated receiver runs on this machine (" + path + ")"
            : e == ELOOP              ? "the press box " + path + " is refused: it is a symbolic link"
                                      : path + ": " + std::strerror(e);
    return false;
  }
  // Presses go only into this user's own pipe, never into one another
  // user planted to read them.
  struct stat st;
  std::string why;
  if (!SysFstat(fd, st)) why = SysLastErrorText();
  else if (!S_ISFIFO(st.st_mode)) why = "it is not a named pipe";
  else HostOpenFileIsOwnOnly(fd, why);
  if (!why.empty()) {
    SysClose(fd);
    error = "the press box " + path + " is refused: " + why;
    return false;
  }
  const long n = SysWrite(fd, text.data(), text.size());
  const int saved = SysLastErrno();
  SysClose(fd);
  if (n != long(text.size())) {
    error = path + ": " + (n < 0 ? std::strerror(saved) : "the press did not fit");
    return false;
  }
  return true;
}
