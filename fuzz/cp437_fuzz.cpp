// libFuzzer target for the conversions to code page 437: any bytes, read as
// UTF-8 and as UTF-16 of either byte order, give a text of at most the
// maximum, without a code below blank. The UTF-8 check of ID3v1 fields
// agrees with itself: a run that is valid stays valid when cut short by up
// to three bytes, the cut then named as its cut tail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/cp437.h"

namespace {

void CheckText(const char* what, const std::string& out, size_t max) {
  if (out.size() > max) {
    std::fprintf(stderr, "cp437_fuzz: %s: %zu characters for a maximum of %zu\n", what, out.size(), max);
    std::abort();
  }
  for (unsigned char c : out) {
    if (c < 0x20) {
      std::fprintf(stderr, "cp437_fuzz: %s: code %u in the text\n", what, c);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t max = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckText("UTF-8", Utf8ToCp437(bytes, max), max);
  CheckText("UTF-16LE", Utf16ToCp437(bytes, false, max), max);
  CheckText("UTF-16BE", Utf16ToCp437(bytes, true, max), max);
  const Utf8Check whole = Utf8Examine(bytes);
  if (whole.valid && whole.cutTail > 3) {
    std::fprintf(stderr, "cp437_fuzz: a cut tail of %zu bytes\n", whole.cutTail);
    std::abort();
  }
  if (whole.valid && whole.cutTail == 0) {
    for (size_t cut = 1; cut <= 3 && cut <= bytes.size(); ++cut) {
      const Utf8Check part = Utf8Examine(bytes.substr(0, bytes.size() - cut));
      if (!part.valid || part.cutTail > 3) {
        std::fprintf(stderr, "cp437_fuzz: valid UTF-8 cut by %zu bytes is no longer valid\n", cut);
        std::abort();
      }
    }
  }
  return 0;
}
