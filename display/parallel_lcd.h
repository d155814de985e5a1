// Display kind 1: an HD44780-type character display wired straight to a PC
// parallel port.
//
// Wiring: port data lines D0-D7 (connector pins 2-9) carry the controller's
// DB0-DB7, or with "4bit" only D4-D7 carry DB4-DB7. RS, R/W and E sit on
// control-register pins the configuration names (1, 14, 16 or 17; pins 1, 14
// and 17 are inverted by the port, so a set bit drives them low). A 4x40 glass
// is two controllers, the second (lines 3 and 4) on its own enable pin
// "Enable_Pin2". R/W is only ever driven to "write": the busy flag is never
// read, timing comes from the two counting loops "CharDelay" and
// "ControlDelay" and from millisecond pauses.
//
// Registers: data at the base address ("LPTPort", decimal), status at base + 1
// (unused), control at base + 2. With no base address the driver writes to
// no port at all.
#pragma once

#include <cstdint>
#include <string>

#include "display/lcd_driver.h"

// Control-register bit that makes connector pin n high, and the one that
// makes it low; 0 in both for pins without a control line (0 = not wired).
constexpr uint8_t kParPinCount = 18;
constexpr uint8_t PinHighBit[kParPinCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0};
constexpr uint8_t PinLowBit[kParPinCount] = {0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0x08};

// Driver state, all 0 until the configuration is read.
extern uint16_t ParDataPort;
extern uint16_t ParStatusPort;
extern uint16_t ParControlPort;
extern uint16_t ParCharDelay;     // short loop: data enable pulse, 4-bit command halves
extern uint16_t ParControlDelay;  // long loop: command enable pulse
extern bool ParFourBit;
extern uint8_t ParRsPin, ParRwPin, ParEnablePin, ParEnablePin2;
extern uint8_t ParLineOffset[4];  // display-RAM address of column 1, lines 1 to 4
extern bool ParSecondSelected;    // writes go to the second controller

// Control-register values for a write cycle, E high and E low, for data
// (RS high) and for a command (RS low).
extern uint8_t CtrlDataHigh, CtrlDataLow, CtrlCmdHigh, CtrlCmdLow;

// The driver record the display front dispatches to for kind 1.
extern const LcdDriver kParallelLcdDriver;

// The keys of `section` of the open velklcd.cfg.
void ParReadConfig(const std::string& section);
// The second enable line is only driven on a 4-line, 40-character glass
// (the front gives the size once the configuration is read).
void ParKeepSecondEnableFor(uint8_t lines, uint8_t length);

// One byte to the selected controller, with RS low (command) or high (data).
void ParWriteCommand(uint8_t v);
void ParWriteData(uint8_t v);

void ParInit();
void ParClear();
void ParGotoXY(uint8_t line, uint8_t column);
void ParWriteChar(uint8_t c);
void ParDefineChar(uint8_t n, const uint8_t rows[8]);
void ParCursorOn();
void ParCursorOff();
void ParDisplayOff();

// Back to the state at program start (the simulated PC calls it before each test).
void ParLcdReset();
