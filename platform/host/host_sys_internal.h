// What the files of the wrapped system calls share: the count of calls made
// and the record of the last failure. Only host_linux_sys*.cpp include it.
#pragma once

#include <cstdint>

extern uint64_t gSysCalls;
// Remembers the failing call (and errno); returns false (or -1 through the callers).
bool SysFailed(const char* call);
