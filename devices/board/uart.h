// The serial ports COM1-COM4 (3F8h, 2F8h, 3E8h, 2E8h): an 8250/16550 UART
// each, wired as on a PC to IRQ 4 (COM1, COM3) and IRQ 3 (COM2, COM4).
//
// Registers, from the port's base address (DLAB = bit 7 of line control):
//   base + 0  receiver buffer (read), transmitter (write); divisor low (DLAB)
//   base + 1  interrupt enable (bit 0: received data); divisor high (DLAB)
//   base + 2  interrupt identification (read), FIFO control (write)
//   base + 3  line control     base + 4  modem control (DTR, RTS, OUT2)
//   base + 5  line status      base + 6  modem status   base + 7  scratch
//
// A byte the attached device sends (its serialRead hook) lands in the
// receiver buffer with data ready; a byte that comes while the last one is
// unread overruns it. With the received-data interrupt enabled, OUT2 on and
// the IRQ unmasked at the 8259, the IRQ's vector runs at the program's next
// interrupt point, once per byte. The transmitter sends at once: every byte
// written goes to the device's serialWrite hook, and changes of DTR and RTS
// to its serialModemControl hook.
#pragma once

#include <cstdint>
#include <string>

struct Attachment;

constexpr uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint8_t kComIrq[4] = {4, 3, 4, 3};

// Puts `device` on COM n (1-4) with its own value `arg`; false with a
// message. The UARTs and the interrupt controllers are claimed by the first
// attach (UartAttachAll does all four ports).
bool UartAttach(uint8_t n, const Attachment& device, const std::string& arg, std::string& error);
void UartDetachAll();
// What hangs on COM n (the none record when nothing or n is out of range).
const Attachment& UartAttached(uint8_t n);

// The device on COM n has a byte for the line now (it is taken through its
// serialRead hook at the next interrupt point). Devices that fill their
// queue outside the UART's own calls say so here, so that a wait wakes.
void UartDeviceReady(uint8_t n);

// Takes the bytes the devices have for the line, and runs the IRQ handlers
// that are due. The interrupt source does this at every interrupt point;
// tests may call it directly.
void UartPoll();
