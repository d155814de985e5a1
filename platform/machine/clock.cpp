// Waits, counting loops and the time of day, on the virtual or the host
// clock; the timer as an interrupt source (tick counter and vector 1Ch); the
// virtual clock of a shared machine, moved by the program in the foreground
// and followed tick by tick by the others.
#include "platform/machine/clock.h"

#include <atomic>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"

namespace {

constexpr uint64_t kDayUs = 86400ull * 1000000;
constexpr uint64_t kTicksPerDay = 0x1800B0;   // as the BIOS counts them

bool gVirtual = true;
uint64_t gVirtualUs = 12ull * 3600 * 1000000;
uint64_t gHostStartMono = 0;
uint64_t gHostStartDayUs = 0;
uint64_t gLoopNsRemainder = 0;
uint32_t gLoopNs = 1000;

uint32_t gLastTick = 0;
bool gTickKnown = false;

// ---- The virtual clock of a shared machine ----------------------------------------
// The time lives in the machine block. The program in the foreground moves
// it; before it passes a tick boundary it rings the bell of every follower
// (a resident program, a program waiting for one it started) and sleeps
// until each has taken that tick, so that every program of the machine runs
// its timer ticks at the same times, in the same order, run after run.

ClockStepArea* gArea = nullptr;    // the shared clock, on a shared virtual machine
bool gFollowing = false;
int gBellFd = -1;
int gSlot = -1;
bool gFollowExitHooked = false;
// A follower's own time inside a handler or with interrupts off, where it
// may not wait for the foreground (which waits for it): its waits and loops
// there run ahead of the machine's time, and its clock never goes back.
uint64_t gFollowFloorUs = 0;
// The foreground rang this follower's bell: its turn to take the tick.
bool gTurn = false;
// The last tick boundary the foreground published (µs).
uint64_t gPublishedUs = 0;
// A follower that has not taken a tick in this long (host time) is looked
// at: one whose process is gone, stopped, or another process on its number
// is dropped; one that takes longer than kFollowerAnswerMostUs is dropped
// too. A dropped follower that runs again comes back (ClockFollowBegin).
constexpr uint64_t kFollowerLookUs = 100000;
constexpr uint64_t kFollowerAnswerMostUs = 3000000;
// The machine's time is never this late (over 10000 days): a value beyond
// is garbage in the file, and the time starts over at its time of day.
constexpr uint64_t kSharedUsMost = 10000ull * 86400 * 1000000;

template <typename T>
std::atomic_ref<T> At(T& v) {
  return std::atomic_ref<T>(v);
}

std::string BellPath(int pid) { return MachineSettings().machineFile + ".clock" + std::to_string(pid); }

uint64_t SharedNow() {
  uint64_t now = At(gArea->nowUs).load(std::memory_order_acquire);
  if (now > kSharedUsMost) {
    const uint64_t fixed = now % kDayUs;
    At(gArea->nowUs).compare_exchange_strong(now, fixed);
    return At(gArea->nowUs).load(std::memory_order_acquire);
  }
  return now;
}

// The machine's time moves only forward, also when two programs move it.
void SharedMoveTo(uint64_t us) {
  uint64_t now = At(gArea->nowUs).load();
  while (now < us && !At(gArea->nowUs).compare_exchange_weak(now, us, std::memory_order_release)) {
  }
}

// Whether a follower that took tick `taken` has taken tick `serial` (or a
// later one: a second program that moves the time publishes ticks too).
bool TakenSince(uint32_t taken, uint32_t serial) { return int32_t(taken - serial) >= 0; }

// A follower leaves the slots; its bell goes with it only when nobody
// listens there any more (a stopped follower keeps it, and its ring wakes
// it to come back when it runs again).
void DropSlot(int i, int32_t pid, bool bellToo) {
  int32_t expected = pid;
  if (At(gArea->slot[i].pid).compare_exchange_strong(expected, 0)) {
    if (bellToo) HostBellClose(-1, BellPath(pid));
    At(gArea->taken).fetch_add(1);
    HostFutexWake(&gArea->taken);
  }
}

enum class FollowerIs { kAnswering, kGone, kNotAnswering };

// A follower that has not taken its tick for `waitedUs`.
FollowerIs LookAtFollower(int i, int32_t pid, uint64_t waitedUs) {
  if (waitedUs < kFollowerLookUs) return FollowerIs::kAnswering;
  uint64_t start = 0;
  const HostProcessState state = HostProcessLook(pid, start);
  if (state == HostProcessState::kGone) return FollowerIs::kGone;
  const uint64_t recorded = At(gArea->slot[i].start).load();
  if (start != 0 && recorded != 0 && start != recorded) return FollowerIs::kNotAnswering;
  if (state == HostProcessState::kStopped || waitedUs >= kFollowerAnswerMostUs) return FollowerIs::kNotAnswering;
  return FollowerIs::kAnswering;
}

bool AnyFollower(int32_t self) {
  for (int i = 0; i < kClockStepSlots; ++i) {
    const int32_t pid = At(gArea->slot[i].pid).load();
    if (pid != 0 && pid != self) return true;
  }
  return false;
}

// The foreground reaches a tick boundary: the followers take it first, one
// after the other in the order of their slots (the order they came in), so
// that what one follower does at a tick is whole before the next looks.
void PublishTick() {
  const int32_t self = HostProcessId();
  const uint32_t serial = At(gArea->tick).fetch_add(1) + 1;
  for (int i = 0; i < kClockStepSlots; ++i) {
    const int32_t pid = At(gArea->slot[i].pid).load();
    if (pid == 0 || pid == self) continue;
    // Nobody listens at its bell: the follower is gone (or its slot is
    // garbage), and nothing could wake it to take the tick.
    if (!HostBellRing(BellPath(pid))) {
      DropSlot(i, pid, true);
      continue;
    }
    const uint64_t since = HostMonotonicUs();
    for (;;) {
      const uint32_t seen = At(gArea->taken).load();
      if (At(gArea->slot[i].pid).load() != pid || TakenSince(At(gArea->slot[i].tickTaken).load(), serial)) break;
      // A signal that ends this program is not held up by a follower.
      if (HostSignalRecorded() != 0) return;
      HostFutexWait(&gArea->taken, seen, kFollowerLookUs);
      const FollowerIs is = LookAtFollower(i, pid, HostMonotonicUs() - since);
      if (is != FollowerIs::kAnswering) {
        DropSlot(i, pid, is == FollowerIs::kGone);
        break;
      }
    }
  }
}

// The first tick boundary after `us`.
uint64_t NextBoundary(uint64_t us);

// The foreground moves the machine's time to `target`, tick boundary by tick
// boundary while followers are there. With interrupts off (the machine's
// guard held, which a follower's handler may need) the boundaries are
// published at the next move outside.
void MoveShared(uint64_t target) {
  uint64_t now = SharedNow();
  if (target <= now) return;
  const int32_t self = HostProcessId();
  if (InterruptsEnabled() && AnyFollower(self)) {
    if (gPublishedUs > now || gPublishedUs == 0) gPublishedUs = now;
    for (uint64_t b = NextBoundary(gPublishedUs); b <= target; b = NextBoundary(b)) {
      if (b > now) {
        SharedMoveTo(b);
        now = b;
      }
      gPublishedUs = b;
      PublishTick();
    }
  }
  SharedMoveTo(target);
  if (!AnyFollower(self)) gPublishedUs = target;
}

void VirtualMove(uint64_t us) {
  if (gArea == nullptr) {
    gVirtualUs += us;
  } else if (gFollowing) {
    gFollowFloorUs = ClockNowUs() + us;
  } else {
    MoveShared(SharedNow() + us);
  }
}

void FollowStopAtExit() { ClockFollowStop(); }

// A follower takes a free slot from the tick now published on; false when
// all are taken.
bool TakeSlot() {
  const int32_t self = HostProcessId();
  for (int i = 0; i < kClockStepSlots; ++i) {
    int32_t expected = 0;
    if (!At(gArea->slot[i].pid).compare_exchange_strong(expected, self)) continue;
    At(gArea->slot[i].start).store(HostProcessStartTime());
    At(gArea->slot[i].tickTaken).store(At(gArea->tick).load());
    gSlot = i;
    return true;
  }
  gSlot = -1;
  return false;
}

// Whether this follower still has its slot (the foreground drops one that
// did not answer in time: stopped, or too slow).
bool HoldsSlot() { return gSlot >= 0 && At(gArea->slot[gSlot].pid).load() == HostProcessId(); }

// A follower that was dropped comes back, with its bell made again in case
// it was taken for gone and removed; with no slot free it runs on its own
// time meanwhile and tries again at its next step.
void Rejoin() {
  const int32_t self = HostProcessId();
  std::string error;
  const int bell = HostBellOpen(BellPath(self), error);
  if (bell >= 0) {
    if (gBellFd >= 0) HostBellClose(gBellFd, "");
    gBellFd = bell;
  }
  TakeSlot();
}

// The ticks of the BIOS timer since midnight for a time of day in µs.
uint32_t TicksOfUs(uint64_t us) { return uint32_t((us % kDayUs) * kTicksPerDay / kDayUs); }

bool TimerPending(bool) {
  // A follower runs its ticks only in its turn, when the foreground rang it:
  // woken by the host at another moment, it would run a tick while an
  // earlier follower is still in the middle of its own.
  if (gFollowing && !gTurn) return false;
  return !gTickKnown || TicksOfUs(ClockNowUs()) != gLastTick;
}

void TimerDeliver() {
  // One run of vector 1Ch for every tick since the last point (a burst
  // after a long stretch without points is cut short, as a PC that had
  // interrupts off would lose ticks too).
  uint32_t now = TicksOfUs(ClockNowUs());
  PokeD(kBiosSeg, kBdaTicks, now);
  if (!gTickKnown) {
    gLastTick = now;
    gTickKnown = true;
  }
  uint32_t due = now >= gLastTick ? now - gLastTick : now + 1;  // midnight wrap
  if (due > 64) due = 64;
  gLastTick = now;
  for (uint32_t i = 0; i < due; ++i)
    if (InterruptHandler h = GetIntVec(0x1C)) h();
}

// The start of the next tick; the tick counter alone needs no wake-up (it is
// brought up to date at every interrupt point), so only a handler on 1Ch
// makes ticks events.
uint64_t TimerDeadline() {
  if (!GetIntVec(0x1C)) return kNoDeadline;
  return NextBoundary(ClockNowUs());
}

uint64_t NextBoundary(uint64_t us) {
  const uint64_t dayStart = us - us % kDayUs;
  const uint64_t next = uint64_t(TicksOfUs(us)) + 1;
  return dayStart + (next * kDayUs + kTicksPerDay - 1) / kTicksPerDay;
}

// The start of the tick `us` lies in (the boundary NextBoundary gives for
// the tick before it).
uint64_t TickStart(uint64_t us) {
  const uint64_t dayStart = us - us % kDayUs;
  const uint64_t tick = uint64_t(TicksOfUs(us));
  return dayStart + (tick * kDayUs + kTicksPerDay - 1) / kTicksPerDay;
}

constexpr InterruptSource kTimerSource = {"timer", TimerPending, TimerDeliver, TimerDeadline, nullptr, false};

}  // namespace

