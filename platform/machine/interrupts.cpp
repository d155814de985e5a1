// Vectors, the interrupt flag, the table of interrupt sources, the interrupt
// point that walks it and the one wait that sleeps until its next event.
#include "platform/machine/interrupts.h"

#include "platform/machine/clock.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"

namespace {

InterruptHandler gVectors[256];
int gCliDepth = 0;
bool gInInterrupt = false;
bool gPending[256];
bool gAnyPending = false;

constexpr int kMaxSources = 16;
const InterruptSource* gSources[kMaxSources];
int gSourceCount = 0;
// Per source: the last wait found its host descriptor readable.
bool gHostReady[kMaxSources];
// Per source: a device, taken while a started program runs too.
bool gDevice[kMaxSources];
// This program waits for a program it started: only devices are taken.
bool gProgramWait = false;

// Whether source `i` is taken now.
bool Active(int i) { return !gProgramWait || gDevice[i]; }

// Vectors that devices asked for (RequestInterrupt): a source of the core's
// own, the first in the table.
bool RequestsPending(bool) { return gAnyPending; }
void RequestsDeliver() {
  gAnyPending = false;
  for (int v = 0; v < 256; ++v) {
    if (!gPending[v]) continue;
    gPending[v] = false;
    if (gVectors[v]) gVectors[v]();
  }
}
constexpr InterruptSource kRequestSource = {"requested vectors", RequestsPending, RequestsDeliver, nullptr,
                                            nullptr, false};

void EnsureRequestSource() {
  if (gSourceCount > 0) return;
  gDevice[gSourceCount] = true;
  gSources[gSourceCount++] = &kRequestSource;
}

bool Pending(int i) {
  bool ready = gHostReady[i];
  gHostReady[i] = false;
  return gSources[i]->pending(ready);
}

// One walk of the table; `between`: also the sources that run program code
// between operations.
void Walk(bool between) {
  if (gCliDepth > 0 || gInInterrupt || !MachineIsOpen()) return;
  EnsureRequestSource();
  gInInterrupt = true;
  for (int i = 0; i < gSourceCount; ++i)
    if (Active(i) && !gSources[i]->betweenOperations && Pending(i)) gSources[i]->deliver();
  gInInterrupt = false;
  if (!between) return;
  // These may not return (the program end), so they run outside the
  // handler state, as the main flow would run them.
  for (int i = 0; i < gSourceCount; ++i)
    if (Active(i) && gSources[i]->betweenOperations && Pending(i)) gSources[i]->deliver();
}

int SourceFd(int i) { return Active(i) && gSources[i]->hostFd ? gSources[i]->hostFd() : -1; }

constexpr int kMaxExtraFds = 8;

// Sleeps on the host descriptors of the sources (and the `extraCount`
// descriptors `extra`) for at most `us`; marks the sources whose descriptor
// became readable, and in `extraReady` the extra ones that did.
void HostSleepOn(uint64_t us, const int* extra, int extraCount, bool* extraReady) {
  int fds[kMaxSources + kMaxExtraFds];
  int owner[kMaxSources + kMaxExtraFds];
  bool ready[kMaxSources + kMaxExtraFds];
  int n = 0;
  for (int i = 0; i < gSourceCount; ++i) {
    int fd = SourceFd(i);
    if (fd < 0) continue;
    fds[n] = fd;
    owner[n++] = i;
  }
  for (int k = 0; k < extraCount && k < kMaxExtraFds; ++k) {
    extraReady[k] = false;
    if (extra[k] < 0) continue;
    fds[n] = extra[k];
    owner[n++] = -1 - k;
  }
  if (n == 0 && us == kNoDeadline) return;   // nothing could ever end it
  HostWaitEvents(fds, n, us, ready);
  for (int k = 0; k < n; ++k) {
    if (!ready[k]) continue;
    if (owner[k] < 0) extraReady[-1 - owner[k]] = true;
    else gHostReady[owner[k]] = true;
  }
}

// The same with at most one extra descriptor; true when it became readable.
bool HostSleep(uint64_t us, int extraFd) {
  bool ready = false;
  HostSleepOn(us, &extraFd, extraFd >= 0 ? 1 : 0, &ready);
  return ready;
}

bool AnyHostFd() {
  for (int i = 0; i < gSourceCount; ++i)
    if (SourceFd(i) >= 0) return true;
  return false;
}

// A follower of the shared virtual clock (clock.h): takes the tick now
// published, sleeps on the sources, `extra` and its bell until one of them
// wakes it (at most `us` host µs), and takes what came.
void FollowStep(uint64_t us, const int* extra, int extraCount, bool* extraReady) {
  uint32_t serial = ClockFollowBegin();
  InterruptPoint();
  ClockFollowTaken(serial);
  int fds[kMaxExtraFds];
  bool ready[kMaxExtraFds];
  int n = 0;
  for (int k = 0; k < extraCount && n < kMaxExtraFds - 1; ++k) fds[n++] = extra[k];
  fds[n++] = ClockFollowBell();
  HostSleepOn(us, fds, n, ready);
  for (int k = 0; k < extraCount && k < n - 1; ++k) extraReady[k] = ready[k];
  serial = ClockFollowBegin();
  InterruptPoint();
  ClockFollowTaken(serial);
}

// The earliest of `untilUs` and the sources' deadlines, at least a moment
// after `now` (a source that is due but has not taken its work yet must not
// turn the wait round at once).
uint64_t NextEvent(uint64_t untilUs, uint64_t now) {
  uint64_t next = untilUs;
  for (int i = 0; i < gSourceCount; ++i) {
    if (!Active(i) || !gSources[i]->deadline) continue;
    const uint64_t d = gSources[i]->deadline();
    if (d < next) next = d;
  }
  if (next <= now) next = untilUs - now < 1000 ? untilUs : now + 1000;
  return next;
}

}  // namespace

