// The PC's sense of time: empty counting loops, the time of
// day and the BIOS tick counter at 0040:006C (18.2 ticks a second).
//
// Under the virtual clock (VELK_CLOCK=virtual, always in unit tests) a wait
// returns at once and moves the time on by what it would have lasted, so runs
// are fast and reproducible. On the real clock the host's time is used.
// On a shared machine the virtual time is the machine's, in step for all its
// programs (below).
#pragma once

#include <cstdint>

struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

// One BIOS timer tick in microseconds, rounded (18.2 ticks a second).
constexpr uint64_t kBiosTickUs = 54925;

// An empty counting loop of `n` iterations; 0 gives no pause at all.
void BusyLoop(uint32_t n);
// The time of day, as DOS function 2Ch gives it.
DosTime GetTimeOfDay();
// Ticks since midnight, as the BIOS keeps them at 0040:006C.
uint32_t BiosTicks();

// Platform use: microseconds since the start of the day the run began
// (grows past midnight); the virtual clock's settings are taken at start.
uint64_t ClockNowUs();
// Takes the settings and registers the timer (vector 1Ch and the tick
// counter) as an interrupt source.
void ClockStart();
// The clock of a program that only looks at a running machine (velkview):
// its waits on the host clock, no timer, so it never writes the machine's
// tick counter.
void ClockStartLooking();
bool ClockIsVirtual();
// Virtual clock only: moves the time on (tests, and waits for input).
void ClockAdvanceUs(uint64_t us);

// The virtual clock of a shared machine (VELK_MACHINE with VELK_CLOCK=
// virtual) lives in the machine block. The program in the foreground moves
// it when it waits; a program that follows it (a resident program, a
// program waiting for one it started) never moves it: it sleeps until the
// foreground passes a tick boundary, takes that tick (runs its interrupts at
// that time), and the foreground goes on only once every follower has taken
// it. So a run of several programs is the same run after run. A follower's
// waits inside a handler run ahead on its own time. Nothing changes on the
// host clock or a private machine.
//
// A follower that does not take a tick in time (stopped, gone, hung, or a
// slot whose process number another process has taken since) is dropped
// from the followers, so that nothing stops the foreground for good; one
// that runs again takes a slot again at its next step. Two programs that
// both move the time (two players, a resident that found no slot) each
// wait only until every follower has taken a tick at or after their own,
// and the time only goes forward: they never wait for each other.
void ClockFollowStart();
void ClockFollowStop();
bool ClockFollowing();
// Whether this follower has its slot now (false while it was dropped and
// found none free to come back to).
bool ClockFollowHasSlot();
// The descriptor that wakes a follower when a tick is there to take; -1
// when not following.
int ClockFollowBell();
// A follower's step: ClockFollowBegin before its interrupt point gives the
// tick now published, ClockFollowTaken after it tells the foreground.
uint32_t ClockFollowBegin();
void ClockFollowTaken(uint32_t serial);
