// The press box of a shared machine: a named pipe beside the machine file
// (MACHINE.press) through which `velkpress` presses a button of the running
// jukebox's emulated receiver, one line of hex bytes a press. The program
// with the receiver reads it; each call is one system call, checked.
#pragma once

#include <string>

// Makes the pipe when missing and opens it for reading without blocking;
// -1 with a message.
int HostPressBoxOpen(const std::string& path, std::string& error);
void HostPressBoxClose(int handle);
// Bytes read now (0: none), -1 on an error.
long HostPressBoxRead(int handle, char* buf, size_t n);
// Writes `text` into the pipe of a running program; false with a message
// when none listens.
bool HostPressBoxSend(const std::string& path, const std::string& text, std::string& error);
