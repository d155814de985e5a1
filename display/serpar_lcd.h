// Display kind 6: a Serial-Parallel display module, a character module with
// a synchronous serial input clocked bit by bit through three lines of a PC
// parallel port.
//
// Lines (data register at the base address "LPTPort", decimal; control at
// base + 2): the frame line is the data register itself (pin 2; 0 while a
// byte is clocked out, 1 between bytes), serial data is control bit 1 (pin
// 14) and the clock control bit 0 (pin 1); the port inverts both, so a
// cleared bit drives the line high. Bits go out from bit 7 down; the module
// takes each on the rising edge of the clock.
//
// Text goes to the module as its bytes. A command or parameter byte goes as
// the escape text "\ddd" (three decimal digits), which the module turns back
// into that byte; the command codes are configured with the same keys as a
// serial module. A "\" in the text itself is sent as its own escape "\092",
// so that a title such as "AC\123" is never taken for an escape: the module
// shows the "\" and the digits as they are.
//
// A real module on a real port works through the pass-through port
// (VELK_LPT1=ppdev:/dev/parport0): the driver only writes port registers.
#pragma once

#include <cstdint>
#include <string>

#include "display/lcd_driver.h"

// Driver state, all 0 until the configuration is read.
extern uint16_t SpDataPort;
extern uint16_t SpControlPort;
extern uint8_t SpControlCopy;      // the control register as last written
extern uint16_t SpControlDelay;    // counting loop after every change of a line
extern bool SpDisableCustomChar;
extern std::string SpInitString;   // "#27#64" form, at most 40 characters
extern uint8_t SpCommandChar;      // prefix before every command; 0 = none
extern uint8_t SpGotoXYOffset, SpGotoXYCode, SpStartRow, SpStartColumn;
extern uint8_t SpCursorHome, SpBacklightOn, SpBacklightOff;  // read, never sent
extern uint8_t SpBlinkOn, SpBlinkOff, SpHideCursor, SpShowCursor, SpClearScreen;
extern uint8_t SpCustomCharStart, SpCustomCharOffset1, SpCustomCharOffset2;
extern std::string SpCustomChar;   // "254#78" form, at most 12 characters

// The driver record the display front dispatches to for kind 6.
extern const LcdDriver kSerialParallelLcdDriver;

// The keys of `section` of the open velklcd.cfg.
void SpReadConfig(const std::string& section);

// Clocks one byte out: frame low, eight bits from bit 7, frame high.
void SpSendByte(uint8_t b);
// Sends v as "\" and three decimal digits ("\007"), each with SpSendByte.
void SpSendValue(uint8_t v);

void SpInit();
void SpClear();
void SpGotoXY(uint8_t line, uint8_t column, uint8_t length);
void SpWriteChar(uint8_t c);
void SpDefineChar(uint8_t n, const uint8_t rows[8]);
void SpCursorOn();
void SpCursorOff();

// The bytes a "#27#64" byte string stands for: while the text starts with
// "#", the characters up to the next "#" (or the end) as a decimal number,
// modulo 256; an empty or malformed number is 0.
std::string SpByteString(const std::string& text);

// Back to the state at program start (the simulated PC calls it before each test).
void SpLcdReset();
