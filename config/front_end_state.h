// Run-time state that several parts of the front end share. Start-up sets
// the initial values; the saved state (velk.ini) overrides some of them.
#pragma once

#include <string>

struct FrontEndStateRecord {
  bool Verbose = false;
  std::string DatabaseName;   // 30
  bool HelpBoxes = false;
  bool UseGenres = false;
  bool LoopPlay = false;
  bool ScrollMode = false;
  bool QuitRequested = false;
  std::string CurrentMenu;    // 100
  std::string FileInfo;       // 255
  std::string PlayOptions;    // 255
};

extern FrontEndStateRecord FrontEndState;

// Back to the state at program start (the simulated PC calls it before each test).
void FrontEndStateReset();
