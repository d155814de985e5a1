// The menu engine: walks velkmenu.cfg from section to section, shows each
// section in the list chooser and carries out the chosen entry: another
// section ("[name]"), a shell command ("SHELL c command"), a play command
// ("PLAY c command", which ends the walk), "Quit", or a built-in command by
// its number (through MenuHooks).
#pragma once

#include <cstdint>
#include <string>

#include "config/short_string.h"

// One entry of the section being shown.
struct MenuEntry {
  ShortString<100> Disp;
  ShortString<100> Data;
};

// A section holds at most as many entries as the chooser can show; entries
// after these are not read.
constexpr int kMenuMaxEntries = 300;

// The entries of the section being shown (empty between two sections).
extern MenuEntry MenuEntries[kMenuMaxEntries];
extern uint16_t MenuEntryCount;

// The engine's way to the built-in commands (frontend/menu_commands.h), which
// sit above it: they browse and play, and playing runs a menu section. Set
// once at start-up (FrontEndHooksSet); unset, a number entry does nothing.
struct MenuHooksRecord {
  void (*RunCommand)(int16_t code) = nullptr;
};

extern MenuHooksRecord MenuHooks;

// Replaces $HELPBOXES, $USEGENRES, $FILEINFO, $PLAYOPTIONS and $MP3PROG (found
// in any case, first occurrence of each only) and rebuilds PlayOptions first.
// The result is cut to 255 characters.
std::string MenuExpandDirectives(const std::string& text);

// Runs a walk from `section` until it ends: at a "PLAY" entry, a confirmed
// quit, or a section without entries. Returns at once while QuitRequested
// is set. A walk that takes 100 steps in a row without showing a menu
// (sections of one entry leading to one another) ends as a section without
// entries does, with the "Error in Menu config file!" lines. A SHELL or PLAY
// command whose program is $MP3PROG while Player is empty is not run: the
// display says that the player is not set (a PLAY entry still ends the walk).
void MenuRun(const std::string& section);

// Reads the section's entries and gives the chosen Data value: at once for a
// section of one entry, "Error" for a section without entries. Ends the
// program (exit code 0) when velkmenu.cfg cannot be opened.
std::string MenuShowSection(const std::string& section);

// "Quit Player?" on the display; true for yes.
bool MenuAskQuit();

// Chooses between the two button-map files (settings OBRI and MPXPlay) and
// "Cancel"; the chosen name, or "" for Cancel.
std::string MenuChooseMapFile();

// Back to the state at program start (the simulated PC calls it before each test).
// The hook is unset again.
void MenuReset();
