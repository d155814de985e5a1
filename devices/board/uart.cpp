// The UARTs of COM1-COM4 as ports, and their interrupts as one interrupt
// source of the machine. The registers live in the machine block; what the
// device on the line does is its attachment record's (devices/attach_*.cpp,
// irman.cpp, x10.cpp, ...).
//
// The receive side holds one byte. A device's bytes are taken one at a time,
// only while the receiver buffer is empty, so a device waits for the program
// as a line with flow control would; with the receive interrupt on, every
// byte runs the IRQ's vector once. The source is taken between operations
// only, and outside the core's handler state: a handler that acknowledges
// the controller first can itself be interrupted by the next byte at its
// next interrupt point (a keyboard service call), as on a PC.
#include "devices/board/uart.h"

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/pic.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/ports.h"

namespace {

// Whether this program claimed the port's addresses, and whether its device
// may have a byte for the line (program-local: the device state is ours).
bool gClaimed[4] = {false, false, false, false};
bool gReady[4] = {false, false, false, false};
bool gPicClaimed = false;
// The record whose hooks this program calls (the machine block keeps its
// table index for the other programs).
const Attachment* gDevice[4] = {nullptr, nullptr, nullptr, nullptr};

UartRegs& Regs(uint8_t i) { return Devices().com[i]; }
uint8_t IndexOf(void* context) { return uint8_t(reinterpret_cast<uintptr_t>(context)); }

const Attachment& DeviceOn(uint8_t i) { return gDevice[i] ? *gDevice[i] : AttachmentNone(); }

bool Dlab(const UartRegs& r) { return (r.lcr & 0x80) != 0; }

void Receive(UartRegs& r, uint8_t byte) {
  if (r.lsr & 0x01) r.lsr |= 0x02;  // overrun: the unread byte is lost
  r.rbr = byte;
  r.lsr |= 0x01;
}

uint8_t PortRead(void* context, uint16_t port) {
  const uint8_t i = IndexOf(context);
  UartRegs& r = Regs(i);
  switch (port - kComBase[i]) {
    case 0:
      if (Dlab(r)) return r.dll;
      r.lsr &= uint8_t(~0x01);
      return r.rbr;
    case 1: return Dlab(r) ? r.dlm : r.ier;
    case 2: {
      // Received data is the only interrupt this UART raises.
      uint8_t id = (r.lsr & 0x01) && (r.ier & 0x01) ? 0x04 : 0x01;
      if (r.fcr & 0x01) id |= 0xC0;
      return id;
    }
    case 3: return r.lcr;
    case 4: return r.mcr;
    case 5: {
      const uint8_t v = r.lsr;
      r.lsr &= uint8_t(~0x02);
      return v;
    }
    case 6: return r.msr;
    default: return r.scr;
  }
}

void PortWrite(void* context, uint16_t port, uint8_t value) {
  const uint8_t i = IndexOf(context);
  const uint8_t n = uint8_t(i + 1);
  UartRegs& r = Regs(i);
  const Attachment& a = DeviceOn(i);
  switch (port - kComBase[i]) {
    case 0:
      if (Dlab(r)) {
        r.dll = value;
      } else if (r.mcr & 0x10) {
        Receive(r, value);  // loopback
      } else if (a.serialWrite) {
        a.serialWrite(n, value);
        gReady[i] = true;  // it may answer
      }
      break;
    case 1:
      if (Dlab(r)) r.dlm = value;
      else r.ier = value & 0x0F;
      break;
    case 2:
      r.fcr = value;
      if (value & 0x02) r.lsr &= uint8_t(~0x01);  // receive FIFO reset
      break;
    case 3: r.lcr = value; break;
    case 4: {
      const uint8_t old = r.mcr;
      r.mcr = value & 0x1F;
      if (((old ^ r.mcr) & 0x03) && a.serialModemControl) {
        a.serialModemControl(n, r.mcr & 0x03);
        gReady[i] = true;
      }
      break;
    }
    case 7: r.scr = value; break;
    default: break;  // line and modem status are read-only
  }
}

bool IrqWanted(uint8_t i) {
  const UartRegs& r = Regs(i);
  return gClaimed[i] && (r.lsr & 0x01) && (r.ier & 0x01) && (r.mcr & 0x08) && PicIrqDeliverable(kComIrq[i]);
}

// One byte from the device into an empty receiver buffer; false when none.
bool Pull(uint8_t i) {
  UartRegs& r = Regs(i);
  if ((r.lsr & 0x01) || !gReady[i]) return false;
  const Attachment& a = DeviceOn(i);
  uint8_t byte = 0;
  if (!a.serialRead || !a.serialRead(uint8_t(i + 1), byte)) {
    gReady[i] = false;
    return false;
  }
  Receive(r, byte);
  return true;
}

bool SourcePending(bool) {
  for (uint8_t i = 0; i < 4; ++i) {
    if (!gClaimed[i]) continue;
    if (IrqWanted(i) || (gReady[i] && !(Regs(i).lsr & 0x01))) return true;
  }
  return false;
}

constexpr InterruptSource kUartSource = {"serial ports", SourcePending, UartPoll, nullptr, nullptr, true};

void Release(uint8_t i) {
  if (!gClaimed[i]) return;
  const Attachment& a = DeviceOn(i);
  if (a.detach) a.detach(uint8_t(i + 1));
  PortDetach(kComBase[i], 8);
  gDevice[i] = nullptr;
  gClaimed[i] = false;
  gReady[i] = false;
}

}  // namespace

