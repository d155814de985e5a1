// libFuzzer target for the UTF-8 to code page 437 conversion: any bytes give
// a text of at most the maximum, without a code below blank.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "library/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t max = data[0];
  const std::string out = Utf8ToCp437(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), max);
  if (out.size() > max) {
    std::fprintf(stderr, "cp437_fuzz: %zu characters for a maximum of %zu\n", out.size(), max);
    std::abort();
  }
  for (unsigned char c : out) {
    if (c < 0x20) {
      std::fprintf(stderr, "cp437_fuzz: code %u in the text\n", c);
      std::abort();
    }
  }
  return 0;
}
