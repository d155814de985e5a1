// The interrupt-driven UART layer for COM1-COM4. Each user keeps its own
// instance record (the receiver's is IrUart), with its own port state, in-use
// flags and receive handlers; only the receiver's instance decodes what it
// receives (its `received` hook runs after each stored byte).
//
// Ports 1 and 2 have an IRQ (4 and 3) and can be opened; 3 and 4 have none
// in this layer's table: their UART can be set up and written, but not
// opened for receiving.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/interrupts.h"

struct UartPortState {
  bool inUse = false;
  uint8_t* buffer = nullptr;       // receive ring, taken at open
  uint16_t size = 0;
  volatile uint16_t head = 0;      // where the handler stores the next byte
  volatile uint16_t tail = 0;      // the next byte to read
  InterruptHandler savedVector = nullptr;
};

struct UartLayer {
  UartPortState port[4];
  // The plain receive handler of each port, bound to this instance.
  InterruptHandler handler[4];
  // Runs in the receive interrupt after a byte was stored (null: none).
  void (*received)(UartPortState& state);
};

// The port table: base address, IRQ (0: none), mask bit, second controller.
struct UartPortInfo {
  uint16_t base;
  uint8_t irq;
  uint8_t mask;
  bool second;
};
extern const UartPortInfo kUartPorts[4];

// Defines an instance named `name` with its four handlers (at namespace
// scope; `received` may be nullptr).
template <UartLayer& L, uint8_t P>
void UartReceiveHandler();
#define VELK_UART_LAYER(name, received)                                                            \
  UartLayer name = {{},                                                                            \
                    {UartReceiveHandler<name, 1>, UartReceiveHandler<name, 2>,                     \
                     UartReceiveHandler<name, 3>, UartReceiveHandler<name, 4>},                    \
                    received}

void UartSetFormat(UartLayer& L, uint8_t port, uint32_t baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits);
void UartOpen(UartLayer& L, uint8_t port, uint16_t bufferSize, uint8_t fifoTrigger);
void UartClose(UartLayer& L, uint8_t port);
void UartSend(UartLayer& L, uint8_t port, uint8_t byte);
bool UartDataReady(UartLayer& L, uint8_t port);
bool UartRead(UartLayer& L, uint8_t port, uint8_t& byte);
void UartFlush(UartLayer& L, uint8_t port);
void UartSetDtr(UartLayer& L, uint8_t port, bool on);
void UartSetRts(UartLayer& L, uint8_t port, bool on);
void UartClearPending(uint8_t port);
void UartReportError(const std::string& text);

// The receive state of a port (null outside 1..4).
UartPortState* UartState(UartLayer& L, uint8_t port);

// ---- The plain receive handler ---------------------------------------------------
void UartAcknowledge(uint8_t port);
void UartStoreByte(UartPortState& s, uint8_t port);

template <UartLayer& L, uint8_t P>
void UartReceiveHandler() {
  // The controller first: a byte that comes during the work below raises
  // the interrupt again at once.
  UartAcknowledge(P);
  UartPortState& s = L.port[P - 1];
  UartStoreByte(s, P);
  if (L.received) L.received(s);
}
