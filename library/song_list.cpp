// The library's hooks into the front end, unset until start-up sets them.
#include "library/song_list.h"

LibraryHooksRecord LibraryHooks;

void LibraryHooksReset() { LibraryHooks = LibraryHooksRecord(); }