bool ClockIsVirtual() { return gVirtual; }

void ClockStart() {
  const MachineSettingsRecord& s = MachineSettings();
  gVirtual = s.virtualClock;
  gLoopNs = s.loopNs;
  gLoopNsRemainder = 0;
  gVirtualUs = uint64_t(s.startTimeSec) * 1000000;
  gHostStartMono = HostMonotonicUs();
  gHostStartDayUs = uint64_t(HostTimeOfDayCs()) * 10000;
  gTickKnown = false;
  gArea = nullptr;
  gFollowing = false;
  gFollowFloorUs = 0;
  gPublishedUs = 0;
  if (gVirtual && !s.machineFile.empty()) {
    // The first program of the machine sets its time; the others take it.
    gArea = &Machine().clockStep;
    uint32_t unset = 0;
    if (At(gArea->laidOut).compare_exchange_strong(unset, 1)) At(gArea->nowUs).store(gVirtualUs);
  }
  InterruptSourceAddDevice(&kTimerSource);
}

void ClockStartLooking() {
  gVirtual = false;
  gLoopNsRemainder = 0;
  gHostStartMono = HostMonotonicUs();
  gHostStartDayUs = uint64_t(HostTimeOfDayCs()) * 10000;
  gTickKnown = false;
  gArea = nullptr;
  gFollowing = false;
}

