// Interrupts of the small PC: the program's vectors, the interrupt flag
// (CLI/STI) and the table of interrupt sources, whose deadlines and host
// descriptors the one wait of every program (wait.h) sleeps on.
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

// Whether this program waits for a program it started now (device sources
// ask, to act for the program that runs).
bool InterruptsWaitingForProgram();

// ---- For the wait (wait.cpp) ---------------------------------------------------------
// Whether the sources can be taken now: interrupts on and no handler running.
bool InterruptSourcesOn();
// Marks that this program waits for one it started (only devices are taken).
void InterruptsSetWaitingForProgram(bool waiting);
// The earliest of `untilUs` and the sources' deadlines, at least a moment
// after `now`.
uint64_t InterruptSourcesNextEvent(uint64_t untilUs, uint64_t now);
// Whether any source taken now has a host descriptor.
bool InterruptSourcesAnyHostFd();
// Sleeps on the host descriptors of the sources (and the `extraCount`
// descriptors `extra`, at most kInterruptSleepExtraFds) for at most `us`;
// marks the sources whose descriptor became readable, and in `extraReady`
// the extra ones that did.
constexpr int kInterruptSleepExtraFds = 8;
void InterruptSourcesSleep(uint64_t us, const int* extra, int extraCount, bool* extraReady);

// Clears vectors, requests and the interrupt flag for a fresh program run.
void InterruptsReset();
