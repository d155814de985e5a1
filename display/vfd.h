// Display kind 4: a vacuum-fluorescent character display with an 8-bit
// parallel interface, wired to a PC parallel port like the HD44780 of kind 1
// (data lines D0-D7, RS, R/W and E on control-register pins the
// configuration names), with the VFD's own command set: one command byte
// each for clearing and the cursor, and the cursor position as one linear
// byte counted from 0 at line 1, column 1, line after line.
//
// Registers: data at the base address ("LPTPort", decimal), control at
// base + 2. With no base address the driver writes to no port at all. A real
// VFD on a real port works through the pass-through port
// (VELK_LPT1=ppdev:/dev/parport0): the driver only writes port registers.
#pragma once

#include <cstdint>
#include <string>

#include "display/lcd_driver.h"

// Driver state, all 0 until the configuration is read.
extern uint16_t VfdDataPort;
extern uint16_t VfdControlPort;
extern uint16_t VfdCharDelay;     // data enable pulse, pause after a definition
extern uint16_t VfdControlDelay;  // command enable pulse
extern uint8_t VfdRsPin, VfdRwPin, VfdEnablePin;
// Control-register values of a write cycle, E high and E low, for data and
// for a command.
extern uint8_t VfdDataHigh, VfdDataLow, VfdCmdHigh, VfdCmdLow;

// The driver record the display front dispatches to for kind 4.
extern const LcdDriver kVfdLcdDriver;

// The keys of `section` of the open velklcd.cfg.
void VfdReadConfig(const std::string& section);

void VfdWriteCommand(uint8_t v);
void VfdWriteData(uint8_t v);

void VfdInit();
void VfdClear();
void VfdGotoXY(uint8_t line, uint8_t column, uint8_t length);
void VfdWriteChar(uint8_t c);
void VfdDefineChar(uint8_t n, const uint8_t rows[8]);
void VfdCursorOn();
void VfdCursorOff();

// Back to the state at program start (the simulated PC calls it before each test).
void VfdLcdReset();