uint64_t ClockNowUs() {
  if (gVirtual) {
    if (gArea == nullptr) return gVirtualUs;
    const uint64_t shared = SharedNow();
    if (!gFollowing) return shared;
    // A follower sees the time tick by tick: the start of the tick the
    // machine is in, whenever the host happens to wake it (output of the
    // program it waits for, a device), so that what it does depends on the
    // machine's time alone.
    const uint64_t tick = TickStart(shared);
    return gFollowFloorUs > tick ? gFollowFloorUs : tick;
  }
  return gHostStartDayUs + (HostMonotonicUs() - gHostStartMono);
}

void ClockAdvanceUs(uint64_t us) {
  if (gVirtual) VirtualMove(us);
}

void ClockFollowStart() {
  if (gArea == nullptr || gFollowing) return;
  const int32_t self = HostProcessId();
  std::string error;
  gBellFd = HostBellOpen(BellPath(self), error);
  if (gBellFd < 0) {
    // Without a bell this program runs on its own time, as on a machine
    // of its own: the foreground does not wait for it.
    const std::string line = "Virtual clock: " + error + "; this program runs on its own time\n";
    HostWrite(2, line.data(), line.size());
    return;
  }
  if (!TakeSlot()) {
    HostBellClose(gBellFd, BellPath(self));
    gBellFd = -1;
    const std::string line = "Virtual clock: more than " + std::to_string(kClockStepSlots) +
                             " programs follow the machine's time; this one runs on its own\n";
    HostWrite(2, line.data(), line.size());
    return;
  }
  gFollowing = true;
  gFollowFloorUs = 0;
  if (!gFollowExitHooked) AtPlatformExit(FollowStopAtExit);
  gFollowExitHooked = true;
}

