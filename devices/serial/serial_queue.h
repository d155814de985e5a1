// The bytes an emulated serial device has for the line: a small fixed ring.
#pragma once

#include <cstdint>

struct SerialQueue {
  uint8_t bytes[64];
  uint8_t head = 0;
  uint8_t count = 0;

  void Clear() { head = count = 0; }
  bool Room(uint8_t n) const { return count + n <= sizeof bytes; }
  void Put(uint8_t b) {
    bytes[(head + count) % sizeof bytes] = b;
    ++count;
  }
  bool Take(uint8_t& b) {
    if (count == 0) return false;
    b = bytes[head];
    head = uint8_t((head + 1) % sizeof bytes);
    --count;
    return true;
  }
};
