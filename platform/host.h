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

// ---- Memory -----------------------------------------------------------------------
// Maps `size` bytes of the file `path` shared between processes, creating it
// when missing; `created` tells whether the caller must lay it out.
void* HostMapShared(const std::string& path, size_t size, bool& created, std::string& error);
void* HostMapPrivate(size_t size);
// Holds the file lock of a shared machine file while its block is laid out.
void HostMapLock(const std::string& path, bool lock);

// A guard living in a caller-provided area (at most 64 bytes), usable across
// processes that map the area.
void HostGuardInit(void* area, bool shared);
void HostGuardEnter(void* area);
void HostGuardLeave(void* area);

// ---- Environment and process --------------------------------------------------------
bool HostGetEnv(const char* name, std::string& value);
[[noreturn]] void HostExitProcess(int code);
int HostProcessId();

// ---- Standard streams and the terminal -----------------------------------------------
bool HostIsTerminal(int fd);
void HostWrite(int fd, const void* data, size_t n);
// Reads what is there without waiting: bytes read, 0 for nothing now, -1 at end.
long HostReadNow(int fd, void* buf, size_t n);
// Waits up to `us` for input on fd; true when something can be read.
bool HostWaitInput(int fd, uint64_t us);
// Raw mode for key input; the old mode is restored by HostTerminalRestore.
bool HostTerminalRaw(int fd);
void HostTerminalRestore();
// Runs `handler` once for SIGINT, SIGTERM, SIGHUP and SIGQUIT, then ends.
void HostOnSignal(void (*handler)(int));
// Size of the terminal on fd in columns and rows; false when unknown.
bool HostTerminalSize(int fd, int& cols, int& rows);

// ---- Plain files for the machine itself (dumps, key files) -----------------------------
bool HostReadWholeFile(const std::string& path, std::string& data);
bool HostWriteWholeFile(const std::string& path, const std::string& data);
