// Splitting a song's info text into its fields.
#include "library/song_info.h"

namespace {

// The part after the first "-", or the whole text when it has none.
std::string AfterDash(const std::string& text) {
  const size_t dash = text.find('-');
  return dash == std::string::npos ? text : text.substr(dash + 1);
}

// The part before the first "-", or the whole text when it has none.
std::string BeforeDash(const std::string& text) { return text.substr(0, text.find('-')); }

}  // namespace

std::string CleanTagText(const std::string& text) {
  std::string u = text;
  while (!u.empty() && u.back() == ' ') u.pop_back();
  for (char& c : u)
    if (c == '_') c = ' ';
  return u;
}

std::string SongInfoField(const std::string& text, int k) {
  const std::string u = CleanTagText(text);
  switch (k) {
    case 1:
      return BeforeDash(u);
    case 2:
      return BeforeDash(AfterDash(u));
    case 3: {
      // The album needs a "-" after it: ART-TITLE has none.
      const std::string v = AfterDash(AfterDash(u));
      const size_t dash = v.find('-');
      return dash == std::string::npos ? std::string() : v.substr(0, dash);
    }
    default:
      return {};
  }
}

int16_t SongInfoGenre(const std::string& text) {
  const int32_t n = DecimalValue(AfterDash(AfterDash(AfterDash(CleanTagText(text)))));
  return n < INT16_MIN || n > INT16_MAX ? int16_t(0) : int16_t(n);
}

int32_t DecimalValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    n = n * 10 + (text[i] - '0');
    if (n > int64_t(INT32_MAX) + 1) return 0;
  }
  if (negative) n = -n;
  return n > INT32_MAX ? 0 : int32_t(n);
}
