// The PC's parallel ports LPT1-LPT3 (standard, output-only "SPP" ports).
//
// Registers, from the port's base address:
//   base + 0  data     D0-D7 on connector pins 2-9; reads back the latch
//   base + 1  status   read-only: bit 7 Busy (pin 11, inverted), bit 6 Ack
//                      (pin 10), bit 5 Paper Out (pin 12), bit 4 Select
//                      (pin 13), bit 3 Error (pin 15), bits 2-0 unused
//   base + 2  control  bit 0 Strobe (pin 1, inverted), bit 1 Auto Feed
//                      (pin 14, inverted), bit 2 Init (pin 16), bit 3 Select
//                      In (pin 17, inverted); the upper bits drive no pin
//
// The registers live in the machine block, so every program of one machine
// drives the same connector. A port keeps the values written and reads them
// back as written. Its status inputs are left open unless the device drives
// them: the port's pull-ups make pins 10-13 and 15 read high, Busy is
// inverted by the port and so reads 0, and the unused bits read 1, which
// gives 7Fh, the value a PC port with nothing on its inputs shows.
//
// Every write is latched first and then handed to the attached device's
// hook; reads ask the device's hook, if it has one, with the latched value.
#include "devices/board/parallel_port.h"

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "platform/machine/ports.h"

namespace {

constexpr uint8_t kStatusNothingOnInputs = 0x7F;

// Whether this program claimed the I/O addresses of a port.
bool gClaimed[3] = {false, false, false};

ParallelPortRegs& Regs(uint8_t index) { return Devices().lpt[index]; }

uint8_t IndexOf(void* context) { return uint8_t(reinterpret_cast<uintptr_t>(context)); }

const Attachment& DeviceOn(uint8_t index) {
  const Attachment* a = AttachmentAt(Regs(index).attached);
  return a ? *a : AttachmentNone();
}

uint8_t PortRead(void* context, uint16_t port) {
  uint8_t index = IndexOf(context);
  ParallelPortRegs& r = Regs(index);
  const Attachment& a = DeviceOn(index);
  uint8_t n = uint8_t(index + 1);
  switch (port - kLptBase[index]) {
    case 0: return a.readData ? a.readData(n, r.data) : r.data;
    case 1: return a.readStatus ? a.readStatus(n, r.status) : r.status;
    default: return r.control;
  }
}

void PortWrite(void* context, uint16_t port, uint8_t value) {
  uint8_t index = IndexOf(context);
  ParallelPortRegs& r = Regs(index);
  const Attachment& a = DeviceOn(index);
  uint8_t n = uint8_t(index + 1);
  uint16_t offset = port - kLptBase[index];
  if (offset == 1) return;  // the status register cannot be written
  if (offset == 0) {
    r.data = value;
    if (a.writeData) a.writeData(n, value);
  } else {
    r.control = value;
    if (a.writeControl) a.writeControl(n, value);
  }
}

void Release(uint8_t index) {
  if (!gClaimed[index]) return;
  const Attachment& a = DeviceOn(index);
  if (a.detach) a.detach(uint8_t(index + 1));
  PortDetach(kLptBase[index], 3);
  gClaimed[index] = false;
}

}  // namespace

bool ParallelAttach(uint8_t n, const Attachment& device, const std::string& arg, std::string& error) {
  if (n < 1 || n > 3) {
    error = "no parallel port LPT" + std::to_string(n);
    return false;
  }
  if (!(device.ports & kAttachParallel)) {
    error = std::string(device.name) + " cannot hang on a parallel port";
    return false;
  }
  uint8_t index = uint8_t(n - 1);
  Release(index);
  ParallelPortRegs& r = Regs(index);
  // Another program of this machine may have attached the port already; its
  // register values are the connector's present state and stay.
  const uint8_t kind = AttachmentIndex(device);
  const ParallelPortRegs before = r;
  if (r.attached != kind) {
    r.data = 0;
    r.control = 0;
    r.attached = kind;
  }
  r.status = kStatusNothingOnInputs;
  if (device.attach && !device.attach(n, arg, error)) {
    r = before;
    return false;
  }
  gClaimed[index] = true;
  PortAttach(kLptBase[index], 3, PortDevice{PortRead, PortWrite, reinterpret_cast<void*>(uintptr_t(index))});
  return true;
}

void ParallelDetachAll() {
  for (uint8_t i = 0; i < 3; ++i) Release(i);
}

const Attachment& ParallelAttached(uint8_t n) {
  if (n < 1 || n > 3 || !gClaimed[n - 1]) return AttachmentNone();
  return DeviceOn(uint8_t(n - 1));
}

bool ParallelClaimed(uint8_t n) { return n >= 1 && n <= 3 && gClaimed[n - 1]; }

bool ParallelPinLevel(uint8_t n, uint8_t pin) {
  if (n < 1 || n > 3) return false;
  const ParallelPortRegs& r = Regs(uint8_t(n - 1));
  return ParallelPinLevelOf(r.data, r.control, pin);
}

bool ParallelPinLevelOf(uint8_t data, uint8_t control, uint8_t pin) {
  if (pin >= 2 && pin <= 9) return (data >> (pin - 2)) & 1;
  switch (pin) {
    case 1: return !(control & 0x01);
    case 14: return !(control & 0x02);
    case 16: return (control & 0x04) != 0;
    case 17: return !(control & 0x08);
    default: return false;  // status inputs and ground
  }
}
