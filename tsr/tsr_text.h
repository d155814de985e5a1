// Fixed-size texts of the resident program: a length byte and up to 255
// characters, as the interrupt handlers need them (no allocation). Positions
// count from 1; reads outside the text give nothing.
#pragma once

#include <cstdint>
#include <cstring>

struct TsrText {
  static constexpr int kMax = 255;
  uint8_t len = 0;
  char ch[kMax] = {};

  TsrText() = default;
  TsrText(const char* s) { Add(s); }  // NOLINT: texts are written as literals

  void Clear() { len = 0; }
  void Add(char c) {
    if (len < kMax) ch[len++] = c;
  }
  void Add(const char* s) {
    while (*s) Add(*s++);
  }
  void Add(const char* s, int n) {
    for (int i = 0; i < n; ++i) Add(s[i]);
  }
  void Add(const TsrText& t) {
    const int n = t.len;  // t may be this text
    for (int i = 0; i < n; ++i) Add(t.ch[i]);
  }
  void Cut(int max) {
    if (max < 0) max = 0;
    if (len > max) len = uint8_t(max);
  }
  // The character at 1-based `pos`, or 0 outside the text.
  char At(int pos) const { return pos >= 1 && pos <= len ? ch[pos - 1] : '\0'; }
  char Last() const { return len ? ch[len - 1] : '\0'; }
  void DropLast() {
    if (len) --len;
  }
  bool Is(const char* s) const { return std::strlen(s) == len && std::memcmp(ch, s, len) == 0; }
  bool operator==(const TsrText& o) const { return len == o.len && std::memcmp(ch, o.ch, len) == 0; }
  // Characters `from` to `to` (1-based, both included), clipped to the text.
  TsrText Range(int from, int to) const {
    TsrText r;
    if (from < 1) from = 1;
    if (to > len) to = len;
    for (int i = from; i <= to; ++i) r.Add(ch[i - 1]);
    return r;
  }
  // From `from` to the end.
  TsrText From(int from) const { return Range(from, len); }
};

// A number written as the configuration reader reads one: leading blanks, an
// optional sign, decimal digits or "$" and hexadecimal digits, nothing else;
// the low 16 bits of a 32-bit value, 0 for anything malformed.
int16_t TsrTextToInt(const TsrText& t);

// `value` in decimal.
TsrText TsrNumberText(uint32_t value);
