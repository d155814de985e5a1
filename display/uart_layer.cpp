// The UART layer: port set-up, opening with its handler and IRQ, sending,
// reading the receive ring, and the error line of the serial layer.
#include "display/uart_layer.h"

#include <new>

#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"

// Drives the PC's serial ports directly through their registers, with interrupts for receiving and
// polling for sending. UartOpen gives a port its ring and hooks the instance's handler, which
// stores each byte at the head through UartStoreByte; UartRead takes bytes from the tail at the
// caller's pace. UartClose undoes the opening. Format, sending and the modem lines need no open
// port, since they use only the base address from this table.
const UartPortInfo kUartPorts[4] = {
    {0x3F8, 4, 0x10, false},
    {0x2F8, 3, 0x08, false},
    {0x3E8, 0, 0x00, false},
    {0x2E8, 0, 0x00, false},
};

namespace {

bool PortInRange(uint8_t port) { return port >= 1 && port <= 4; }
uint16_t Base(uint8_t port) { return kUartPorts[port - 1].base; }
// IRQ 0-7 sit at vectors 8-15 and IRQ 8-15 at 70h-77h, so IRQ 4 gives vector 12.
uint8_t Vector(uint8_t irq) { return irq < 8 ? uint8_t(irq + 8) : uint8_t(irq + 0x68); }
uint16_t MaskPort(const UartPortInfo& p) { return p.second ? 0xA1 : 0x21; }

std::string Num(uint8_t port) { return std::to_string(unsigned(port)); }

// The most a transmitter takes to empty: ten bits at 50 baud.
constexpr uint32_t kSendWaitMs = 200;

}  // namespace

UartPortState* UartState(UartLayer& L, uint8_t port) { return PortInRange(port) ? &L.port[port - 1] : nullptr; }

void UartReportError(const std::string& text) { ConWriteLine("UART Error: " + text); }

void UartSetFormat(UartLayer&, uint8_t port, uint32_t baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  if (!PortInRange(port) || baud == 0) return;
  const uint16_t base = Base(port);
  // Bit 7 turns the first two registers into the divisor latch; the format write below clears it
  // again. For example, 9600 baud gives divisor 12, and 8 data bits, no parity, 1 stop bit give
  // format 03h.
  Out(uint16_t(base + 3), 0x80);
  const uint32_t divisor = 115200 / baud;
  Out(base, uint8_t(divisor & 0xFF));
  Out(uint16_t(base + 1), uint8_t((divisor >> 8) & 0xFF));
  Out(uint16_t(base + 3), uint8_t((parity << 3) | ((stopBits - 1) << 2) | (dataBits - 5)));
  // DTR, RTS and OUT2; on a PC, OUT2 lets the UART's interrupt reach the controller.
  Out(uint16_t(base + 4), 0x0B);
  (void)In(base);
}

void UartOpen(UartLayer& L, uint8_t port, uint16_t bufferSize, uint8_t fifoTrigger) {
  UartPortState* s = UartState(L, port);
  if (s && s->inUse) {
    UartReportError("Error activating comport " + Num(port) + "!");
    return;
  }
  if (!s || kUartPorts[port - 1].irq == 0) {
    UartReportError("Comport " + Num(port) + " is not a valid comport!");
    return;
  }
  if (bufferSize == 0) bufferSize = 1;  // the ring needs a place to store into
  // Taken before any state changes, so a failed allocation leaves the port closed.
  uint8_t* buffer = new (std::nothrow) uint8_t[bufferSize]();
  if (!buffer) {
    UartReportError("Not enough memory for comport " + Num(port) + "!");
    return;
  }
  const UartPortInfo& info = kUartPorts[port - 1];
  const uint16_t base = info.base;
  s->inUse = true;
  s->size = bufferSize;
  s->buffer = buffer;
  s->head = 0;
  s->tail = 0;
  if (fifoTrigger != 0) {
    Out(uint16_t(base + 2), fifoTrigger);
    // Only the plain handler is built: without a 16550's FIFO, or with
    // one, bytes are taken one interrupt each.
    Out(uint16_t(base + 2), 0);
  }
  // The ring is already set up here, because the handler may run as soon as the UART and the
  // controller let interrupts through.
  s->savedVector = GetIntVec(Vector(info.irq));
  SetIntVec(Vector(info.irq), L.handler[port - 1]);
  Out(uint16_t(base + 1), 0x01);
  const uint16_t maskPort = MaskPort(info);
  Out(maskPort, uint8_t(In(maskPort) & ~info.mask));
  UartClearPending(port);
}

