// Linux back end of the press box: a FIFO (mkfifo), read non-blocking by the
// program with the receiver (opened read-write, so it never sees an end of
// file between writers), written by velkpress.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "devices/host/host_press.h"
#include "platform/host/host_sys.h"

int HostPressBoxOpen(const std::string& path, std::string& error) {
  if (!SysMkfifoAt(AT_FDCWD, path.c_str(), 0600) && SysLastErrno() != EEXIST) {
    error = path + ": " + std::strerror(SysLastErrno());
    return -1;
  }
  struct stat st;
  if (!SysFstatAt(AT_FDCWD, path.c_str(), st, 0) || !S_ISFIFO(st.st_mode)) {
    error = path + " is not a press box (a named pipe)";
    return -1;
  }
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 0) error = path + ": " + std::strerror(SysLastErrno());
  return fd;
}

void HostPressBoxClose(int handle) {
  if (handle >= 0) SysClose(handle);
}

long HostPressBoxRead(int handle, char* buf, size_t n) {
  const long got = SysReadSome(handle, buf, n);
  if (got >= 0) return got;
  return SysLastErrno() == EAGAIN || SysLastErrno() == EWOULDBLOCK ? 0 : -1;
}

bool HostPressBoxSend(const std::string& path, const std::string& text, std::string& error) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) {
    const int e = SysLastErrno();
    error = e == ENXIO || e == ENOENT ? "no jukebox with an emulated receiver runs on this machine (" + path + ")"
                                      : path + ": " + std::strerror(e);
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
