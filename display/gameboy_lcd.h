// Display kind 3: a handheld Gameboy running a display program, fed one byte
// at a time through two data lines of the first parallel port (fixed at
// 378h): data bit 0 (pin 2) carries the bit, data bit 1 (pin 3) the clock.
// Bits go from bit 7 down, each held for a 1 ms high and a 1 ms low clock
// phase; 40 ms after each byte the Gameboy has drawn it.
//
// Messages: 0 clears the screen; 1, row selects a row; 2 and the characters
// of a text draw it from column 0 of that row (no terminator, no length:
// the next message code ends it); 3, column, row sets the position; 4, ch
// draws one character there. Display line l is screen row l x 2 + 3 (rows
// 5, 7, 9 and 11); columns are sent counted from 0. Since a text has no
// end of its own, a text byte 0 to 4 would start a message on the Gameboy:
// such a byte goes as a blank.
//
// There are no keys, no start-up, no custom characters and no cursor. A
// real Gameboy on a real port works through the pass-through port
// (VELK_LPT1=ppdev:/dev/parport0): the driver only reads and writes the
// data register.
#pragma once

#include <cstdint>
#include <string>

#include "display/lcd_driver.h"

constexpr uint16_t kGbPort = 0x378;

// The driver's copy of where the next character goes (1-based).
extern uint16_t GbColumn;
extern uint16_t GbLine;

// The driver record the display front dispatches to for kind 3.
extern const LcdDriver kGameboyLcdDriver;

// One byte: eight clocked bits and the 40 ms the Gameboy takes to draw.
void GbSendByte(uint8_t v);

void GbClear();
void GbSelectLine(uint8_t line);
void GbWriteString(const std::string& text);
void GbGotoXY(uint8_t column, uint8_t line);
void GbWriteChar(uint8_t c);

// Back to the state at program start (the simulated PC calls it before each test).
void GbLcdReset();
