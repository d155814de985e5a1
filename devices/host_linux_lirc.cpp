// Linux back end of the lirc source: a Unix stream socket to lircd.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devices/host_lirc.h"

int HostLircConnect(const std::string& path, std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path that just fills sun_path is refused too, since the copy below includes the terminating
  // zero: with Linux's 108 bytes the longest path is 107 characters.
  if (path.size() >= sizeof addr.sun_path) {
    error = path + ": the socket path is too long";
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // The message is built before close, which may overwrite errno.
    error = path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

void HostLircClose(int handle) {
  if (handle >= 0) close(handle);
}

long HostLircRead(int handle, char* buf, size_t n) {
  for (;;) {
    const ssize_t got = read(handle, buf, n);
    if (got > 0) return long(got);
    // read gives 0 at the end of the stream, but 0 from this function means nothing is waiting, so
    // the end becomes -1.
    if (got == 0) return -1;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}
