// An emulated Serial-Parallel display module hanging on a parallel port.
//
// Wires: the frame line on pin 2 (data bit 0), serial data on pin 14 and the
// clock on pin 1 (both inverted by the port). While the frame line is low
// the module shifts the data line in on every rising clock edge, bit 7
// first; the frame line rising again ends the byte (a frame with no clock
// edge in it carries none). Its shift register starts cleared, so a frame
// whose first edge was missed still gives a 7-bit text byte right.
//
// Stream: "\" and three decimal digits stand for one byte (the value modulo
// 256); a "\" followed by anything else is text, with the digits before it.
// The bytes then follow the module's command set, the keys of a serial
// module read from the velklcd.cfg driver section (LCDType=6) when the
// module is powered, or without one the common set of prefix FEh, clear
// 58h, position 47h (column and row from 1), underline cursor 4Ah/4Bh,
// blink 53h/54h and custom character 4Eh (number 0-7, then eight rows):
// - with a CommandChar, the byte after it is a command; without one, the
//   command codes themselves (GotoXY also when it is 0);
// - GotoXY takes one linear byte (GotoXYOffset not 0) or column and row;
//   ClearScreen blanks the glass and homes the cursor; ShowCursor/HideCursor
//   the underline, blinkOn/blinkoff the blinking block; the bytes of
//   "CustomChar" open a definition: the character number plus
//   CustomCharOffset1, then eight rows plus CustomCharOffset2; command 4
//   starts the module (nothing changes on the glass); others are ignored;
// - any other byte is drawn at the cursor, which moves on line after line
//   and from the last position back to the first. CustomCharStart to
//   CustomCharStart + 7 show the custom characters.
// Text is drawn through an HD44780-type character ROM.
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;

// The command set the module answers to, as a serial module's keys name it.
struct SerparCommands {
  uint8_t commandChar = 0xFE, gotoXY = 0x47, gotoXYOffset = 0, startRow = 1, startColumn = 1;
  uint8_t clearScreen = 0x58, showCursor = 0x4A, hideCursor = 0x4B, blinkOn = 0x53, blinkOff = 0x54;
  uint8_t customCharStart = 0, customCharOffset1 = 0, customCharOffset2 = 0;
  std::string customChar = "78";  // "254#78" form, without the leading "#"
};

// Puts a freshly powered module of `lines` x `length` (kept to 1..4 and
// 1..40) on LPT `lpt`. A module of the same size and commands already there
// (put by another program of a shared machine) keeps what it shows.
void SerparAttach(uint8_t lpt, uint8_t lines, uint8_t length, const SerparCommands& commands);
bool SerparPresent();

// Called by the parallel port after each write to one of its registers.
void SerparSamplePins(uint8_t lpt);

// What the user sees on line 1..lines: the code each position shows, with
// the custom characters as 0-7.
std::string SerparLineText(uint8_t line);
void SerparCustomChar(uint8_t n, uint8_t rows[8]);
bool SerparGlass(GlassRecord& glass, uint64_t nowMs);
