// An emulated HD44780 character display hanging on a parallel port.
//
// The panel samples the connector pins its wiring names (RS, R/W, E and, for
// a 4x40 glass, a second E) after every register write of its port and acts
// on the falling edge of an E line, as the controller does. With a 4-bit
// wiring DB4-DB7 sit on D4-D7 and DB0-DB3 stay open; the controller's pull-ups
// make them read as ones, which is what the usual 4-bit start-up relies on.
//
// Geometry: one controller drives up to 2 rows of display RAM (row 1 at 00h,
// row 2 at 40h); a 4-line glass of up to 20 characters shows rows 1 and 2
// again from column `length` on (lines 3 and 4 at 00h + length and 40h +
// length); a 4x40 glass (more characters than one controller's 80) has a
// second controller for lines 3 and 4.
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;

struct Hd44780Config {
  uint8_t lines = 4;
  uint8_t length = 20;
  bool fourBit = false;
  uint8_t pinRs = 16, pinRw = 14, pinE = 1, pinE2 = 17;
};

// Puts a freshly powered panel on LPT `lpt` (its port must be attached with
// the hd44780 attachment). A second controller exists only for a 4-line glass of more
// than 20 characters (4x40). A panel with the same geometry and wiring
// already on that port of the machine (put there by another program of a
// shared machine) is left as it is. Lines are kept to 1..4, length to 1..40.
void Hd44780Attach(uint8_t lpt, const Hd44780Config& config);
bool Hd44780Present();
const Hd44780Config Hd44780Wiring();

// Called by the parallel port after each write to one of its registers, with
// the data and control registers as this program last wrote them. While one
// program of a shared machine is inside a bus cycle (from its first write
// until a cycle has ended with E low and no half byte waiting), another
// program's sample waits for the cycle's end, at most a moment.
void Hd44780SamplePins(uint8_t lpt, uint8_t data, uint8_t control);

// How long (host microseconds) a program may hold the panel between two of
// its writes inside a cycle before another program takes it anyway: 200 ms,
// far more than a driver needs. A busy host may hold a running program back
// longer than that, so a check that two programs never tear a byte raises it.
void Hd44780SetPanelHoldMostUs(uint64_t us);

// What the user sees. Line 1..lines, `length` bytes as the glass shows them
// (blanks when that controller's display is off or its row is not driven).
// Codes 0-7 (and their 8-15 twins) are the custom characters.
std::string Hd44780LineText(uint8_t line);
// The custom character n (0..7) of controller 0 or 1 (lines 3 and 4 of a
// 4x40 glass): 8 rows, bits 4 (left) to 0 (right).
void Hd44780CustomChar(uint8_t n, uint8_t rows[8], uint8_t controller = 0);
// Where the visible cursor stands (1-based), if any controller shows one.
bool Hd44780Cursor(uint8_t& line, uint8_t& column, bool& blinking);
// What the glass shows now, for the live view: kind and size, the codes of
// every position, both sets of custom characters, the cursor and the phase
// of its blink at `nowMs` on the platform clock. False when no panel is
// attached.
bool Hd44780Glass(GlassRecord& glass, uint64_t nowMs);
// The registers of controller 0 or 1, for tests that look deeper.
const struct Hd44780Regs& Hd44780Controller(uint8_t n);
