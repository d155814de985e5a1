// The press box of a shared machine: a named pipe beside the machine file
// (MACHINE.press) through which `velkpress` presses a button of the running
// jukebox's emulated receiver, one line of hex bytes a press. The program
// with the receiver reads it; each call is one system call, checked.
//
// The folder of a named machine file may be open to other users (a sticky
// /tmp): a pipe found there is used only when it is this user's alone, so
// nobody else can plant one and drive the jukebox's menus.
#pragma once

#include <string>

// Makes the pipe (mode 0600) when there is none and opens it for reading
// without blocking. A pipe that is there already is used only when it is a
// named pipe, not a link, of this user's with no access for group or others
// (checked on the opened pipe); -1 with a message naming the file and what
// is wrong with it. Nothing is ever removed to make room.
int HostPressBoxOpen(const std::string& path, std::string& error);
// Closes it; the pipe goes too when this program made it and it is still
// the pipe it made. (The copy that stays resident after a fork takes that
// over from the program that made it, which ends.)
void HostPressBoxClose(int handle);
// Bytes read now (0: none), -1 on an error.
long HostPressBoxRead(int handle, char* buf, size_t n);
// Writes `text` into the pipe of a running program; false with a message
// when none listens, or the pipe is not this user's alone.
bool HostPressBoxSend(const std::string& path, const std::string& text, std::string& error);
