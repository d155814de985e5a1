// The emulated infrared receiver on a serial port (VELK_COMn=irman), as the
// IRMan-type receivers behave: powered by DTR and RTS, it resets when both
// drop; after a reset it answers "OK" to "IR" once, if the request comes
// within kIrmanAnswerWindowUs of power-up and the line runs at 9600 baud,
// 8 data bits, no parity. From then on every button press is six bytes.
#pragma once

#include <cstdint>

#include "devices/board/attachment.h"

extern const Attachment kAttachIrman;

constexpr uint8_t kIrmanPressBytes = 6;
constexpr uint64_t kIrmanAnswerWindowUs = 2000000;

// A button press on the receiver of COM n: its six bytes go on the line.
// False when the receiver is not listening (not powered, no handshake yet,
// the line not at 9600 8N1) or has no room: the press is lost, as a real
// receiver's would be.
bool IrmanPress(uint8_t n, const uint8_t (&bytes)[kIrmanPressBytes]);
// Whether a press now would be sent.
bool IrmanReady(uint8_t n);
