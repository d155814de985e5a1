// Run-time state that several parts of the front end share. Start-up sets
// the initial values; the saved state (velk.ini) overrides some of them.
#pragma once

#include <string>

#include "config/short_string.h"

struct FrontEndStateRecord {
  bool Verbose = false;
  ShortString<30> DatabaseName;
  bool HelpBoxes = false;
  bool UseGenres = false;
  bool LoopPlay = false;
  bool ScrollMode = false;
  bool QuitRequested = false;
  ShortString<100> CurrentMenu;
  ShortString<255> FileInfo;
  ShortString<255> PlayOptions;
};

extern FrontEndStateRecord FrontEndState;

// Back to the state at program start (the simulated PC calls it before each test).
void FrontEndStateReset();
