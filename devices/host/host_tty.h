// A real serial line through Linux termios, as the pass-through serial port
// (VELK_COMn=tty:DEVICE) uses it. Each call is one system call, checked; a
// handle is the open file of the device in this program.
#pragma once

#include <cstdint>
#include <string>

// Opens the device raw and non-blocking; -1 with a message.
int HostTtyOpen(const std::string& path, std::string& error);
void HostTtyClose(int handle);
// The speed and frame format (5-8 data bits, parity field of the line
// control register, 1 or 2 stop bits); false when the device refuses.
bool HostTtySetLine(int handle, uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits);
// DTR and RTS; false when the device has no modem lines (a pseudo-terminal).
bool HostTtySetModem(int handle, bool dtr, bool rts);
// One byte; a full line is waited on (up to 2 s). False when the device
// is gone or the line stays full.
bool HostTtyWrite(int handle, uint8_t byte);
// Bytes read now (0: none waiting), or -1 when the device is gone.
long HostTtyRead(int handle, uint8_t* buf, size_t n);
