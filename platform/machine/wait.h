// The one wait of every program: it takes what is due, then sleeps on the
// host until the next event of an interrupt source or a deadline, moving the
// virtual clock there (or, on a shared virtual clock, following the program
// in the foreground tick by tick). Every pause of the programs goes through it.
#pragma once

#include <cstdint>

// Waits `ms` milliseconds in the platform wait; interrupts (timer ticks,
// keys) are taken meanwhile.
void Delay(uint32_t ms);
// The one wait: takes what is due, then sleeps on the host until an event
// of any source (a key byte, a tick, a signal, a device) or until the clock
// reaches `untilUs`, and takes what that brought. Returns after one such
// step; callers loop on their own condition. On the virtual clock the sleep
// is a move of the clock to the next deadline, unless the wait has no
// deadline of its own and a host descriptor can bring the event.
void PlatformWaitUntil(uint64_t untilUs);
// Sleeps until `fd` can be read or another source has a host event (such as
// a signal), without moving the machine's clock: a key script read from a
// pipe costs the machine no time.
void PlatformWaitHost(int fd);

// The wait of a program for a program it started (DosExec): takes the due
// interrupts of the device sources, sleeps until one of `fds` can be read
// (`ready` tells which), a device source has an event or `hostTimeoutUs`
// (host microseconds, kNoDeadline = none) has passed, and takes what came.
// Returns after one such step. On the virtual clock the time follows the
// foreground program of a shared machine (clock.h); on a machine of its
// own it stands still meanwhile.
void PlatformWaitProgram(const int* fds, int count, uint64_t hostTimeoutUs, bool* ready);
