// Display kind 4: the VFD on the parallel port.
//
// Bus cycle as on the HD44780: the byte goes to the data register, the
// control register raises E with RS and R/W at their levels, a counting loop
// holds it, and E drops again; the module latches on the falling edge.
#include "display/vfd.h"

#include "config/ini.h"
#include "display/lcd_driver.h"
#include "display/parallel_lcd.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"

uint16_t VfdDataPort = 0;
uint16_t VfdControlPort = 0;
uint16_t VfdCharDelay = 0;
uint16_t VfdControlDelay = 0;
uint8_t VfdRsPin = 0, VfdRwPin = 0, VfdEnablePin = 0;
uint8_t VfdDataHigh = 0, VfdDataLow = 0, VfdCmdHigh = 0, VfdCmdLow = 0;

namespace {

// The VFD's command bytes.
constexpr uint8_t kPosition = 0x10;   // the next command byte is the linear position
constexpr uint8_t kNormalMode = 0x11;
constexpr uint8_t kCursorOn = 0x13;
constexpr uint8_t kCursorOff = 0x14;
constexpr uint8_t kReset = 0x1F;      // clears the glass
constexpr uint8_t kCharBase = 0x40;   // + 8 n: the rows of custom character n follow

bool gNoPortReported = false;

uint8_t High(uint8_t pin) { return pin < kParPinCount ? PinHighBit[pin] : 0; }
uint8_t Low(uint8_t pin) { return pin < kParPinCount ? PinLowBit[pin] : 0; }

// Without a base address nothing is written: port 0 and its neighbours
// belong to the DMA controller on a PC.
void PortOut(uint16_t port, uint8_t value) {
  if (VfdDataPort != 0) Out(port, value);
}

void Write(uint8_t v, uint8_t high, uint8_t low, uint16_t pause) {
  PortOut(VfdDataPort, v);
  PortOut(VfdControlPort, high);
  BusyLoop(pause);
  PortOut(VfdControlPort, low);
}

}  // namespace

// No line command, no display-off and nothing to release.
const LcdDriver kVfdLcdDriver = {
    .readConfig = VfdReadConfig,
    .useSize = nullptr,
    .init = VfdInit,
    .clear = VfdClear,
    .gotoXY = VfdGotoXY,
    .writeChar = VfdWriteChar,
    .writeLine = nullptr,
    .defineChar = VfdDefineChar,
    .cursorOn = VfdCursorOn,
    .cursorOff = VfdCursorOff,
    .displayOff = nullptr,
    .close = nullptr,
};

void VfdReadConfig(const std::string& section) {
  VfdCharDelay = uint16_t(IniReadInt(section, "CharDelay"));
  VfdControlDelay = uint16_t(IniReadInt(section, "ControlDelay"));
  const uint16_t port = uint16_t(IniReadInt(section, "LPTPort"));
  if (port != 0) VfdDataPort = port;
  VfdControlPort = uint16_t(VfdDataPort + 2);
  if (VfdDataPort == 0 && !gNoPortReported) {
    ConWriteLine("LCD: no LPTPort set in velklcd.cfg, display output is off.");
    gNoPortReported = true;
  }
  VfdRsPin = uint8_t(IniReadInt(section, "RS_Pin"));
  VfdRwPin = uint8_t(IniReadInt(section, "RW_Pin"));
  VfdEnablePin = uint8_t(IniReadInt(section, "Enable_Pin"));
  VfdDataHigh = uint8_t(High(VfdEnablePin) + Low(VfdRwPin) + High(VfdRsPin));
  VfdDataLow = uint8_t(Low(VfdEnablePin) + Low(VfdRwPin) + High(VfdRsPin));
  VfdCmdHigh = uint8_t(High(VfdEnablePin) + Low(VfdRwPin) + Low(VfdRsPin));
  VfdCmdLow = uint8_t(Low(VfdEnablePin) + Low(VfdRwPin) + Low(VfdRsPin));
}

void VfdWriteCommand(uint8_t v) { Write(v, VfdCmdHigh, VfdCmdLow, VfdControlDelay); }
void VfdWriteData(uint8_t v) { Write(v, VfdDataHigh, VfdDataLow, VfdCharDelay); }

void VfdInit() {
  for (uint8_t v : {0x3F, 0x3F, 0x3F, 0x08, 0x1F, 0x06, 0x14, 0x02, 0x11}) VfdWriteCommand(v);
  Delay(1);
  Delay(50);
}

void VfdClear() {
  VfdWriteCommand(kReset);
  VfdWriteCommand(kNormalMode);
  VfdCursorOff();
}

void VfdGotoXY(uint8_t line, uint8_t column, uint8_t length) {
  VfdWriteCommand(kNormalMode);
  VfdWriteCommand(kPosition);
  VfdWriteCommand(uint8_t((line - 1) * length + column - 1));
}

void VfdWriteChar(uint8_t c) { VfdWriteData(c); }

void VfdDefineChar(uint8_t n, const uint8_t rows[8]) {
  VfdWriteCommand(uint8_t(kCharBase + 8 * n));
  for (int r = 0; r < 8; ++r) VfdWriteData(rows[r]);
  BusyLoop(VfdCharDelay);
}

void VfdCursorOn() { VfdWriteCommand(kCursorOn); }
void VfdCursorOff() { VfdWriteCommand(kCursorOff); }

void VfdLcdReset() {
  VfdDataPort = VfdControlPort = 0;
  VfdCharDelay = VfdControlDelay = 0;
  VfdRsPin = VfdRwPin = VfdEnablePin = 0;
  VfdDataHigh = VfdDataLow = VfdCmdHigh = VfdCmdLow = 0;
  gNoPortReported = false;
}
