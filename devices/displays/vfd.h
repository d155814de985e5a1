// An emulated VFD character module hanging on a parallel port.
//
// Wiring as an HD44780's: the data bus on D0-D7 (pins 2-9), RS, R/W and E
// on the control pins its wiring names (velklcd.cfg's RS_Pin, RW_Pin and
// Enable_Pin of a VFD section, LCDType=4; without one 16, 14 and 1). It
// samples the pins after every register write of its port and latches RS
// and the bus on the falling edge of E; a read cycle (R/W high) changes
// nothing.
//
// Command bytes (RS low): 10h takes the next command byte as the linear
// position (0 = line 1, column 1, line after line; one off the glass is
// ignored); 11h is the normal write mode (ends a character definition);
// 13h shows the cursor and 14h hides it; 1Fh resets the glass to blanks
// with the cursor at 0; 02h homes the cursor; 40h + 8n + r starts writing
// rows of custom character n at row r (each data byte the next row, bits 4
// to 0). Its interface and mode bytes (3Fh, 08h, 06h) and codes it does not
// know change nothing. Data bytes (RS high) are drawn at the cursor, which
// moves on line after line and from the last position back to the first;
// codes 0-7 show the custom characters. Text is drawn through an
// HD44780-type character ROM.
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;

// Puts a freshly powered module of `lines` x `length` (kept to 1..4 and
// 1..40) on LPT `lpt`, wired to RS, R/W and E on those connector pins (0 =
// not wired). The same module already there (put by another program of a
// shared machine) keeps what it shows.
void VfdAttach(uint8_t lpt, uint8_t lines, uint8_t length, uint8_t pinRs, uint8_t pinRw, uint8_t pinE);
bool VfdPresent();

// Called by the parallel port after each write to one of its registers.
void VfdSamplePins(uint8_t lpt);

// What the user sees on line 1..lines, custom characters as 0-7.
std::string VfdLineText(uint8_t line);
void VfdCustomChar(uint8_t n, uint8_t rows[8]);
// Where the cursor stands (1-based), when it is shown.
bool VfdCursor(uint8_t& line, uint8_t& column);
bool VfdGlass(GlassRecord& glass, uint64_t nowMs);