InterruptHandler GetIntVec(uint8_t n) { return gVectors[n]; }
void SetIntVec(uint8_t n, InterruptHandler handler) { gVectors[n] = handler; }

void DisableInterrupts() {
  if (gCliDepth++ == 0) HostGuardEnter(Machine().hostLock);
}

void EnableInterrupts() {
  if (gCliDepth == 0) return;
  if (--gCliDepth == 0) {
    HostGuardLeave(Machine().hostLock);
    InterruptPoint();
  }
}

bool InterruptsEnabled() { return gCliDepth == 0; }

void RequestInterrupt(uint8_t vector) {
  gPending[vector] = true;
  gAnyPending = true;
}

void InterruptSourceAdd(const InterruptSource* source) {
  EnsureRequestSource();
  for (int i = 0; i < gSourceCount; ++i)
    if (gSources[i] == source) return;
  if (gSourceCount < kMaxSources) gSources[gSourceCount++] = source;
}

void InterruptSourceAddDevice(const InterruptSource* source) {
  InterruptSourceAdd(source);
  for (int i = 0; i < gSourceCount; ++i)
    if (gSources[i] == source) gDevice[i] = true;
}

void InterruptPoint() { Walk(true); }
void InterruptPointInOperation() { Walk(false); }

void PlatformWaitUntil(uint64_t untilUs) {
  InterruptPoint();
  const uint64_t now = ClockNowUs();
  if (now >= untilUs) return;
  // Inside a handler or with interrupts off nothing could wake the wait
  // but its own deadline.
  const bool sourcesOn = gCliDepth == 0 && !gInInterrupt;
  const uint64_t next = sourcesOn ? NextEvent(untilUs, now) : untilUs;
  if (ClockFollowing()) {
    // The foreground moves the time; inside a handler this program may not
    // wait for it (it waits for this one), so it runs ahead on its own.
    if (sourcesOn) FollowStep(kNoDeadline, nullptr, 0, nullptr);
    else if (untilUs != kNoDeadline) ClockAdvanceUs(untilUs - now);
    return;
  }
  if (ClockIsVirtual() && untilUs == kNoDeadline) {
    // Only the host can bring what is waited for: the virtual time goes on
    // at the host's pace meanwhile, up to the next deadline of a source.
    if (!sourcesOn || !AnyHostFd()) return;
    const uint64_t before = HostMonotonicUs();
    HostSleep(next == kNoDeadline ? kNoDeadline : next - now, -1);
    const uint64_t slept = HostMonotonicUs() - before;
    ClockAdvanceUs(next == kNoDeadline || slept < next - now ? slept : next - now);
  } else if (ClockIsVirtual()) {
    ClockAdvanceUs(next - now);
  } else if (sourcesOn) {
    HostSleep(next == kNoDeadline ? kNoDeadline : next - now, -1);
  } else if (untilUs != kNoDeadline) {
    HostSleepUs(next - now);
  }
  InterruptPoint();
}

void PlatformWaitHost(int fd) {
  InterruptPoint();
  if (ClockFollowing() && gCliDepth == 0 && !gInInterrupt) {
    bool ready = false;
    FollowStep(kNoDeadline, &fd, 1, &ready);
    return;
  }
  if (gCliDepth > 0 || gInInterrupt) {
    const int one[1] = {fd};
    bool ready[1];
    HostWaitEvents(one, 1, kNoDeadline, ready);
    return;
  }
  // On the real clock the sources' deadlines still come (ticks go on); the
  // virtual clock stands still while the host is waited for.
  uint64_t timeout = kNoDeadline;
  if (!ClockIsVirtual()) {
    const uint64_t now = ClockNowUs();
    const uint64_t next = NextEvent(kNoDeadline, now);
    if (next != kNoDeadline) timeout = next - now;
  }
  HostSleep(timeout, fd);
  InterruptPoint();
}

void PlatformWaitProgram(const int* fds, int count, uint64_t hostTimeoutUs, bool* ready) {
  const bool outer = gProgramWait;
  gProgramWait = true;
  InterruptPoint();
  const uint64_t now = ClockNowUs();
  const bool sourcesOn = gCliDepth == 0 && !gInInterrupt;
  const uint64_t next = sourcesOn ? NextEvent(kNoDeadline, now) : kNoDeadline;
  uint64_t timeout = hostTimeoutUs;
  if (next != kNoDeadline && next - now < timeout) timeout = next - now;
  if (ClockFollowing() && sourcesOn) {
    FollowStep(hostTimeoutUs, fds, count, ready);
  } else if (ClockIsVirtual()) {
    // Without a shared clock to follow, this program's virtual time stands
    // still while the other runs (its length on the host is no part of a
    // reproducible run): only the host's events and the caller's timeout
    // end the sleep.
    HostSleepOn(hostTimeoutUs, fds, count, ready);
  } else {
    HostSleepOn(timeout, fds, count, ready);
  }
  InterruptPoint();
  gProgramWait = outer;
}

bool InterruptsWaitingForProgram() { return gProgramWait; }

void InterruptsReset() {
  for (auto& v : gVectors) v = nullptr;
  for (auto& p : gPending) p = false;
  for (auto& r : gHostReady) r = false;
  gAnyPending = false;
  gProgramWait = false;
  gCliDepth = 0;
  gInInterrupt = false;
}
