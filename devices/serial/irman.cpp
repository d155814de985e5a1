// The emulated infrared receiver: its power and reset from DTR and RTS, the
// "IR"/"OK" handshake, and the six bytes of each press. Its state is this
// program's own, per COM port.
#include "devices/serial/irman.h"

#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/serial/serial_queue.h"
#include "platform/machine/clock.h"

namespace {

struct IrmanState {
  bool powered = false;
  bool armed = false;       // a reset happened: the handshake may come
  bool listening = false;   // handshake answered: presses are sent
  bool heardI = false;
  uint64_t poweredAt = 0;
  SerialQueue line;
};
IrmanState gIrman[4];

bool Valid(uint8_t n) { return n >= 1 && n <= 4; }

// 9600 baud (divisor 12), 8 data bits, no parity, 1 stop bit.
bool LineIs9600_8N1(uint8_t n) {
  const UartRegs& r = Devices().com[n - 1];
  return r.dll == 12 && r.dlm == 0 && (r.lcr & 0x3F) == 0x03;
}

void ModemControl(uint8_t n, uint8_t lines) {
  if (!Valid(n)) return;
  IrmanState& s = gIrman[n - 1];
  if (lines != 0x03) {
    // Either line low takes the power away: the receiver resets.
    s = IrmanState{};
    return;
  }
  if (!s.powered) {
    s.powered = true;
    s.armed = true;
    s.heardI = false;
    s.poweredAt = ClockNowUs();
  }
}

void Write(uint8_t n, uint8_t byte) {
  if (!Valid(n)) return;
  IrmanState& s = gIrman[n - 1];
  if (!s.powered || !s.armed || !LineIs9600_8N1(n)) return;
  if (s.heardI && byte == 'R') {
    s.armed = false;
    if (ClockNowUs() - s.poweredAt <= kIrmanAnswerWindowUs && s.line.Room(2)) {
      s.line.Put('O');
      s.line.Put('K');
      s.listening = true;
      UartDeviceReady(n);
    }
    return;
  }
  s.heardI = byte == 'I';
}

bool Read(uint8_t n, uint8_t& byte) { return Valid(n) && gIrman[n - 1].line.Take(byte); }

bool Attach(uint8_t n, const std::string&, std::string& error) {
  if (!Valid(n)) {
    error = "irman hangs on COM1-COM4 only";
    return false;
  }
  gIrman[n - 1] = IrmanState{};
  return true;
}

void Detach(uint8_t n) {
  if (Valid(n)) gIrman[n - 1] = IrmanState{};
}

}  // namespace

bool IrmanReady(uint8_t n) {
  if (!Valid(n)) return false;
  const IrmanState& s = gIrman[n - 1];
  return s.powered && s.listening && LineIs9600_8N1(n) && s.line.Room(kIrmanPressBytes);
}

bool IrmanPress(uint8_t n, const uint8_t (&bytes)[kIrmanPressBytes]) {
  if (!IrmanReady(n)) return false;
  IrmanState& s = gIrman[n - 1];
  for (uint8_t b : bytes) s.line.Put(b);
  UartDeviceReady(n);
  return true;
}

const Attachment kAttachIrman = {
    .name = "irman",
    .form = "irman",
    .ports = kAttachSerial,
    .attach = Attach,
    .detach = Detach,
    .serialWrite = Write,
    .serialModemControl = ModemControl,
    .serialRead = Read,
};
