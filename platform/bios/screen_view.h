// The text screen shown live on a terminal: code page 437 as the matching
// Unicode characters, attributes as colours, the PC cursor as the terminal's.
// The terminal is put back as it was at exit, also after a signal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Takes the terminal (alternate screen, raw keys). Does nothing when stdout
// is not a terminal.
void ScreenViewStart();
// Draws what changed; unless `force`, at most every few milliseconds.
void ScreenViewRefresh(bool force);
// Gives the terminal back (an outside program runs, or the program ends).
void ScreenViewRelease();
// Takes it again and redraws everything.
void ScreenViewReclaim();
bool ScreenViewActive();

// What goes on the terminal beside the PC screen (the machine's character
// display, drawn by the devices) and where both go. Rows and columns count
// from 1.
struct ScreenPanel {
  std::vector<std::string> rows;     // UTF-8, one terminal row each
  uint16_t panelRow = 1, panelColumn = 1;
  uint16_t screenRow = 1, screenColumn = 1;
  uint16_t screenRows = 25, screenColumns = 80;   // of the PC screen, shown from there
  std::string notice;                // row 1 when the terminal is too small
  uint64_t nextChangeUs = ~uint64_t(0);  // the panel changes by itself then (a blink)
};
// Fills `panel` for a terminal of `columns` x `rows` at `nowUs` on the
// platform clock; false when there is nothing to show beside the screen.
using ScreenPanelHook = bool (*)(uint16_t columns, uint16_t rows, uint64_t nowUs, ScreenPanel& panel);
// A cheap mark of what the panel shows at `nowUs`: while it stays the same,
// the panel is not asked for again (the view asks often while a program
// runs). May be null.
using ScreenPanelMarkHook = uint64_t (*)(uint64_t nowUs);
// Set by the machine set-up before ScreenViewStart.
void ScreenViewSetPanel(ScreenPanelHook hook, ScreenPanelMarkHook mark);

// The PC screen rows shown from `first` (1-based) when only `shown` rows
// fit: from the top, unless the cursor row would be hidden; then the
// window ends at the cursor row.
uint8_t ScreenViewFirstRow(uint8_t cursorRow, uint16_t shown);

// UTF-8 of a code page 437 character as a terminal shows it.
const char* Cp437ToUtf8(unsigned char c);
