// Linux back end of the signals that end a program: the handler only
// records the signal and writes a byte into a pipe, which wakes the waits;
// the program then ends in its own flow (program_end.cpp).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

namespace {

volatile sig_atomic_t gRecorded = 0;
int gPipe[2] = {-1, -1};

void Record(int sig) {
  const int saved = errno;
  if (gRecorded == 0) gRecorded = sig;
  const char b = 1;
  // A full pipe already wakes every wait; the byte may be dropped.
  [[maybe_unused]] ssize_t w = write(gPipe[1], &b, 1);
  errno = saved;
}

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "velk platform: %s failed: %s\n", what, std::strerror(errno));
  std::_Exit(70);
}

}  // namespace

void HostSignalsInstall() {
  if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) Fatal("pipe2");
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = Record;
    sigemptyset(&sa.sa_mask);
    // Interrupted file calls carry on; the waits (poll) end at once anyway.
    sa.sa_flags = SA_RESTART;
    if (sigaction(sig, &sa, nullptr) != 0) Fatal("sigaction");
  }
}

int HostSignalRecorded() { return gRecorded; }

int HostSignalTake() {
  const int sig = gRecorded;
  gRecorded = 0;
  char buf[64];
  while (gPipe[0] >= 0 && read(gPipe[0], buf, sizeof buf) > 0) {
  }
  return sig;
}

int HostSignalFd() { return gPipe[0]; }

void HostSignalHangUp() { Record(SIGHUP); }
