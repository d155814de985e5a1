// libFuzzer target for the terminal key decoder of the platform keyboard:
// raw terminal bytes, delivered in pieces, turned into keystrokes by the
// terminal decoder.
// The first input byte sets the piece length. Every piece ends with the
// decoder waiting only on an unfinished escape sequence; a final flush
// leaves nothing; no more keystrokes come out than bytes went in, and a
// byte other than ESC gives exactly the keystroke KeystrokeOfByte names.
#include "platform/bios/keyboard.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<uint16_t> gKeys;
std::string gTermBytes;

// Every keystroke the decoder made, none lost.
void CollectKey(uint8_t scan, uint8_t character) { gKeys.push_back(uint16_t((scan << 8) | character)); }

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "terminal_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MachineOpenPrivate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 16;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  gKeys.clear();
  gTermBytes.clear();
  for (size_t at = 0; at < bytes.size(); at += piece) {
    gTermBytes.append(bytes, at, piece);
    TerminalDecodeKeys(gTermBytes, false, CollectKey);
    if (!gTermBytes.empty() && gTermBytes[0] != 27) Fail("a piece left bytes that are no escape sequence");
    if (gTermBytes.size() > 8) Fail("an unfinished sequence longer than any known one");
  }
  TerminalDecodeKeys(gTermBytes, true, CollectKey);
  if (!gTermBytes.empty()) Fail("a flush left bytes");
  if (gKeys.size() > bytes.size()) Fail("more keystrokes than bytes");
  if (bytes.find('\x1b') == std::string::npos) {
    if (gKeys.size() != bytes.size()) Fail("a plain byte gave no keystroke");
    for (size_t i = 0; i < bytes.size(); ++i)
      if (gKeys[i] != KeystrokeOfByte(uint8_t(bytes[i]))) Fail("a plain byte gave another keystroke");
  }
  return 0;
}
