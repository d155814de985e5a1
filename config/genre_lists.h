// The genre groups and play options of the main configuration file: named
// entries the user tags on the display. Kept here, beside the saved state
// that stores their tags; the library reads and tags them.
#pragma once

#include <cstdint>
#include <string>

#include "config/short_string.h"

struct TagEntry {
  ShortString<40> name;
  ShortString<20> data;   // genre numbers as character codes, or command-line text
  bool tagged = false;
};

constexpr int kMaxTagEntries = 35;

extern TagEntry GenreGroupList[kMaxTagEntries];
extern uint16_t GenreGroupCount;
extern TagEntry PlayOptionList[kMaxTagEntries];
extern uint8_t PlayOptionCount;

// Back to the state at program start (the simulated PC calls it before each test).
void GenreListsReset();
