// Texts of the programs are byte strings (code page 437) with a stated
// maximum length; every assignment cuts silently to it.
#pragma once

#include <string>

inline std::string Cut(const std::string& text, size_t max) {
  return text.size() <= max ? text : text.substr(0, max);
}
