// The connection to LCDd (the Linux LCD daemon) as the display mirror uses
// it: one TCP stream, made and used without ever blocking, and one
// descriptor that the platform wait sleeps on for all of its events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starts connecting to `host`:`port` (each address the name has, in turn);
// false with a message when none can be tried (the name is not known).
bool HostLcddConnect(const std::string& host, uint16_t port, std::string& error);
// How the connection stands: 1 made, 0 still under way, -1 failed on every
// address (with the last address's reason).
int HostLcddConnectState(std::string& error);
// The descriptor the platform wait sleeps on: readable while the stream has
// bytes, has closed, or (when asked for) can take more. -1 when none.
int HostLcddWaitFd();
// Whether that descriptor is readable now (a look that does not wait).
bool HostLcddEventNow();
// Also wake when the stream can take more bytes: the connect under way, or
// output that did not fit.
void HostLcddWantWrite(bool want);
// Bytes that have come (0: none now); -1 when the stream has ended or
// failed, with the reason.
long HostLcddRead(char* buf, size_t n, std::string& error);
// Bytes the stream took (0: full now); -1 when it failed, with the reason.
long HostLcddSend(const char* data, size_t n, std::string& error);
void HostLcddClose();

// On a shared machine one program at a time mirrors its display: the one
// holding the lock file `path` (taken without waiting; kept until
// HostLcddReleaseTurn or the program's end). False while another holds it;
// false too with `refused` saying what is wrong when a file is there that is
// not this user's alone (HostCompanionFileOpen: nobody else's file decides
// the turns); true also when the file cannot be made at all (then nothing
// is shared).
bool HostLcddTakeTurn(const std::string& path, std::string& refused);
void HostLcddReleaseTurn();
