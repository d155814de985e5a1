// The saved state velk.ini: the database name, help boxes, genre use, the
// tags of the genre groups and play options, and loop play.
#pragma once

// The version text velk.ini carries in its first line: the program's own
// (kVersionText, config/version.h); remchk sets its own before loading.
extern const char* StateVersionText;

// Reads velk.ini; when it cannot be opened, writes a fresh one instead.
void StateLoad();
// Writes velk.ini from the current values. The old file is replaced only by
// a whole new one; a failure is reported on the console and the old file stays.
void StateSave();

// Back to the state at program start (the simulated PC calls it before each test).
void StateReset();
