// Where TagLib is not installed: its figure is left out.
#include "bench/anchors.h"

bool TagLibInstalled() { return false; }

size_t TagLibReadAll(const std::vector<std::string>&) { return 0; }
