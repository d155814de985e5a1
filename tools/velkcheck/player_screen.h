// Our player's screen, drawn by velkplay itself, for checking velktsr.cfg.
#pragma once

#include <string>

#include "tools/velkcheck/check_types.h"

// Runs velkplay paused on a silent song and reads back its screen; false
// with the reason in `why` when there is no player or no screen.
bool VcDrawPlayerScreen(VcScreen& screen, std::string& why);
