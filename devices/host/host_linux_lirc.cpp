// Linux back end of the lirc source: a Unix stream socket to lircd.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "devices/host/host_lirc.h"
#include "platform/host/host_sys.h"

int HostLircConnect(const std::string& path, std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    error = path + ": the socket path is too long";
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  SysAddress address;
  std::memcpy(&address.addr, &addr, sizeof addr);
  address.length = sizeof addr;
  address.family = AF_UNIX;
  const int fd = SysSocket(AF_UNIX, SOCK_STREAM);
  if (fd < 0) {
    error = SysLastErrorText();
    return -1;
  }
  // A local socket connects at once or not at all.
  if (SysConnect(fd, address) < 0) {
    error = path + ": " + std::strerror(SysLastErrno());
    SysClose(fd);
    return -1;
  }
  return fd;
}

void HostLircClose(int handle) {
  if (handle >= 0) SysClose(handle);
}

long HostLircRead(int handle, char* buf, size_t n) {
  const long got = SysReadSome(handle, buf, n);
  if (got > 0) return got;
  if (got == 0) return -1;  // lircd closed the socket
  return SysLastErrno() == EAGAIN || SysLastErrno() == EWOULDBLOCK ? 0 : -1;
}
