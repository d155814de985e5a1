// Which machine file a tool of the machine looks at: the one named on its
// command line, else the running jukebox's (VELK_MACHINE, else the jukebox
// of the current folder or of VELK_DRIVES in the user's runtime folder).
// velkshow and velkview find the running jukebox through this one function.
#pragma once

#include <string>

// False with a message when there is none to look at (a private machine).
bool ToolMachineFile(const std::string& named, std::string& path, std::string& error);

// Opens the machine file `path` of a running jukebox for reading what it
// shows; a file that is not there (or empty) is named and not made. False
// with a message.
bool ToolOpenMachine(const std::string& path, std::string& error);