void ClockFollowStop() {
  if (!gFollowing) return;
  const int32_t self = HostProcessId();
  int32_t expected = self;
  if (gSlot >= 0) At(gArea->slot[gSlot].pid).compare_exchange_strong(expected, 0);
  At(gArea->taken).fetch_add(1);
  HostFutexWake(&gArea->taken);
  HostBellClose(gBellFd, BellPath(self));
  gBellFd = -1;
  gSlot = -1;
  gFollowing = false;
  // Its time runs on from the machine's (a floor it ran ahead to stays).
  SharedMoveTo(gFollowFloorUs);
  gFollowFloorUs = 0;
  gPublishedUs = 0;
}

bool ClockFollowing() { return gFollowing; }
bool ClockFollowHasSlot() { return gFollowing && HoldsSlot(); }
int ClockFollowBell() { return gFollowing ? gBellFd : -1; }

uint32_t ClockFollowBegin() {
  if (!gFollowing) return 0;
  gTurn = HostBellDrain(gBellFd);
  if (!HoldsSlot()) Rejoin();
  return At(gArea->tick).load(std::memory_order_acquire);
}

void ClockFollowTaken(uint32_t serial) {
  if (!gFollowing) return;
  gTurn = false;
  if (HoldsSlot()) At(gArea->slot[gSlot].tickTaken).store(serial, std::memory_order_release);
  At(gArea->taken).fetch_add(1);
  HostFutexWake(&gArea->taken);
}

void BusyLoop(uint32_t n) {
  if (n == 0) return;
  uint64_t ns = uint64_t(n) * gLoopNs + gLoopNsRemainder;
  gLoopNsRemainder = ns % 1000;
  uint64_t us = ns / 1000;
  if (gVirtual) {
    VirtualMove(us);
  } else if (us > 0) {
    // On the host clock the loop's time is slept, never spun: a real
    // display's pause may come out a little longer, never shorter.
    const uint64_t end = HostMonotonicUs() + us;
    for (uint64_t now = HostMonotonicUs(); now < end; now = HostMonotonicUs()) HostSleepUs(end - now);
  }
  InterruptPointInOperation();
}

DosTime GetTimeOfDay() {
  uint64_t cs = (ClockNowUs() % kDayUs) / 10000;
  DosTime t;
  t.hundredths = uint8_t(cs % 100);
  t.second = uint8_t(cs / 100 % 60);
  t.minute = uint8_t(cs / 6000 % 60);
  t.hour = uint8_t(cs / 360000);
  return t;
}

uint32_t BiosTicks() {
  InterruptPoint();
  return PeekD(kBiosSeg, kBdaTicks);
}
