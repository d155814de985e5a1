// The PC's I/O ports. IN and OUT go to the device attached at that address;
// a port with nothing attached reads FFh and ignores writes, as an empty bus.
#pragma once

#include <cstdint>

uint8_t In(uint16_t port);
void Out(uint16_t port, uint8_t value);

// A device claims `count` ports from `first` on. `context` is handed back to
// its two functions.
struct PortDevice {
  uint8_t (*read)(void* context, uint16_t port);
  void (*write)(void* context, uint16_t port, uint8_t value);
  void* context;
};
void PortAttach(uint16_t first, uint16_t count, PortDevice device);
void PortDetach(uint16_t first, uint16_t count);
void PortDetachAll();
