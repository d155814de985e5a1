// One entry of a song list, the shape the playlist, the search results and
// the song-list browser share, and the hook through which the library hands
// a list of songs up to the front end's browser.
#pragma once

#include <cstdint>
#include <string>

// A song number (1..TotalSongs, 0 = an empty slot) and a tagged flag.
struct SongListEntry {
  uint16_t song = 0;
  uint8_t tagged = 0;
};

// A song list holds at most this many entries.
constexpr uint16_t kSongListMax = 300;

// The library's ways up into the front end, each set once at start-up by the
// front end (FrontEndHooksSet) and left unset in a program without it.
struct LibraryHooksRecord {
  // Opens the song-list browser on entries 1..n of `list` (the search
  // results); unset, the results are only kept.
  void (*BrowseSongs)(SongListEntry* list, uint16_t n) = nullptr;
  // Starts the player with `command` (the player and its arguments) through
  // the command interpreter, as a PLAY entry does; an empty Player gives its
  // message and runs nothing. Unset, nothing is played.
  void (*PlayCommand)(const std::string& command) = nullptr;
};

extern LibraryHooksRecord LibraryHooks;

// Back to the state at program start (the simulated PC calls it before each test).
// The hooks are unset again.
void LibraryHooksReset();
