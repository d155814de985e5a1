// The PC screen as DOS programs use it: text written at a cursor into the
// colour text screen at B800:0000 (80 columns, 25 rows, light grey on black),
// scrolling at the bottom, and lines read from the keyboard.
//
// When stdout is not a terminal every console line (ConWriteLine) is also
// printed to stdout as plain text, so start-up messages and errors can be read
// in logs and tests. On a terminal the whole text screen is shown live
// instead (see screen_view.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kConRows = 25;

void ConClear();
// Column 1..80, row 1..25, as Pascal's GotoXY.
void ConGotoXY(uint8_t column, uint8_t row);
uint8_t ConWhereX();
uint8_t ConWhereY();
void ConSetAttr(uint8_t attr);
// Writes text at the cursor; CR, LF, BS and BEL act as on DOS.
void ConWrite(std::string_view text);
// Writes text at the cursor as screen content (the display's mirror, the
// status panel): it shows on the screen but is no part of a console line,
// so it is never echoed to stdout.
void ConWriteScreen(std::string_view text);
// Writes what an outside program wrote to its terminal, as ConWrite does,
// while the program runs: no interrupt point (the keys and signals wait
// for the jukebox's own flow).
void ConWriteOutput(std::string_view text);
// Writes text and ends the line (CR LF).
void ConWriteLine(std::string_view text = {});
// Reads a line from the keyboard until Enter, echoing it; Backspace edits.
std::string ConReadLine(size_t max = 255);

// One cell of the text screen: character low byte, attribute high byte.
uint16_t ScreenCell(uint8_t row, uint8_t column);
// One row of the text screen as its 80 characters (1-based row).
std::string ScreenRowText(uint8_t row);

// Whether console lines are echoed to stdout (set at start-up).
void ConSetStdoutEcho(bool on);

// The console lines that were not echoed to stdout (the screen view showed
// them), as their code page 437 bytes: the last kConLinesKept since the
// screen was last cleared, oldest first, and the line being written when it
// holds any text. The screen view prints them on the terminal it gives
// back when the program fails (PlatformEndIsFailure), so that a fatal
// message outlives the view.
constexpr int kConLinesKept = 16;
std::vector<std::string> ConUnechoedLines();
