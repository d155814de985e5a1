// Host back end of the files beside a shared machine file (platform use
// only): a lock file one process at a time holds, taken without waiting and
// kept until the process ends, when the kernel lets it go (also after a
// crash, so a stale file never blocks the next taker), with the holder's
// process number as text for the one refused to name it; the safe open of
// such a companion file; and whether the machine file's folder keeps other
// users from putting files in their places.
//
// A named machine file may sit in a folder others may write (a sticky
// /tmp): a companion file found there is used only when it is this user's
// alone, so nobody else can plant one and take the machine's lock, or read
// what is written in it.
#pragma once

#include <cstdint>
#include <string>

enum class HostLockResult : uint8_t { kTaken, kHeld, kRefused, kFailed };

// Takes the lock file `path` (made mode 0600 when missing; a link, pipe or
// device in its place is refused) and writes this process's number in it.
// kHeld: another process holds it; `holder` is its number as the file says
// (0 when the file does not tell yet). kRefused: a file is there that is not
// this user's alone; `error` says what is wrong with it. kFailed: the file
// could not be made, opened or locked; `error` says why. Taking the lock
// this process holds already is kTaken.
HostLockResult HostLockFileTake(const std::string& path, int& holder, std::string& error);
// Lets the lock this process took go (tests: a run of its own ends).
void HostLockFileRelease();

// How a companion file was opened.
enum class HostCompanion : uint8_t { kOpened, kRefused, kFailed };
// Opens the companion file `path` of a machine file for reading and writing
// (its descriptor in `fd`): a new one is made mode 0600 with O_EXCL, one that
// is there is opened without following a link and used only when it is a
// plain file of this user's with no access for group or others (checked on
// the opened descriptor). kRefused: `why` says what is wrong with the file
// ("it belongs to another user (uid 1001)"); kFailed: the call's error
// ("open: Too many levels of symbolic links"). Nothing is removed to make
// room.
HostCompanion HostCompanionFileOpen(const std::string& path, int& fd, std::string& why);

// Whether the folder `folder` keeps the files in it from other users: true
// when it is this user's or root's and nobody else may add or remove names
// in it (no write for others, and no write for a group other than this
// user's own, unless it is sticky, as /tmp is). False with the reason in
// `why` ("other users may write in it (mode 0777) and it is not sticky");
// true also when it cannot be looked at (the file's own open says why).
bool HostFolderKeepsFiles(const std::string& folder, std::string& why);
