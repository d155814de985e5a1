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
// drives the same connector. An emulated port keeps the values written and
// reads them back as written. Its status inputs are left open: the port's
// pull-ups make pins 10-13 and 15 read high, Busy is inverted by the port and
// so reads 0, and the unused bits read 1, which gives 7Fh, the value a PC
// port with nothing on its inputs shows. An HD44780 panel drives none of the
// status inputs, so its port reads 7Fh too.
//
// A pass-through port hands every data and control write to a real port
// through Linux ppdev, raw as written, and reads the real status lines. The
// host port is claimed for each access only, so that the programs of one
// machine (and other users of the host port) can take turns on it.
#include "devices/parallel_port.h"

#include "devices/device_area.h"
#include "devices/hd44780.h"
#include "devices/host_ppdev.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t kStatusNothingOnInputs = 0x7F;

// This program's own part of a port: whether it claimed the I/O addresses,
// and the open host device of a pass-through port.
struct PortLocal {
  bool claimed = false;
  int ppdev = -1;
};
PortLocal gLocal[3];

ParallelPortRegs& Regs(uint8_t index) { return Devices().lpt[index]; }

uint8_t IndexOf(void* context) { return uint8_t(reinterpret_cast<uintptr_t>(context)); }

// One ppdev access inside a claim of the host port. A failed access loses the
// write (or reads an empty bus), as an unplugged port would.
bool PpdevWrite(uint8_t index, bool control, uint8_t value) {
  int fd = gLocal[index].ppdev;
  std::string error;
  if (fd < 0 || !HostPpdevClaim(fd, error)) return false;
  bool ok = control ? HostPpdevWriteControl(fd, value) : HostPpdevWriteData(fd, value);
  return HostPpdevRelease(fd) && ok;
}

uint8_t PpdevStatus(uint8_t index) {
  int fd = gLocal[index].ppdev;
  std::string error;
  uint8_t status = 0xFF;
  if (fd < 0 || !HostPpdevClaim(fd, error)) return 0xFF;
  if (!HostPpdevReadStatus(fd, status)) status = 0xFF;
  HostPpdevRelease(fd);
  return status;
}

uint8_t PortRead(void* context, uint16_t port) {
  uint8_t index = IndexOf(context);
  ParallelPortRegs& r = Regs(index);
  switch (port - kLptBase[index]) {
    case 0: return r.data;
    case 1: return r.attached == kLptPpdev ? PpdevStatus(index) : r.status;
    default: return r.control;
  }
}

void PortWrite(void* context, uint16_t port, uint8_t value) {
  uint8_t index = IndexOf(context);
  ParallelPortRegs& r = Regs(index);
  uint16_t offset = port - kLptBase[index];
  if (offset == 1) return;  // the status register cannot be written
  if (offset == 0) r.data = value;
  else r.control = value;
  if (r.attached == kLptPpdev) PpdevWrite(index, offset == 2, value);
  else if (r.attached == kLptHd44780) Hd44780SamplePins(uint8_t(index + 1));
}

void Release(uint8_t index) {
  PortLocal& local = gLocal[index];
  if (local.claimed) PortDetach(kLptBase[index], 3);
  HostPpdevClose(local.ppdev);
  local = PortLocal{};
}

}  // namespace

bool ParallelAttach(uint8_t n, ParallelAttachKind kind, const std::string& device, std::string& error) {
  if (n < 1 || n > 3) {
    error = "no parallel port LPT" + std::to_string(n);
    return false;
  }
  uint8_t index = uint8_t(n - 1);
  Release(index);
  int fd = -1;
  if (kind == kLptPpdev) {
    fd = HostPpdevOpen(device, error);
    if (fd < 0) return false;
    // Claim once now, so that a port the kernel will not hand over is
    // reported at start rather than silently losing every write.
    if (!HostPpdevClaim(fd, error)) {
      error = device + ": " + error;
      HostPpdevClose(fd);
      return false;
    }
    HostPpdevRelease(fd);
  }
  ParallelPortRegs& r = Regs(index);
  // Another program of this machine may have attached the port already; its
  // register values are the connector's present state and stay.
  if (r.attached != kind) {
    r.data = 0;
    r.control = 0;
    r.attached = kind;
  }
  r.status = kStatusNothingOnInputs;
  gLocal[index].ppdev = fd;
  gLocal[index].claimed = true;
  PortAttach(kLptBase[index], 3, PortDevice{PortRead, PortWrite, reinterpret_cast<void*>(uintptr_t(index))});
  return true;
}

void ParallelDetachAll() {
  for (uint8_t i = 0; i < 3; ++i) Release(i);
}

bool ParallelPinLevel(uint8_t n, uint8_t pin) {
  if (n < 1 || n > 3) return false;
  const ParallelPortRegs& r = Regs(uint8_t(n - 1));
  if (pin >= 2 && pin <= 9) return (r.data >> (pin - 2)) & 1;
  switch (pin) {
    case 1: return !(r.control & 0x01);
    case 14: return !(r.control & 0x02);
    case 16: return (r.control & 0x04) != 0;
    case 17: return !(r.control & 0x08);
    default: return false;  // status inputs and ground
  }
}
