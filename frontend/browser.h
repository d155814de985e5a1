// The song-list browsers: SongListBrowse over a list of songs (search
// results, the playlist under review) with tagging into the playlist, and
// DatabaseBrowse through every song of the database. Each song takes two
// display lines (title; artist and album) behind a four-column number field;
// texts too long for the rest of the line scroll back and forth.
#pragma once

#include <cstdint>
#include <string>

#include "config/short_string.h"
#include "frontend/playlist.h"

// One display line of a browser: its full text, the part shown from column
// 5, the first character of that part (from 1), the direction and the pause
// counter at either end.
struct ScrollLine {
  ShortString<255> full;
  std::string shown;
  uint16_t position = 1;
  bool forward = true;
  uint16_t pause = 0;
};

extern ScrollLine ScrollLines[4];

// Tags minus untags since SongListBrowse opened: 0 means Enter plays the
// song under the cursor alone, anything else plays the playlist.
extern int16_t TagBalance;

// Browses entries 1..n of `list` (list[0..n-1]) until ExitChar; tagging
// changes the entries' flags and the playlist at once.
void SongListBrowse(SongListEntry* list, uint16_t n);
// Command 42: the playlist, every entry tagged, in SongListBrowse.
void PlaylistReview();
// Command 21: every song of the database.
void DatabaseBrowse();
// The song number the user types ("Jump to"), or 0.
int16_t JumpToSong();
// The help screen: the texts of `lines` scroll up the display one by one.
// `count` help lines.
void BrowserHelp(const char* const* lines, int count);
// Every backslash turned into a slash.
std::string SlashForm(const std::string& text);
// One step of the scrolling of display line `line` (1..4), whose window is
// LcdLength - 4 characters wide.
void BrowserScrollStep(uint8_t line);

// Back to the state at program start (the simulated PC calls it before each test).
void BrowserReset();
