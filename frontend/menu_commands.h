// The built-in commands the menus reach by number (a "Data" value that is
// neither a section, SHELL, PLAY nor Quit): the database, search, playlist,
// playing, CD, genre, remote-control and sort commands. Start-up hands
// MenuCommand to the menu engine (MenuHooks.RunCommand), since the commands
// themselves run menu sections.
#pragma once

#include <cstdint>

// Performs the built-in command `code`, after its help boxes when help boxes
// are on; numbers without a command do nothing.
void MenuCommand(int16_t code);
// Whether `code` is a built-in command (the configuration checker asks).
bool MenuCommandKnown(int16_t code);
