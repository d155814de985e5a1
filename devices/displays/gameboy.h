// An emulated Gameboy running the display program, hanging on a parallel
// port by two data lines: pin 2 (data bit 0) carries the bit, pin 3 (data
// bit 1) the clock. On each rising clock edge it shifts the bit in, bit 7
// first; eight make a byte. A rising edge more than 20 ms after the one
// before starts a new byte (a byte takes 16 ms, and 40 ms pass between
// bytes), so a byte cut short never shifts the ones after it.
//
// Messages: 0 clears the screen (the next text goes to row 5, column 0); 1,
// row selects a row from column 0; 2 and text bytes draw them one after
// another (a byte 0 to 4 ends the text and starts the next message); 3,
// column, row sets the position; 4, ch draws one character there. A
// character off the screen (row 18 and on, column 20 and on) is not drawn;
// codes below 20h draw a blank.
//
// Its screen is 18 rows of 20 tiles; the display program writes the four
// display lines on rows 5, 7, 9 and 11, and those rows are its glass.
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;

constexpr uint8_t kGameboyRows = 18;
constexpr uint8_t kGameboyColumns = 20;
// The screen rows that show display lines 1 to 4.
constexpr uint8_t kGameboyGlassRows[4] = {5, 7, 9, 11};

// Puts a freshly switched-on Gameboy on LPT `lpt`; one already there (put by
// another program of a shared machine) keeps what it shows.
void GameboyAttach(uint8_t lpt);
bool GameboyPresent();

// Called by the parallel port after each write to its data register.
void GameboySampleData(uint8_t lpt);

// Screen row 0..17 as its 20 tiles show it.
std::string GameboyRowText(uint8_t row);
// Display line 1..4: screen row 5, 7, 9 or 11.
std::string GameboyLineText(uint8_t line);
bool GameboyGlass(GlassRecord& glass, uint64_t nowMs);
