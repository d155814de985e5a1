// The program's version text: the front end shows it at start-up and the
// saved state carries it in its first line.
#pragma once

inline const char* const kVersionText = "1.49b2";
