// Linux system calls of the host back ends, each wrapped once: sockets and
// epoll, for the back ends that talk to a daemon over the network.
#include <netdb.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/host_sys.h"
#include "platform/host/host_sys_internal.h"

// Looks up TCP addresses and wraps the socket and epoll calls for traffic that never blocks. An
// address goes by its family to SysSocket, then to SysConnect; if that returns 0, wait until the
// socket is writable and ask SysSocketError how it ended. A wrapper adds one to gSysCalls however
// often it retries, and calls SysFailed while errno still holds the cause.
bool SysResolveTcp(const char* host, const char* port, std::vector<SysAddress>& out) {
  ++gSysCalls;
  out.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port must be digits: "80" is taken, "http" fails.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host, port, &hints, &found);
  if (rc != 0) {
    // Most of the resolver's answers leave errno alone: a name it does not
    // know is "not found".
    if (rc != EAI_SYSTEM) errno = ENOENT;
    return SysFailed("getaddrinfo");
  }
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // Keeps the memcpy inside address.addr. Skipping can leave the list empty although the lookup
    // succeeded, hence the check after the loop.
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SysAddress address;
    std::memcpy(&address.addr, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    address.family = a->ai_family;
    out.push_back(address);
  }
  freeaddrinfo(found);
  if (out.empty()) {
    errno = ENOENT;
    return SysFailed("getaddrinfo");
  }
  return true;
}

int SysSocket(int domain, int type) {
  ++gSysCalls;
  const int fd = socket(domain, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) SysFailed("socket");
  return fd;
}

int SysConnect(int fd, const SysAddress& address) {
  ++gSysCalls;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0) return 1;
  // Interrupted, a non-blocking connect goes on by itself.
  if (errno == EINPROGRESS || errno == EINTR) return 0;
  return SysFailed("connect"), -1;
}

// Reading SO_ERROR also clears it, so a second call gives 0: keep the first answer.
int SysSocketError(int fd) {
  ++gSysCalls;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return SysFailed("getsockopt"), -1;
  if (error != 0) {
    errno = error;
    SysFailed("connect");
  }
  return error;
}

long SysSend(int fd, const void* buf, size_t n) {
  ++gSysCalls;
  for (;;) {
    const ssize_t put = send(fd, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    // May be less than n; the caller sends the rest later.
    if (put >= 0) return long(put);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return SysFailed("send"), -1;
  }
}

long SysRecv(int fd, void* buf, size_t n) {
  ++gSysCalls;
  for (;;) {
    const ssize_t got = recv(fd, buf, n, MSG_DONTWAIT);
    if (got >= 0) return long(got);
    // EAGAIN is -1 here, unlike in SysSend, because 0 already means the end of the stream.
    if (errno != EINTR) return SysFailed("recv"), -1;
  }
}

int SysEpollCreate() {
  ++gSysCalls;
  const int fd = epoll_create1(EPOLL_CLOEXEC);
  if (fd < 0) SysFailed("epoll_create1");
  return fd;
}

bool SysEpollControl(int epfd, int op, int fd, uint32_t events) {
  ++gSysCalls;
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  return epoll_ctl(epfd, op, fd, &event) == 0 || SysFailed("epoll_ctl");
}
