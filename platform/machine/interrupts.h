// Interrupts of the small PC: the program's vectors, the interrupt flag
// (CLI/STI), the table of interrupt sources and the one wait of every program.
//
// An interrupt source is a const record of hooks that the machine set-up
// registers at start (the timer, the keyboard, the screen refresh, the
// program end). The core knows no source by name: at each interrupt point it
// asks every source whether it has work and lets it deliver it; the wait
// sleeps on the host until the next event of any source or its deadline.
#pragma once

#include <cstdint>

// Vectors are the program's own: function pointers of this process.
using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t n);
void SetIntVec(uint8_t n, InterruptHandler handler);

// CLI/STI. While interrupts are disabled no handler of this program runs, and
// no other program of the machine can enter its own disabled section: the
// keyboard buffer pointers and other items the PC guards this way stay whole
// across processes too. Calls nest.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// A device asks for its interrupt vector to run at the next interrupt point.
void RequestInterrupt(uint8_t vector);

// A time on the platform clock (ClockNowUs) that never comes.
constexpr uint64_t kNoDeadline = ~uint64_t(0);

struct InterruptSource {
  const char* name;
  // Whether the source has work now. `hostReady`: the wait has just found
  // the source's host descriptor readable.
  bool (*pending)(bool hostReady);
  // Does that work (runs the source's vectors). Called in the main flow.
  void (*deliver)();
  // The clock time of the source's next event without host input, or
  // kNoDeadline. May be null.
  uint64_t (*deadline)();
  // A host descriptor whose input is an event of the source, or -1. May be
  // null.
  int (*hostFd)();
  // Taken only at points between the program's operations (waits, key and
  // console calls), never inside a device operation's counting loop: the
  // source runs program code that may itself drive the devices.
  bool betweenOperations;
};

// Adds a source to the table (once; at most a few are ever registered).
void InterruptSourceAdd(const InterruptSource* source);
// Adds a device of the machine (the timer, a serial port, the remote's
// presses): its interrupts are also taken while this program waits for a
// program it started, as a PC's hardware interrupts go on while a child
// program runs. The other sources (the terminal, the screen, the program
// end on a signal) are held until the program has ended: the terminal and
// the signals belong to the program that runs then.
void InterruptSourceAddDevice(const InterruptSource* source);

// Hardware interrupts of this program are taken at interrupt points: every
// wait, keyboard service call, console operation and EnableInterrupts.
void InterruptPoint();
// The interrupt point of a counting loop inside a device operation: sources
// that run program code between operations wait for the next plain point.
void InterruptPointInOperation();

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
// Whether this program waits for a program it started now (device sources
// ask, to act for the program that runs).
bool InterruptsWaitingForProgram();

// Clears vectors, requests and the interrupt flag for a fresh program run.
void InterruptsReset();
