// Which machine file a tool of the machine looks at: the one named on its
// command line, else VELK_MACHINE, else MACHINE.VLK in the current folder
// (the demo jukebox's). velkshow and velkview find the running jukebox
// through this one function.
#pragma once

#include <string>

std::string ToolMachineFile(const std::string& named);

// Opens the machine file `path` of a running jukebox for reading what it
// shows; a file that is not there (or empty) is named and not made. False
// with a message.
bool ToolOpenMachine(const std::string& path, std::string& error);
