// The one wait: the sleep on the interrupt sources' host descriptors until
// their next deadline, on the host clock, the virtual clock, or as a
// follower of a shared virtual clock.
#include "platform/machine/wait.h"

#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"

namespace {

constexpr uint64_t kFollowRetryUs = 100000;

// The same with at most one extra descriptor; true when it became readable.
bool HostSleep(uint64_t us, int extraFd) {
  bool ready = false;
  InterruptSourcesSleep(us, &extraFd, extraFd >= 0 ? 1 : 0, &ready);
  return ready;
}

// A follower of the shared virtual clock (clock.h): takes the tick now
// published, sleeps on the sources, `extra` and its bell until one of them
// wakes it (at most `us` host µs), and takes what came.
void FollowStep(uint64_t us, const int* extra, int extraCount, bool* extraReady) {
  uint32_t serial = ClockFollowBegin();
  InterruptPoint();
  ClockFollowTaken(serial);
  int fds[kInterruptSleepExtraFds];
  bool ready[kInterruptSleepExtraFds];
  int n = 0;
  for (int k = 0; k < extraCount && n < kInterruptSleepExtraFds - 1; ++k) fds[n++] = extra[k];
  fds[n++] = ClockFollowBell();
  // Dropped from the followers (it did not answer in time) with no slot to
  // come back to yet: nobody rings its bell, so it looks again soon.
  if (!ClockFollowHasSlot() && us > kFollowRetryUs) us = kFollowRetryUs;
  InterruptSourcesSleep(us, fds, n, ready);
  for (int k = 0; k < extraCount && k < n - 1; ++k) extraReady[k] = ready[k];
  serial = ClockFollowBegin();
  InterruptPoint();
  ClockFollowTaken(serial);
}

}  // namespace

void Delay(uint32_t ms) {
  const uint64_t end = ClockNowUs() + uint64_t(ms) * 1000;
  InterruptPoint();
  while (ClockNowUs() < end) PlatformWaitUntil(end);
}

void PlatformWaitUntil(uint64_t untilUs) {
  InterruptPoint();
  const uint64_t now = ClockNowUs();
  if (now >= untilUs) return;
  // Inside a handler or with interrupts off nothing could wake the wait
  // but its own deadline.
  const bool sourcesOn = InterruptSourcesOn();
  const uint64_t next = sourcesOn ? InterruptSourcesNextEvent(untilUs, now) : untilUs;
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
    if (!sourcesOn || !InterruptSourcesAnyHostFd()) return;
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
  if (ClockFollowing() && InterruptSourcesOn()) {
    bool ready = false;
    FollowStep(kNoDeadline, &fd, 1, &ready);
    return;
  }
  if (!InterruptSourcesOn()) {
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
    const uint64_t next = InterruptSourcesNextEvent(kNoDeadline, now);
    if (next != kNoDeadline) timeout = next - now;
  }
  HostSleep(timeout, fd);
  InterruptPoint();
}

void PlatformWaitProgram(const int* fds, int count, uint64_t hostTimeoutUs, bool* ready) {
  const bool outer = InterruptsWaitingForProgram();
  InterruptsSetWaitingForProgram(true);
  InterruptPoint();
  const uint64_t now = ClockNowUs();
  const bool sourcesOn = InterruptSourcesOn();
  const uint64_t next = sourcesOn ? InterruptSourcesNextEvent(kNoDeadline, now) : kNoDeadline;
  uint64_t timeout = hostTimeoutUs;
  if (next != kNoDeadline && next - now < timeout) timeout = next - now;
  if (ClockFollowing() && sourcesOn) {
    FollowStep(hostTimeoutUs, fds, count, ready);
  } else if (ClockIsVirtual()) {
    // Without a shared clock to follow, this program's virtual time stands
    // still while the other runs (its length on the host is no part of a
    // reproducible run): only the host's events and the caller's timeout
    // end the sleep.
    InterruptSourcesSleep(hostTimeoutUs, fds, count, ready);
  } else {
    InterruptSourcesSleep(timeout, fds, count, ready);
  }
  InterruptPoint();
  InterruptsSetWaitingForProgram(outer);
}