void UartClose(UartLayer& L, uint8_t port) {
  UartPortState* s = UartState(L, port);
  if (!s || !s->inUse) {
    UartReportError("Error releaseing comport " + Num(port) + "!");
    return;
  }
  const UartPortInfo& info = kUartPorts[port - 1];
  s->inUse = false;
  Out(uint16_t(info.base + 1), 0);
  const uint16_t maskPort = MaskPort(info);
  // Sets only this IRQ's mask bit. UART and controller are silenced before the old vector returns.
  Out(maskPort, uint8_t(In(maskPort) | info.mask));
  Out(uint16_t(info.base + 2), 0);
  SetIntVec(Vector(info.irq), s->savedVector);
  UartClearPending(port);
  uint8_t* buffer = s->buffer;
  s->buffer = nullptr;
  s->size = 0;
  s->head = 0;
  s->tail = 0;
  delete[] buffer;
}

// Blocks until the holding register is empty (status bit 5), checking once per millisecond.
void UartSend(UartLayer&, uint8_t port, uint8_t byte) {
  if (!PortInRange(port)) return;
  const uint16_t base = Base(port);
  // A transmitter that never empties (no UART there) loses the byte after
  // the longest time one character can take.
  for (uint32_t waited = 0; !(In(uint16_t(base + 5)) & 0x20); ++waited) {
    if (waited >= kSendWaitMs) return;
    Delay(1);
  }
  Out(base, byte);
}

// Equal indices mean empty, so a ring of n bytes holds at most n - 1 unread ones.
bool UartDataReady(UartLayer& L, uint8_t port) {
  UartPortState* s = UartState(L, port);
  return s && s->inUse && s->head != s->tail;
}

bool UartRead(UartLayer& L, uint8_t port, uint8_t& byte) {
  UartPortState* s = UartState(L, port);
  if (!s || !s->inUse || s->head == s->tail) return false;
  byte = s->buffer[s->tail];
  // The wrap is worked out in a local, so the shared tail never holds an index past the end.
  uint16_t t = uint16_t(s->tail + 1);
  if (t >= s->size) t = 0;
  s->tail = t;
  return true;
}

void UartFlush(UartLayer& L, uint8_t port) {
  UartPortState* s = UartState(L, port);
  if (!s) return;
  s->head = 0;
  s->tail = 0;
}

void UartSetDtr(UartLayer&, uint8_t port, bool on) {
  if (!PortInRange(port)) return;
  const uint16_t mcr = uint16_t(Base(port) + 4);
  // Read and written back, so that OUT2 and RTS keep their levels.
  Out(mcr, on ? uint8_t(In(mcr) | 0x01) : uint8_t(In(mcr) & ~0x01));
}

void UartSetRts(UartLayer&, uint8_t port, bool on) {
  if (!PortInRange(port)) return;
  const uint16_t mcr = uint16_t(Base(port) + 4);
  Out(mcr, on ? uint8_t(In(mcr) | 0x02) : uint8_t(In(mcr) & ~0x02));
}

// Reading the data, line status and modem status registers drops causes left over in the UART;
// then the controllers get their end of interrupt, the second one first.
void UartClearPending(uint8_t port) {
  if (!PortInRange(port)) return;
  const uint16_t base = Base(port);
  (void)In(base);
  (void)In(uint16_t(base + 5));
  (void)In(uint16_t(base + 6));
  if (kUartPorts[port - 1].second) Out(0xA0, 0x20);
  Out(0x20, 0x20);
}

void UartAcknowledge(uint8_t port) {
  if (!PortInRange(port)) return;
  if (kUartPorts[port - 1].second) Out(0xA0, 0x20);
  Out(0x20, 0x20);
}

void UartStoreByte(UartPortState& s, uint8_t port) {
  // Read even without a buffer: taking the byte clears the UART's receive interrupt.
  const uint8_t byte = In(Base(port));
  if (!s.buffer) return;
  s.buffer[s.head] = byte;
  uint16_t h = uint16_t(s.head + 1);
  if (h >= s.size) h = 0;
  s.head = h;
}