void UartPoll() {
  const uint64_t now = ClockNowUs();
  for (uint8_t i = 0; i < 4; ++i) {
    if (!gClaimed[i]) continue;
    const Attachment& a = DeviceOn(i);
    if (a.tick) a.tick(uint8_t(i + 1), now);
    // Bounded: a device that always has a byte cannot hold the program here.
    for (int step = 0; step < 512; ++step) {
      if (!IrqWanted(i)) {
        if (!Pull(i)) break;
        if (!IrqWanted(i)) break;  // no interrupt: the byte waits to be read
      }
      const uint8_t irq = kComIrq[i];
      InterruptHandler handler = GetIntVec(PicVector(irq));
      if (!handler) break;
      PicIrqServe(irq);
      handler();
      if (Regs(i).lsr & 0x01) break;  // the handler left it unread
    }
  }
}

bool UartAttach(uint8_t n, const Attachment& device, const std::string& arg, std::string& error) {
  if (n < 1 || n > 4) {
    error = "no serial port COM" + std::to_string(n);
    return false;
  }
  if (!(device.ports & kAttachSerial)) {
    error = std::string(device.name) + " cannot hang on a serial port";
    return false;
  }
  if (!gPicClaimed) {
    PicAttach();
    gPicClaimed = true;
  }
  const uint8_t i = uint8_t(n - 1);
  Release(i);
  UartRegs& r = Regs(i);
  const uint8_t kind = AttachmentIndex(device);
  const UartRegs before = r;
  // Another program of this machine may hold the port; its registers stay.
  if (r.attached != kind || r.lsr == 0) {
    r = UartRegs{};
    r.lsr = 0x60;  // transmitter empty
    r.attached = kind;
  }
  if (device.attach && !device.attach(n, arg, error)) {
    r = before;
    return false;
  }
  gDevice[i] = &device;
  gClaimed[i] = true;
  gReady[i] = true;
  PortAttach(kComBase[i], 8, PortDevice{PortRead, PortWrite, reinterpret_cast<void*>(uintptr_t(i))});
  InterruptSourceAddDevice(&kUartSource);
  return true;
}

void UartDetachAll() {
  for (uint8_t i = 0; i < 4; ++i) Release(i);
  if (gPicClaimed) PicDetach();
  gPicClaimed = false;
}

const Attachment& UartAttached(uint8_t n) {
  if (n < 1 || n > 4 || !gClaimed[n - 1]) return AttachmentNone();
  return DeviceOn(uint8_t(n - 1));
}

void UartDeviceReady(uint8_t n) {
  if (n >= 1 && n <= 4) gReady[n - 1] = true;
}
