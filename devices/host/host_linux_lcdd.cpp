// Linux back end of the display mirror's connection to LCDd: a non-blocking
// TCP socket inside an epoll set, so that one readable descriptor stands for
// every event of the stream (bytes in, the end, room for more, the connect
// done), all through the wrapped system calls.
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <vector>

#include "devices/host/host_lcdd.h"
#include "platform/host/host_lock.h"
#include "platform/host/host_sys.h"

namespace {

int gSocket = -1;
int gWatch = -1;
bool gWantWrite = false;
std::vector<SysAddress> gAddresses;
std::string gResolved;  // the host and port gAddresses are of
size_t gNext = 0;  // the next address to try
std::string gReason;  // why the last address failed
int gTurn = -1;       // the lock file while this program mirrors a shared machine

void CloseSocket() {
  if (gSocket >= 0) {
    if (gWatch >= 0) SysEpollControl(gWatch, EPOLL_CTL_DEL, gSocket, 0);
    SysClose(gSocket);
  }
  gSocket = -1;
}

uint32_t Events() { return EPOLLIN | EPOLLRDHUP | (gWantWrite ? uint32_t(EPOLLOUT) : 0u); }

// Starts on the next address; 1 connected, 0 under way, -1 none left.
int TryNext(std::string& error) {
  while (gNext < gAddresses.size()) {
    const SysAddress& a = gAddresses[gNext++];
    CloseSocket();
    gSocket = SysSocket(a.family, SOCK_STREAM);
    if (gSocket < 0) {
      error = SysLastErrorText();
      continue;
    }
    gWantWrite = true;  // the connect is done when the socket turns writable
    if (!SysEpollControl(gWatch, EPOLL_CTL_ADD, gSocket, Events())) {
      error = SysLastErrorText();
      CloseSocket();
      return -1;
    }
    const int rc = SysConnect(gSocket, a);
    if (rc >= 0) return rc;
    error = SysLastErrorText();
  }
  CloseSocket();
  return -1;
}

}  // namespace

bool HostLcddConnect(const std::string& host, uint16_t port, std::string& error) {
  HostLcddClose();
  // The name is looked up once: a look-up may wait on a slow name server,
  // and the next tries (every few seconds) must not stall the jukebox.
  const std::string service = host + " " + std::to_string(port);
  if (service != gResolved) {
    gResolved.clear();
    if (!SysResolveTcp(host.c_str(), std::to_string(port).c_str(), gAddresses)) {
      error = "the host " + host + " is not known";
      return false;
    }
    gResolved = service;
  }
  gNext = 0;
  gWatch = SysEpollCreate();
  if (gWatch < 0) {
    error = SysLastErrorText();
    return false;
  }
  // A failure of every address shows in the state, as a later one does.
  gReason.clear();
  TryNext(gReason);
  return true;
}

int HostLcddConnectState(std::string& error) {
  if (gSocket < 0) {
    error = gReason.empty() ? "connect: no address to try" : gReason;
    return -1;
  }
  if (!gWantWrite) return 1;
  pollfd p{gSocket, POLLOUT, 0};
  if (SysPoll(&p, 1, 0) < 0) {
    error = SysLastErrorText();
    return -1;
  }
  if (p.revents == 0) return 0;
  const int failure = SysSocketError(gSocket);
  if (failure == 0) {
    HostLcddWantWrite(false);
    return 1;
  }
  gReason = SysLastErrorText();
  const int next = TryNext(gReason);
  if (next == 1) HostLcddWantWrite(false);
  if (next < 0) error = gReason;
  return next;
}

int HostLcddWaitFd() { return gSocket >= 0 ? gWatch : -1; }

bool HostLcddEventNow() {
  if (gWatch < 0 || gSocket < 0) return false;
  pollfd p{gWatch, POLLIN, 0};
  return SysPoll(&p, 1, 0) > 0 && p.revents != 0;
}

void HostLcddWantWrite(bool want) {
  if (gSocket < 0 || want == gWantWrite) return;
  gWantWrite = want;
  SysEpollControl(gWatch, EPOLL_CTL_MOD, gSocket, Events());
}

long HostLcddRead(char* buf, size_t n, std::string& error) {
  if (gSocket < 0) {
    error = "not connected";
    return -1;
  }
  const long got = SysRecv(gSocket, buf, n);
  if (got > 0) return got;
  if (got == 0) {
    error = "it closed the connection";
    return -1;
  }
  if (SysLastErrno() == EAGAIN || SysLastErrno() == EWOULDBLOCK) return 0;
  error = SysLastErrorText();
  return -1;
}

long HostLcddSend(const char* data, size_t n, std::string& error) {
  if (gSocket < 0) {
    error = "not connected";
    return -1;
  }
  const long put = SysSend(gSocket, data, n);
  if (put < 0) error = SysLastErrorText();
  return put;
}

void HostLcddClose() {
  CloseSocket();
  if (gWatch >= 0) SysClose(gWatch);
  gWatch = -1;
  gWantWrite = false;
  gNext = 0;
}

bool HostLcddTakeTurn(const std::string& path, std::string& refused) {
  refused.clear();
  if (gTurn >= 0) return true;
  int fd = -1;
  std::string why;
  switch (HostCompanionFileOpen(path, fd, why)) {
    case HostCompanion::kOpened:
      break;
    case HostCompanion::kRefused:
      refused = "the LCDd mirror's lock file " + path + " is refused: " + why;
      return false;
    case HostCompanion::kFailed:
      return true;
  }
  if (!SysFlock(fd, LOCK_EX | LOCK_NB)) {
    SysClose(fd);
    return false;
  }
  gTurn = fd;
  return true;
}

void HostLcddReleaseTurn() {
  if (gTurn >= 0) SysClose(gTurn);
  gTurn = -1;
}
