// The tag list: genre groups or play options on the display, with a cursor
// the user moves and a tag mark the user toggles.
#pragma once

#include "config/genre_lists.h"

// Shows the `count` entries of `list`; EnterChar toggles the cursor entry's
// tag, UpChar and DownChar move the cursor (wrapping at both ends), ExitChar
// leaves. The tags are then written to the saved state.
void TagList(TagEntry* list, int count);
