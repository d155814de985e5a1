// Storage of the genre groups and play options, filled at start-up.
#include "config/genre_lists.h"

TagEntry GenreGroupList[kMaxTagEntries];
uint16_t GenreGroupCount = 0;
TagEntry PlayOptionList[kMaxTagEntries];
uint8_t PlayOptionCount = 0;

void GenreListsReset() {
  for (TagEntry& e : GenreGroupList) e = TagEntry();
  for (TagEntry& e : PlayOptionList) e = TagEntry();
  GenreGroupCount = 0;
  PlayOptionCount = 0;
}
