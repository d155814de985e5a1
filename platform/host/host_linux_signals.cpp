// Linux back end of the signals that end a program: the handler only
// records the signal and writes a byte into a pipe, which wakes the waits;
// the program then ends in its own flow (program_end.cpp). The terminal's
// events (SIGCONT, SIGWINCH) are recorded the same way on a pipe of their
// own, for the screen view; the stop key gives the terminal back first.
// A bus error in the shared machine file's mapping (the file cut short
// under the program) ends it with a line naming the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_clock.h"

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
  // Started by a program of the jukebox (velk, velkcmd): this one ends with
  // it, also when it is killed outright and cannot end it itself; the kernel
  // then sends SIGHUP, which ends this program through its own shut-down
  // (and a program it runs with it). A resident copy is a fork, which the
  // kernel clears of this.
  const char* parent = getenv("VELK_PARENT");
  if (parent != nullptr && std::to_string(getppid()) == parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0) Fatal("prctl");
    // Gone before the line above: as if the signal had come.
    if (std::to_string(getppid()) != parent) Record(SIGHUP);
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

// ---- Terminal events ----------------------------------------------------------------

namespace {

volatile sig_atomic_t gTermEvents = 0;
int gTermPipe[2] = {-1, -1};
const char* volatile gStopLeave = nullptr;
struct sigaction gStopAction;

void RecordTermEvent(int sig) {
  const int saved = errno;
  gTermEvents = gTermEvents | (sig == SIGCONT ? kHostTermContinued : kHostTermResized);
  const char b = 1;
  [[maybe_unused]] ssize_t w = write(gTermPipe[1], &b, 1);
  errno = saved;
}

// Ctrl-Z: the shell gets its terminal back as it was before the process
// stops; SIGCONT then has the screen view take it again. Only calls that
// are safe in a signal handler.
void StopKey(int) {
  const int saved = errno;
  HostTerminalRestore();
  if (const char* leave = gStopLeave) [[maybe_unused]] ssize_t w = write(1, leave, std::strlen(leave));
  struct sigaction stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Going on again. In a process group without a shell to continue it the
  // system drops the stop and no SIGCONT comes: the terminal is taken again
  // either way.
  sigaction(SIGTSTP, &gStopAction, nullptr);
  RecordTermEvent(SIGCONT);
  errno = saved;
}

}  // namespace

void HostTerminalEventsInstall() {
  if (gTermPipe[0] >= 0) return;
  if (pipe2(gTermPipe, O_CLOEXEC | O_NONBLOCK) != 0) Fatal("pipe2");
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = RecordTermEvent;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGCONT, SIGWINCH})
    if (sigaction(sig, &sa, nullptr) != 0) Fatal("sigaction");
  std::memset(&gStopAction, 0, sizeof gStopAction);
  gStopAction.sa_handler = StopKey;
  sigemptyset(&gStopAction.sa_mask);
  gStopAction.sa_flags = SA_RESTART;
  // A stop key ignored by whoever started this process stays ignored.
  struct sigaction old;
  if (sigaction(SIGTSTP, nullptr, &old) != 0) Fatal("sigaction");
  if (old.sa_handler != SIG_IGN && sigaction(SIGTSTP, &gStopAction, nullptr) != 0) Fatal("sigaction");
}

void HostTerminalStopLeave(const char* leave) { gStopLeave = leave; }

int HostTerminalEventsRecorded() { return gTermEvents; }

int HostTerminalEventsTake() {
  const int events = gTermEvents;
  gTermEvents = 0;
  char buf[64];
  while (gTermPipe[0] >= 0 && read(gTermPipe[0], buf, sizeof buf) > 0) {
  }
  return events;
}

int HostTerminalEventsFd() { return gTermPipe[0]; }

// ---- The machine file's mapping ---------------------------------------------------------

namespace {

// The mapping watched, and the line that ends the program when a bus error
// hits it, made beforehand: a signal handler may only write it.
const char* volatile gWatchBase = nullptr;
volatile size_t gWatchSize = 0;
char gWatchLine[600];
size_t gWatchLineLength = 0;
bool gBusInstalled = false;

void BusError(int sig, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  const char* base = gWatchBase;
  if (base != nullptr && at >= base && at < base + gWatchSize) {
    // The terminal as the stop key gives it back, so that the line is seen.
    HostTerminalRestore();
    if (const char* leave = gStopLeave) [[maybe_unused]] ssize_t l = write(1, leave, std::strlen(leave));
    [[maybe_unused]] ssize_t w = write(2, gWatchLine, gWatchLineLength);
    _exit(70);
  }
  // Any other bus error is the fault it is: the default action.
  signal(sig, SIG_DFL);
}

}  // namespace

void HostWatchMapping(const void* base, size_t size, const std::string& path) {
  gWatchBase = nullptr;
  if (base == nullptr) return;
  const std::string line = "velk platform: the machine file " + path +
                           " was cut short while this program had it open (something other than the programs of "
                           "this machine changed it); ending\n";
  gWatchLineLength = line.size() < sizeof gWatchLine ? line.size() : sizeof gWatchLine - 1;
  std::memcpy(gWatchLine, line.data(), gWatchLineLength);
  if (gWatchLineLength > 0) gWatchLine[gWatchLineLength - 1] = '\n';
  if (!gBusInstalled) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = BusError;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    if (sigaction(SIGBUS, &sa, nullptr) != 0) Fatal("sigaction");
    gBusInstalled = true;
  }
  gWatchSize = size;
  gWatchBase = static_cast<const char*>(base);
}
