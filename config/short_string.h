// Texts of the programs are byte strings (code page 437) with a stated
// maximum length; every assignment cuts silently to it.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>

inline std::string Cut(const std::string& text, size_t max) {
  return text.size() <= max ? text : text.substr(0, max);
}

// A text of at most N characters whose width is behaviour: assigning,
// appending or resizing cuts it to N, so a width lives in the field's type
// instead of in a Cut at every assignment. It reads as the std::string it
// is (comparisons, "+", find, substr, passing as const std::string&).
// What could grow it past N without the cut is not offered (insert,
// replace); a plain std::string reference to it can still shrink it.
template <size_t N>
struct ShortString : std::string {
  static constexpr size_t kMax = N;

  ShortString() = default;
  ShortString(const std::string& text) : std::string(Cut(text, N)) {}
  ShortString(const char* text) : ShortString(std::string(text)) {}

  ShortString& operator=(const std::string& text) {
    std::string::operator=(Cut(text, N));
    return *this;
  }
  ShortString& operator=(const char* text) { return *this = std::string(text); }
  ShortString& operator+=(const std::string& text) { return *this = static_cast<const std::string&>(*this) + text; }
  ShortString& operator+=(const char* text) { return *this += std::string(text); }
  ShortString& operator+=(char c) {
    if (size() < N) std::string::push_back(c);
    return *this;
  }
  void push_back(char c) { *this += c; }
  ShortString& append(const std::string& text) { return *this += text; }
  void resize(size_t n, char c = '\0') { std::string::resize(n < N ? n : N, c); }
  void assign(const std::string& text) { *this = text; }

  template <typename... A>
  void insert(A&&...) = delete;
  template <typename... A>
  void replace(A&&...) = delete;
};

// Test failures and logs show the text itself.
template <size_t N>
void PrintTo(const ShortString<N>& text, std::ostream* os) {
  *os << '"' << static_cast<const std::string&>(text) << '"';
}
