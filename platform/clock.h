// The PC's sense of time: blocking waits, empty counting loops, the time of
// day and the BIOS tick counter at 0040:006C (18.2 ticks a second).
//
// Under the virtual clock (VELK_CLOCK=virtual, always in unit tests) a wait
// returns at once and moves the time on by what it would have lasted, so runs
// are fast and reproducible. On the real clock the host's time is used.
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

// Waits `ms` milliseconds in the platform wait; interrupts (timer ticks,
// keys) are taken meanwhile.
void Delay(uint32_t ms);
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
bool ClockIsVirtual();
// Virtual clock only: moves the time on (tests, and waits for input).
void ClockAdvanceUs(uint64_t us);
