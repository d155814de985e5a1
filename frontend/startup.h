// The entry of velk: start-up in its fixed order with its console lines, the
// menu from "Start Menu", and shut-down.
//
// Command line: velk [configuration file [any second argument]]. The first
// argument names the main configuration file (else VELK.CFG); a second one
// sets verbose mode: every progress line is written and the start waits for
// Enter on the PC keyboard before the menu.
#pragma once

#include <string>
#include <vector>

// Sets the hooks through which the widgets and the library reach up into the
// front end (UiHooks.ExpandDirectives, LibraryHooks.BrowseSongs), and the
// menu engine reaches the built-in commands (MenuHooks.RunCommand). The
// first step of VelkStartUp.
void FrontEndHooksSet();

// Brings everything up, from the start line to the sparkle characters.
// False when the program is to end at once, with `exitCode` (1 for a main
// configuration file that cannot be opened, 0 for a PlaylistDir without its
// final backslash); nothing needs to be shut down then.
bool VelkStartUp(const std::vector<std::string>& args, int& exitCode);

// Takes everything down and writes velk.ini; the program then ends with 0.
void VelkShutDown();

// Start-up, the menu engine from "Start Menu" until it returns, shut-down.
// The exit code the program ends with.
int VelkRun(const std::vector<std::string>& args);
