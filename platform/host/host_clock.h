// Host back end of the shared virtual clock (platform use only): the bell
// of a program that follows the machine's time (a named pipe it sleeps on,
// rung by the program that moves the time), futex waits on words of the
// shared block, and whether a process still lives.
#pragma once

#include <cstdint>
#include <string>

// Makes the bell at `path` (a named pipe of this user, mode 0600) and opens
// it for this program to sleep on; -1 with the reason in `error`.
int HostBellOpen(const std::string& path, std::string& error);
// Closes a bell (`fd` -1: one of another program, gone) and removes it.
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
