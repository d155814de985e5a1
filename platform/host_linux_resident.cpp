// Linux back end of staying resident: the copy detaches from its terminal
// (fork and setsid, standard streams on /dev/null) and lives on as a daemon.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/host_sys.h"

namespace {

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "velk platform: %s failed: %s\n", what, SysLastErrorText().c_str());
  std::_Exit(1);
}

}  // namespace

bool HostDetach() {
  const pid_t pid = SysFork();
  if (pid < 0) Fatal("fork");
  if (pid > 0) return false;
  if (!SysSetsid()) Fatal("setsid");
  const int null = SysOpenAt(AT_FDCWD, "/dev/null", O_RDWR);
  if (null < 0) Fatal("open /dev/null");
  for (int fd = 0; fd <= 2; ++fd)
    if (!SysDup2(null, fd)) Fatal("dup2");
  if (null > 2 && !SysClose(null)) Fatal("close");
  return true;
}
