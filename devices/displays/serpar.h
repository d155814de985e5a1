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
// The bytes then follow the serial module command set of serial_commands.h:
// the keys of the velklcd.cfg driver section (LCDType=6) when the module is
// powered, or without one the common set. Its own ways with the set: no
// UseNormalCustom; without a prefix GotoXY and the opening byte are commands
// also when they are 0, and so is 4, the start command, which changes
// nothing on the glass; a code that is both GotoXY and ClearScreen is
// GotoXY; a position always comes after the GotoXY code, as its driver sends
// that code also when it is 0. Text is drawn at the cursor, which moves on
// line after line and from the last position back to the first, through an
// HD44780-type character ROM; CustomCharStart to CustomCharStart + 7 show
// the custom characters.
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;
struct SerialCommandSet;

// Puts a freshly powered module of `lines` x `length` (kept to 1..4 and
// 1..40) with the command set `commands` on LPT `lpt`. A module of the same
// size and commands already there (put by another program of a shared
// machine) keeps what it shows; of its opening string only the length
// counts there.
void SerparAttach(uint8_t lpt, uint8_t lines, uint8_t length, const SerialCommandSet& commands);
bool SerparPresent();

// Called by the parallel port after each write to one of its registers.
void SerparSamplePins(uint8_t lpt);

// What the user sees on line 1..lines: the code each position shows, with
// the custom characters as 0-7.
std::string SerparLineText(uint8_t line);
void SerparCustomChar(uint8_t n, uint8_t rows[8]);
bool SerparGlass(GlassRecord& glass, uint64_t nowMs);
