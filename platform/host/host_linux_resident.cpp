// Linux back end of staying resident: the copy detaches from its terminal
// (fork and setsid, standard streams on /dev/null) and lives on as a daemon;
// the parent waits on a pipe until the copy says it runs.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/host/host_sys.h"

namespace {

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "velk platform: %s failed: %s\n", what, SysLastErrorText().c_str());
  std::_Exit(1);
}

// The child's end of the pipe that tells the parent it is ready.
int gReadyFd = -1;

}  // namespace

bool HostDetach() {
  int ready[2];
  if (!SysPipe(ready, O_CLOEXEC)) Fatal("pipe");
  const pid_t pid = SysFork();
  if (pid < 0) Fatal("fork");
  if (pid > 0) {
    // Until the child closes its end (or ends): nothing is ever written.
    SysClose(ready[1]);
    char b;
    SysReadSome(ready[0], &b, 1);
    SysClose(ready[0]);
    return false;
  }
  SysClose(ready[0]);
  gReadyFd = ready[1];
  if (!SysSetsid()) Fatal("setsid");
  const int null = SysOpenAt(AT_FDCWD, "/dev/null", O_RDWR);
  if (null < 0) Fatal("open /dev/null");
  for (int fd = 0; fd <= 2; ++fd)
    if (!SysDup2(null, fd)) Fatal("dup2");
  if (null > 2 && !SysClose(null)) Fatal("close");
  return true;
}

void HostDetachDone() {
  if (gReadyFd < 0) return;
  SysClose(gReadyFd);
  gReadyFd = -1;
}
