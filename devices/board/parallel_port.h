// The parallel ports LPT1 (378h), LPT2 (278h) and LPT3 (3BCh): data register
// at the base address, status at base + 1, control at base + 2.
//
// Connector pins the registers drive: data bits D0-D7 on pins 2-9; control
// bit 0 on pin 1 (Strobe), bit 1 on pin 14 (Auto Feed), bit 2 on pin 16
// (Init), bit 3 on pin 17 (Select In). Pins 1, 14 and 17 are inverted by the
// port (a set bit drives the pin low); pin 16 is not.
//
// What hangs on a port is a machine setting: one record of the attachment
// table (devices/attachment.h), which the port hands its register accesses.
#pragma once

#include <cstdint>
#include <string>

struct Attachment;

constexpr uint16_t kLptBase[3] = {0x378, 0x278, 0x3BC};

// Claims the ports of LPT `n` (1..3) for `device` with its setting value
// `arg` (the host device of a pass-through port); false with a message when
// the port does not exist or the device cannot be attached.
bool ParallelAttach(uint8_t n, const Attachment& device, const std::string& arg, std::string& error);
void ParallelDetachAll();
// What hangs on LPT `n` in this machine (the none record when nothing does).
const Attachment& ParallelAttached(uint8_t n);
// Whether this program claimed the ports of LPT `n`.
bool ParallelClaimed(uint8_t n);

// The level (true = high) of connector pin 1..25 as the registers of LPT `n`
// drive it now. Ground pins and inputs read low.
bool ParallelPinLevel(uint8_t n, uint8_t pin);
// The same for a data and a control register holding `data` and `control`.
bool ParallelPinLevelOf(uint8_t data, uint8_t control, uint8_t pin);
