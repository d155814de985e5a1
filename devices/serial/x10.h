// The emulated X10 radio receiver on a serial port (VELK_COMn=x10): no
// handshake; every button press is three bytes, sent while the line runs
// at 1200 baud with 7 data bits.
#pragma once

#include <cstdint>

#include "devices/board/attachment.h"

extern const Attachment kAttachX10;

constexpr uint8_t kX10PressBytes = 3;

// A press on the receiver of COM n; false when the line is not set to
// 1200 baud, 7 data bits (the bytes would be garbage) or the queue is full.
bool X10Press(uint8_t n, const uint8_t (&bytes)[kX10PressBytes]);
// Whether a press now would be sent.
bool X10Ready(uint8_t n);
