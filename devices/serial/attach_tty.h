// The pass-through serial port: VELK_COMn=tty:DEVICE (devices/attach_tty.cpp).
#pragma once

#include <cstdint>

#include "devices/board/attachment.h"

extern const Attachment kAttachTty;

// Registers the line of COM n as an interrupt source (done by the attach).
void TtyAddSource(uint8_t n);
// What the program last asked of the modem lines (bit 0 DTR, bit 1 RTS),
// how often, and whether the line is still open.
uint8_t TtyModemLines(uint8_t n);
uint32_t TtyModemCalls(uint8_t n);
bool TtyOpen(uint8_t n);
