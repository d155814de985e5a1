// The Linux parallel-port device (ppdev) as the pass-through port uses it.
// Each call is one system call, checked; a handle is the open file of one
// /dev/parportN in this program. Register values are raw: the data byte as
// it goes on D0-D7, the control and status bytes as the PC's registers hold
// them (the kernel does not undo the port's inverted lines).
#pragma once

#include <cstdint>
#include <string>

// Opens the device; -1 with a message when it cannot be opened.
int HostPpdevOpen(const std::string& path, std::string& error);
void HostPpdevClose(int handle);

// Takes the port from the kernel's other users (blocks while one holds it),
// and gives it back.
bool HostPpdevClaim(int handle, std::string& error);
bool HostPpdevRelease(int handle);

bool HostPpdevWriteData(int handle, uint8_t value);
bool HostPpdevWriteControl(int handle, uint8_t value);
bool HostPpdevReadStatus(int handle, uint8_t& value);
