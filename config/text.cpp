// The pure text operations.
#include "config/text.h"

#include <algorithm>

// Helpers that build a new string and leave their argument untouched, used for laying out and
// cleaning text byte by byte.
std::string CentreText(const std::string& text, size_t width) {
  std::string s = text;
  while (s.size() < width) {
    if (s.size() % 2 == 0)
      s.insert(s.begin(), ' ');
    else
      s.push_back(' ');
  }
  return s;
}

std::string CentreInLine(const std::string& text, size_t width) {
  // Also keeps the unsigned subtraction below from wrapping around.
  if (text.size() >= width) return text;
  const std::string margin((width - text.size()) / 2, ' ');
  // An odd remainder is dropped: "abc" in width 6 gets one blank on each side, 5 characters in
  // all.
  return margin + text + margin;
}

std::string Spaces(uint8_t n) { return std::string(n, ' '); }

std::string IntToText(int32_t v) { return std::to_string(v); }

std::string UpperCase(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string TrimLeft(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // All-blank text needs its own case, since substr would throw on npos.
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string RemoveChar(const std::string& text, char c) {
  std::string s = text;
  s.erase(std::remove(s.begin(), s.end(), c), s.end());
  return s;
}
