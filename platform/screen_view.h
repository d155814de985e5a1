// The text screen shown live on a terminal: code page 437 as the matching
// Unicode characters, attributes as colours, the PC cursor as the terminal's.
// The terminal is put back as it was at exit, also after a signal.
#pragma once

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

// UTF-8 of a code page 437 character as a terminal shows it.
const char* Cp437ToUtf8(unsigned char c);
