// What the serial devices that are a host descriptor behind a COM port (a
// host serial line, lircd's socket) share: the setting value that names the
// host path, and one interrupt source for each port. The machine's wait
// sleeps on the port's descriptor; when it is readable, the device reads it
// in the main flow. A source's hooks take no port, so each port has its own
// record, made from the device's hooks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/interrupts.h"

// A setting value that is a host path ("/dev/ttyS0"); else false with
// `form` as what was expected.
bool SerialHostPathParse(const std::string& arg, const char* form, std::string& expected);

// A device's hooks for COM n (1..4).
struct SerialHostHooks {
  const char* name;            // the interrupt source's name
  int (*fd)(uint8_t n);        // its open descriptor, or -1: nothing to take
  int (*waitFd)(uint8_t n);    // the descriptor to wait on now, or -1
  void (*deliver)(uint8_t n);  // takes what the descriptor has
};

template <const SerialHostHooks& H, uint8_t N>
bool SerialHostPending(bool hostReady) {
  return hostReady && H.fd(N) >= 0;
}

template <const SerialHostHooks& H, uint8_t N>
void SerialHostDeliver() {
  H.deliver(N);
}

template <const SerialHostHooks& H, uint8_t N>
int SerialHostWaitFd() {
  return H.waitFd(N);
}

template <const SerialHostHooks& H, uint8_t N>
constexpr InterruptSource kSerialHostSource = {
    H.name, SerialHostPending<H, N>, SerialHostDeliver<H, N>, nullptr, SerialHostWaitFd<H, N>, true};

// Adds the device's source of COM n to the machine's (once).
template <const SerialHostHooks& H>
void SerialHostSourceAdd(uint8_t n) {
  static const InterruptSource* const sources[4] = {&kSerialHostSource<H, 1>, &kSerialHostSource<H, 2>,
                                                    &kSerialHostSource<H, 3>, &kSerialHostSource<H, 4>};
  if (n >= 1 && n <= 4) InterruptSourceAddDevice(sources[n - 1]);
}
