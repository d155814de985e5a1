// Host back end of a lock file (platform use only): one process at a time
// holds it, taken without waiting and kept until the process ends, when the
// kernel lets it go (also after a crash, so a stale file never blocks the
// next taker). The holder's process number stands in the file as text, for
// the one refused to name it.
#pragma once

#include <cstdint>
#include <string>

enum class HostLockResult : uint8_t { kTaken, kHeld, kFailed };

// Takes the lock file `path` (made mode 0600 when missing; a link, pipe or
// device in its place is refused) and writes this process's number in it.
// kHeld: another process holds it; `holder` is its number as the file says
// (0 when the file does not tell yet). kFailed: the file could not be made,
// opened or locked; `error` says why. Taking the lock this process holds
// already is kTaken.
HostLockResult HostLockFileTake(const std::string& path, int& holder, std::string& error);
// Lets the lock this process took go (tests: a run of its own ends).
void HostLockFileRelease();
