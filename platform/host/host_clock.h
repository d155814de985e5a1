// Host back end of what the programs of a shared machine file share beyond
// its bytes (platform use only): the bell of a program that follows the
// machine's time (a named pipe it sleeps on, rung by the program that moves
// the time), futex waits on words of the shared block, whether a process
// still lives (and is the same process), and the watch over the mapping that
// turns a machine file cut short under the programs into a clear end. The
// guards and conditions of host.h live beside these (host_linux_clock.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the bell at `path` (a named pipe of this user, mode 0600) and opens
// it for this program to sleep on; -1 with the reason in `error`.
int HostBellOpen(const std::string& path, std::string& error);
// Closes a bell (`fd` -1: one of another program, gone) and removes it
// (`path` "": only closes the descriptor).
void HostBellClose(int fd, const std::string& path);
// Rings the bell at `path` (one byte; a bell rung already stays rung);
// false when nobody listens there any more.
bool HostBellRing(const std::string& path);
// Takes what rang the bell; true when it had been rung.
bool HostBellDrain(int fd);

// Sleeps while the shared word `*word` holds `expected`, at most
// `timeoutUs`; false when the time ran out.
bool HostFutexWait(uint32_t* word, uint32_t expected, uint64_t timeoutUs);
// Wakes every program sleeping on `*word`.
void HostFutexWake(uint32_t* word);

// Whether process `pid` still exists.
bool HostProcessAlive(int pid);
// What a process is doing: gone, running (or sleeping), or stopped (a stop
// signal, a tracer). `start` is when it started (clock ticks after boot), 0
// when it is gone or that is unknown: a process number taken by another
// process since shows another start.
enum class HostProcessState { kGone, kRunning, kStopped };
HostProcessState HostProcessLook(int pid, uint64_t& start);
// This process's start time as HostProcessLook gives it (0 when unknown).
uint64_t HostProcessStartTime();

// How long a guard (host.h) is waited for before its holder is taken to be
// gone: a holder that died, that is stopped, or whose number another process
// has now, is taken over after a short look; one that holds it longer than
// this (hung, or a guard word of garbage) too. A guard is held only for the
// moments a program has interrupts off, so this never ends a fair hold.
constexpr uint64_t kHostGuardHoldMostUs = 2000000;

// While `size` bytes at `base` are a mapping of the file `path`, a bus error
// there (the file was cut short under this program) ends the program with
// exit code 70 and a line naming the file instead of a crash. Null stops
// watching.
void HostWatchMapping(const void* base, size_t size, const std::string& path);
