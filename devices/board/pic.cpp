// The 8259 pair as ports: mask registers read and written, a non-specific
// end of interrupt (20h) takes the highest-priority IRQ out of service; the
// initialisation words are taken and ignored (the BIOS set-up stands).
#include "devices/board/pic.h"

#include "devices/board/device_area.h"
#include "platform/machine/ports.h"

namespace {

constexpr uint16_t kCommand[2] = {0x20, 0xA0};
constexpr uint8_t kPowerOnMask[2] = {0xB8, 0xFF};  // IRQ 0, 1, 2, 6 open

PicRegs& Regs(uint8_t c) { return Devices().pic[c]; }

uint8_t Read(void* context, uint16_t port) {
  const uint8_t c = uint8_t(reinterpret_cast<uintptr_t>(context));
  return port == kCommand[c] ? Regs(c).isr : Regs(c).imr;
}

void Write(void* context, uint16_t port, uint8_t value) {
  const uint8_t c = uint8_t(reinterpret_cast<uintptr_t>(context));
  PicRegs& r = Regs(c);
  if (port != kCommand[c]) {
    r.imr = value;
    return;
  }
  if (value == 0x20) {
    // Non-specific EOI: the in-service IRQ of highest priority (lowest number).
    for (uint8_t bit = 0; bit < 8; ++bit) {
      if (r.isr & (1u << bit)) {
        r.isr = uint8_t(r.isr & ~(1u << bit));
        break;
      }
    }
  } else if ((value & 0xF8) == 0x60) {
    r.isr = uint8_t(r.isr & ~(1u << (value & 7)));  // specific EOI
  }
}

}  // namespace

void PicAttach() {
  for (uint8_t c = 0; c < 2; ++c) {
    PicRegs& r = Regs(c);
    if (!r.laidOut) {
      r.imr = kPowerOnMask[c];
      r.isr = 0;
      r.laidOut = 1;
    }
    // A program that ended inside its handler must not keep its IRQ in
    // service for the next one.
    r.isr = 0;
    PortAttach(kCommand[c], 2, PortDevice{Read, Write, reinterpret_cast<void*>(uintptr_t(c))});
  }
}

void PicDetach() {
  PortDetach(kCommand[0], 2);
  PortDetach(kCommand[1], 2);
}

bool PicIrqDeliverable(uint8_t irq) {
  if (irq > 15) return false;
  const PicRegs& first = Regs(0);
  if (irq >= 8) {
    const PicRegs& second = Regs(1);
    const uint8_t bit = uint8_t(1u << (irq - 8));
    return !(first.imr & 0x04) && !(second.imr & bit) && !(second.isr & bit);
  }
  const uint8_t bit = uint8_t(1u << irq);
  return !(first.imr & bit) && !(first.isr & bit);
}

void PicIrqServe(uint8_t irq) {
  if (irq >= 8) {
    Regs(1).isr = uint8_t(Regs(1).isr | (1u << (irq - 8)));
    Regs(0).isr = uint8_t(Regs(0).isr | 0x04);
  } else if (irq < 8) {
    Regs(0).isr = uint8_t(Regs(0).isr | (1u << irq));
  }
}

uint8_t PicVector(uint8_t irq) { return irq < 8 ? uint8_t(irq + 8) : uint8_t(irq - 8 + 0x70); }
