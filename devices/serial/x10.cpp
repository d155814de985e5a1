// The emulated X10 receiver: three bytes a press at 1200 baud, 7 data bits.
#include "devices/serial/x10.h"

#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/serial/serial_queue.h"

namespace {

// Indexed by n - 1. A queue of 64 bytes holds 21 presses (63 bytes); the next waits until two
// bytes are read.
SerialQueue gLine[4];

bool Valid(uint8_t n) { return n >= 1 && n <= 4; }

// Divisor 96 (1200 baud), 7 data bits.
bool LineIs1200_7(uint8_t n) {
  const UartRegs& r = Devices().com[n - 1];
  // Parity and stop bits are left out of the test: 0x02 and 0x1A both pass.
  return r.dll == 96 && r.dlm == 0 && (r.lcr & 0x03) == 0x02;
}

bool Read(uint8_t n, uint8_t& byte) { return Valid(n) && gLine[n - 1].Take(byte); }

bool Attach(uint8_t n, const std::string&, std::string& error) {
  if (!Valid(n)) {
    error = "x10 hangs on COM1-COM4 only";
    return false;
  }
  gLine[n - 1].Clear();
  return true;
}

void Detach(uint8_t n) {
  if (Valid(n)) gLine[n - 1].Clear();
}

}  // namespace

// Valid comes first because the press script asks with port 0 when no receiver is attached.
bool X10Ready(uint8_t n) { return Valid(n) && LineIs1200_7(n) && gLine[n - 1].Room(kX10PressBytes); }

bool X10Press(uint8_t n, const uint8_t (&bytes)[kX10PressBytes]) {
  if (!X10Ready(n)) return false;
  // Put checks no bounds; X10Ready has already made sure all three bytes fit.
  for (uint8_t b : bytes) gLine[n - 1].Put(b);
  UartDeviceReady(n);
  return true;
}

const Attachment kAttachX10 = {
    .name = "x10",
    .form = "x10",
    .ports = kAttachSerial,
    .attach = Attach,
    .detach = Detach,
    .serialRead = Read,
};
