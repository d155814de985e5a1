// Vectors, the interrupt flag, the table of interrupt sources and the
// interrupt point that walks it; the sources' deadlines and descriptors for
// the one wait (wait.cpp).
#include "platform/machine/interrupts.h"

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

}  // namespace

void InterruptSourcesSleep(uint64_t us, const int* extra, int extraCount, bool* extraReady) {
  int fds[kMaxSources + kInterruptSleepExtraFds];
  int owner[kMaxSources + kInterruptSleepExtraFds];
  bool ready[kMaxSources + kInterruptSleepExtraFds];
  int n = 0;
  for (int i = 0; i < gSourceCount; ++i) {
    int fd = SourceFd(i);
    if (fd < 0) continue;
    fds[n] = fd;
    owner[n++] = i;
  }
  for (int k = 0; k < extraCount && k < kInterruptSleepExtraFds; ++k) {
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

bool InterruptSourcesAnyHostFd() {
  for (int i = 0; i < gSourceCount; ++i)
    if (SourceFd(i) >= 0) return true;
  return false;
}

// The earliest of `untilUs` and the sources' deadlines, at least a moment
// after `now` (a source that is due but has not taken its work yet must not
// turn the wait round at once).
uint64_t InterruptSourcesNextEvent(uint64_t untilUs, uint64_t now) {
  uint64_t next = untilUs;
  for (int i = 0; i < gSourceCount; ++i) {
    if (!Active(i) || !gSources[i]->deadline) continue;
    const uint64_t d = gSources[i]->deadline();
    if (d < next) next = d;
  }
  if (next <= now) next = untilUs - now < 1000 ? untilUs : now + 1000;
  return next;
}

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

bool InterruptsWaitingForProgram() { return gProgramWait; }
void InterruptsSetWaitingForProgram(bool waiting) { gProgramWait = waiting; }
bool InterruptSourcesOn() { return gCliDepth == 0 && !gInInterrupt; }

// Every block opened starts with no vector hooked and nothing pending.
[[maybe_unused]] const bool kResetHookAdded = (MachineAddResetHook(InterruptsReset), true);

void InterruptsReset() {
  for (auto& v : gVectors) v = nullptr;
  for (auto& p : gPending) p = false;
  for (auto& r : gHostReady) r = false;
  gAnyPending = false;
  gProgramWait = false;
  gCliDepth = 0;
  gInInterrupt = false;
}
