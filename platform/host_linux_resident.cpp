// Linux back end of staying resident: fork and setsid, standard streams on
// /dev/null, and SIGTERM as the way to end the resident copy.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/resident.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnStop(int) { gStop = 1; }

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "velk platform: %s failed: %s\n", what, std::strerror(errno));
  std::_Exit(1);
}

}  // namespace

bool HostDetach() {
  const pid_t pid = fork();
  if (pid < 0) Fatal("fork");
  if (pid > 0) return false;
  if (setsid() < 0) Fatal("setsid");
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) Fatal("open /dev/null");
  for (int fd = 0; fd <= 2; ++fd)
    if (dup2(null, fd) < 0) Fatal("dup2");
  if (null > 2 && close(null) != 0) Fatal("close");
  return true;
}

void HostStopOnTerm() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    if (sigaction(sig, &sa, nullptr) != 0) Fatal("sigaction");
  }
}

bool HostStopRequested() { return gStop != 0; }
