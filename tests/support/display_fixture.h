// Test helpers for the character display: a velklcd.cfg written from a
// small record, a fixture that starts the simulated PC with it, and a
// recorder of port writes that decodes the HD44780 bus cycles it saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"

// A display as velklcd.cfg describes it. Line offsets of 0xFF are filled in
// to match the emulated glass: 00h, 40h, then lines 3 and 4 at 00h/40h of
// the second controller on a 4x40, else at 00h/40h + length.
struct LcdPanelConfig {
  int lines = 2;
  int length = 16;
  int kind = 1;
  int rs = 16, rw = 14, e = 1, e2 = 0;
  bool fourBit = false;
  int lptPort = 888;  // 0 leaves the key out
  int charDelay = 0;
  int controlDelay = 0;
  int offsets[4] = {0xFF, 0xFF, 0xFF, 0xFF};
};

inline std::string LcdConfigText(const LcdPanelConfig& p) {
  int off[4];
  const bool twoControllers = p.lines == 4 && p.length == 40;
  const int fill[4] = {0, 64, twoControllers ? 0 : p.length, twoControllers ? 64 : 64 + p.length};
  for (int i = 0; i < 4; ++i) off[i] = p.offsets[i] == 0xFF ? fill[i] : p.offsets[i];
  std::string s = "[LCD Settings]\r\nlcdlines=" + std::to_string(p.lines) +
                  "\r\nlcdlength=" + std::to_string(p.length) + "\r\nLCD=Test Panel\r\n\r\n";
  // A section of another kind first: only the one "LCD" names is read.
  s += "[Other Panel]\r\nLCDType=2\r\nLPTPort=632\r\nRS_Pin=1\r\n\r\n";
  s += "[Test Panel]\r\nLCDType=" + std::to_string(p.kind) + "\r\n";
  if (p.lptPort != 0) s += "LPTPort=" + std::to_string(p.lptPort) + "\r\n";
  s += "RS_Pin=" + std::to_string(p.rs) + "\r\nRW_Pin=" + std::to_string(p.rw) +
       "\r\nEnable_Pin=" + std::to_string(p.e) + "\r\nEnable_Pin2=" + std::to_string(p.e2) +
       "\r\n4bit=" + (p.fourBit ? "1" : "0") + "\r\nCharDelay=" + std::to_string(p.charDelay) +
       "\r\nControlDelay=" + std::to_string(p.controlDelay) + "\r\n";
  for (int i = 0; i < 4; ++i)
    s += "Line" + std::to_string(i + 1) + "Offset=" + std::to_string(off[i]) + "\r\n";
  return s;
}

// Every port write made while attached, in order.
struct PortRecorder {
  struct Write {
    uint16_t port;
    uint8_t value;
  };
  std::vector<Write> writes;

  // Claims `count` ports from `first` (taking them from whatever had them).
  void Attach(uint16_t first, uint16_t count) {
    PortAttach(first, count, PortDevice{nullptr, Record, this});
  }
  static void Record(void* self, uint16_t port, uint8_t value) {
    static_cast<PortRecorder*>(self)->writes.push_back({port, value});
  }
};

// The level of connector pin `pin` for a control-register value (pins 1, 14
// and 17 inverted by the port; 0 = not wired, low).
inline bool ControlPinLevel(uint8_t control, int pin) {
  switch (pin) {
    case 1: return !(control & 0x01);
    case 14: return !(control & 0x02);
    case 16: return (control & 0x04) != 0;
    case 17: return !(control & 0x08);
    default: return false;
  }
}

// A write cycle a controller latched: on the falling edge of its E line,
// with RS and the data bus as they stood.
struct BusCycle {
  int controller;  // 1 or 2
  bool rs;
  uint8_t data;
  bool operator==(const BusCycle&) const = default;
};

// The cycles an 8-bit wiring sees in the writes to a port at `base`. E lines
// start low.
inline std::vector<BusCycle> DecodeCycles(const std::vector<PortRecorder::Write>& writes, uint16_t base,
                                          const LcdPanelConfig& p) {
  std::vector<BusCycle> cycles;
  uint8_t data = 0;
  bool e[2] = {false, false};
  bool rs = false;
  for (const PortRecorder::Write& w : writes) {
    if (w.port == base) {
      data = w.value;
      continue;
    }
    if (w.port != base + 2) continue;
    const bool now[2] = {ControlPinLevel(w.value, p.e), ControlPinLevel(w.value, p.e2)};
    for (int k = 0; k < 2; ++k)
      if (e[k] && !now[k]) cycles.push_back({k + 1, rs, data});
    e[0] = now[0];
    e[1] = now[1];
    rs = ControlPinLevel(w.value, p.rs);
  }
  return cycles;
}

// The custom character sets as the display must hold them, row by row from
// the top (5 bits, bit 4 the left pixel), written out here on their own so
// that a change of the program's tables shows.
inline constexpr uint8_t kExpectedLogoRows[8][8] = {
    {0, 16, 24, 28, 28, 30, 30, 31}, {1, 3, 7, 7, 15, 15, 31, 31}, {0, 0, 31, 31, 31, 31, 31, 31},
    {31, 31, 31, 0, 0, 0, 0, 0},     {0, 0, 0, 0, 0, 24, 30, 31},   {31, 30, 24, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 31, 31, 31},     {2, 3, 2, 2, 2, 14, 30, 12},
};
inline constexpr uint8_t kExpectedSparkleRows[8][8] = {
    {0, 0, 0, 4, 0, 0, 0, 0},       {0, 0, 4, 14, 4, 0, 0, 0},       {0, 4, 14, 31, 14, 4, 0, 0},
    {4, 4, 14, 31, 14, 4, 4, 0},    {0, 4, 14, 31, 31, 14, 4, 0},    {4, 4, 14, 31, 31, 14, 4, 4},
    {4, 21, 14, 31, 31, 14, 21, 4}, {21, 21, 14, 31, 31, 14, 21, 21},
};

inline std::string Padded(const std::string& s, size_t length) {
  return s.size() >= length ? s : s + std::string(length - s.size(), ' ');
}

// A simulated PC whose velklcd.cfg (and emulated panel) comes from a record.
class DisplayTest : public ::testing::Test {
 protected:
  void Start(const LcdPanelConfig& p) {
    pc.WriteFile("velklcd.cfg", LcdConfigText(p));
    pc.Start();
  }
  SimPc pc;
};
