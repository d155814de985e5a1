// The host back end: the only place where the small PC talks to Linux. Each
// system call is wrapped once here and its result checked; the rest of the
// platform calls these functions and nothing of the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Time -----------------------------------------------------------------------
uint64_t HostMonotonicUs();
// Local time of day in hundredths of a second since midnight.
uint32_t HostTimeOfDayCs();
void HostSleepUs(uint64_t us);
// Sleeps until one of `count` descriptors can be read (or has hung up) or
// `timeoutUs` has passed (~0 = no limit); a signal also ends the sleep.
// `ready[i]` tells which descriptors woke it.
void HostWaitEvents(const int* fds, int count, uint64_t timeoutUs, bool* ready);

// ---- Memory -----------------------------------------------------------------------
// Maps `size` bytes of the file `path` shared between processes, creating it
// (mode 0600) when missing; `created` tells whether the caller must lay it
// out. With `ownOnly` a file another user owns, or whose mode lets anybody
// else in, is refused.
void* HostMapShared(const std::string& path, size_t size, bool ownOnly, bool& created, std::string& error);
void* HostMapPrivate(size_t size);
void HostUnmap(void* p, size_t size);
// Gives the heap's free memory back to the host (after a big walk's caches
// are released), so that later work does not count on top of it.
void HostReleaseFreeMemory();
// Holds the file lock of a shared machine file while its block is laid out.
void HostMapLock(const std::string& path, bool lock);

// A guard living in a caller-provided area (at most 64 bytes), usable across
// processes that map the area.
void HostGuardInit(void* area, bool shared);
void HostGuardEnter(void* area);
void HostGuardLeave(void* area);
// A condition beside such a guard (at most 64 bytes): the waiter holds the
// guard, which is let go while it sleeps until woken or the host's monotonic
// clock reaches `untilUs`, and held again when it returns.
void HostConditionInit(void* area, bool shared);
void HostConditionWait(void* area, void* guard, uint64_t untilUs);
void HostConditionWakeAll(void* area);

// The folder of this user's machine files: $XDG_RUNTIME_DIR, else
// /tmp/velk-UID (made mode 0700 when missing with `make`). False with the
// reason when it is not a folder of this user's that nobody else may enter.
bool HostMachineFolder(bool make, std::string& folder, std::string& error);
// Whether a file that is there belongs to this user alone (owner, and no
// access for group or others); true when there is none.
bool HostFileIsOwnOnly(const std::string& path, std::string& error);
// The same for a file this program has opened, checked on the descriptor
// itself (a file swapped in after a check by name is caught too).
bool HostOpenFileIsOwnOnly(int fd, std::string& error);

// ---- Environment and process --------------------------------------------------------
bool HostGetEnv(const char* name, std::string& value);
[[noreturn]] void HostExitProcess(int code);
int HostProcessId();

// ---- Standard streams and the terminal -----------------------------------------------
bool HostIsTerminal(int fd);
void HostWrite(int fd, const void* data, size_t n);
// Reads what is there without waiting: bytes read, 0 for nothing now, -1 at end.
long HostReadNow(int fd, void* buf, size_t n);
// Raw mode for key input; the old mode is restored by HostTerminalRestore.
bool HostTerminalRaw(int fd);
void HostTerminalRestore();
// Size of the terminal on fd in columns and rows; false when unknown.
bool HostTerminalSize(int fd, int& cols, int& rows);

// ---- Signals ------------------------------------------------------------------------------
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are only recorded when they arrive
// (and wake the descriptor below); the program ends in its own flow.
void HostSignalsInstall();
// The signal recorded and not yet taken, 0 for none.
int HostSignalRecorded();
// Takes the recorded signal (and empties the wake-up descriptor).
int HostSignalTake();
// Readable while a signal is recorded, for the waits; -1 before install.
int HostSignalFd();
// Records a hang-up as if SIGHUP had come (the terminal has gone).
void HostSignalHangUp();

// ---- Terminal events ------------------------------------------------------------------
// SIGCONT (the program goes on after a stop) and SIGWINCH (the window changed
// size) are recorded like the signals above, on a descriptor of their own,
// and never end the program. The stop key (SIGTSTP) first gives the terminal
// back (its old mode, and `leave` written to stdout while the screen is
// shown), then stops the process.
enum : int { kHostTermContinued = 1, kHostTermResized = 2 };
void HostTerminalEventsInstall();
// What the stop key writes before the stop: the bytes that leave the
// screen view, or null while the view is not shown. Must stay valid.
void HostTerminalStopLeave(const char* leave);
// The recorded events (kHostTermContinued | kHostTermResized), 0 for none.
int HostTerminalEventsRecorded();
// Takes them, and empties the descriptor.
int HostTerminalEventsTake();
// Readable while an event is recorded; -1 before install.
int HostTerminalEventsFd();

// ---- Plain files for the machine itself (dumps, key files) -----------------------------
bool HostReadWholeFile(const std::string& path, std::string& data);
bool HostWriteWholeFile(const std::string& path, const std::string& data);

// ---- Staying resident (host_linux_resident.cpp) ------------------------------------------
// Forks; the parent gets false, the child true after setsid and with its
// standard streams on /dev/null. The parent returns only once the child
// has called HostDetachDone (or ended), so that the copy is running when
// the load is reported.
bool HostDetach();
void HostDetachDone();
