// Other tag readers timed on the same files as our scan: TagLib, the
// library most players use (built in when CMake finds it).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether TagLib is built in.
bool TagLibInstalled();
// Reads the tag of every file with TagLib; the number of files whose tag it
// read (0 without TagLib).
size_t TagLibReadAll(const std::vector<std::string>& hostPaths);
