// The mark of the device registers.
#include "devices/board/device_area.h"

#include <cstddef>

uint64_t MachineGlassMark(uint64_t) {
  // FNV-1a over the device registers: every write a display takes changes
  // them. The blink needs no part here: the panel says when it changes.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&Devices());
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < sizeof(DeviceArea); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
