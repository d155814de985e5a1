// Storage of the genre groups and play options, filled at start-up.
#include "config/genre_lists.h"

TagEntry GenreGroupList[kMaxTagEntries];
uint16_t GenreGroupCount = 0;
TagEntry PlayOptionList[kMaxTagEntries];
uint8_t PlayOptionCount = 0;
