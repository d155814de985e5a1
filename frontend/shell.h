// Running outside programs through the command interpreter: the player and
// the commands of "SHELL" and "PLAY" menu entries. Around every run the
// front end hands the terminal, its keyboard and NumLock over and takes
// them back, then sets the display up again.
#pragma once

#include <cstdint>
#include <string>

// Runs `command` through the command interpreter (" /C " + command); an empty
// command starts the interpreter for the user to leave with EXIT. Failures
// are not reported; the front end goes on as after a normal run.
void ShellRun(const std::string& command);

// Starts the interpreter named by COMSPEC (else the small PC's own, velkcmd)
// with `parameters`; 0 or a DOS error code (2 when there is no interpreter).
uint16_t RunProgram(const std::string& parameters);

// The interpreter RunProgram starts: COMSPEC, else velkcmd next to velk.
std::string ShellInterpreter();

// Whether the setting Player is empty (or blank): then the display says so
// with a message box and the caller starts nothing, since the word after the
// player's place would be taken for the program.
bool ShellPlayerMissing();
// The player started with `command` through ShellRun, unless Player is
// empty (ShellPlayerMissing); the song library's way to play (LibraryHooks).
void ShellPlayCommand(const std::string& command);

// Before an outside program: when NumLock is on and the setting NumLockOff
// is set, NumLock is switched off and the keyboard lights brought in line.
void NumLockHandOver();
