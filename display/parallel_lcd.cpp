// Display kind 1: HD44780-type controller(s) on the parallel port.
//
// Bus cycle: the byte goes to the data register first, then the control
// register raises E with RS and R/W at their levels, a counting loop holds
// it, and E drops again; the controller latches RS and the data bus on the
// falling edge. On a 4x40 glass the enable line of the controller not being
// written is held low throughout, so only one controller ever sees the edge.
#include "display/parallel_lcd.h"

#include "config/ini.h"
#include "display/lcd_driver.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"

uint16_t ParDataPort = 0;
uint16_t ParStatusPort = 0;
uint16_t ParControlPort = 0;
uint16_t ParCharDelay = 0;
uint16_t ParControlDelay = 0;
bool ParFourBit = false;
uint8_t ParRsPin = 0, ParRwPin = 0, ParEnablePin = 0, ParEnablePin2 = 0;
uint8_t ParLineOffset[4] = {0, 0, 0, 0};
bool ParSecondSelected = false;
uint8_t CtrlDataHigh = 0, CtrlDataLow = 0, CtrlCmdHigh = 0, CtrlCmdLow = 0;

namespace {

bool gNoPortReported = false;

uint8_t High(uint8_t pin) { return pin < kParPinCount ? PinHighBit[pin] : 0; }
uint8_t Low(uint8_t pin) { return pin < kParPinCount ? PinLowBit[pin] : 0; }

// Without a base address nothing is written: port 0 and its neighbours
// belong to the DMA controller on a PC.
void PortOut(uint16_t port, uint8_t value) {
  if (ParDataPort != 0) Out(port, value);
}

// Raises and drops E of the selected controller with the lines of a data
// write or a command write.
void EnablePulse(bool data) {
  uint8_t high = data ? CtrlDataHigh : CtrlCmdHigh;
  uint8_t low = data ? CtrlDataLow : CtrlCmdLow;
  const uint16_t pause = data ? ParCharDelay : ParControlDelay;
  if (ParEnablePin2 != 0) {
    if (!ParSecondSelected) {
      high = uint8_t(high + Low(ParEnablePin2));
      low = uint8_t(low + Low(ParEnablePin2));
    } else {
      // The first controller's E stays low for the whole cycle; the second's
      // rises and falls instead.
      high = uint8_t(high - High(ParEnablePin) + Low(ParEnablePin) + High(ParEnablePin2));
      low = uint8_t(low + Low(ParEnablePin2));
    }
  }
  PortOut(ParControlPort, high);
  BusyLoop(pause);
  PortOut(ParControlPort, low);
}

void Write(bool data, uint8_t v) {
  PortOut(ParDataPort, v);  // in 4-bit mode the high nibble is on D4-D7
  EnablePulse(data);
  if (!ParFourBit) return;
  v = uint8_t(v << 4);
  if (!data) BusyLoop(ParCharDelay);
  PortOut(ParDataPort, v);
  EnablePulse(data);
}

// The start-up sequence of the selected controller; `pauseMs` ends the
// 8-bit sequence.
void InitSelected(uint8_t pauseMs) {
  if (ParFourBit) {
    // Whole-byte writes: whatever state the interface was left in, three
    // 30h get it into 8-bit mode, and 28h (seen as 2Fh through DB0-DB3's
    // pull-ups) switches to 4 bits and two lines.
    ParFourBit = false;
    for (uint8_t v : {0x30, 0x30, 0x30, 0x28}) {
      ParWriteCommand(v);
      Delay(2);
    }
    ParFourBit = true;
    ParWriteCommand(0x0C);
    Delay(2);
    return;
  }
  for (uint8_t v : {0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x0C}) ParWriteCommand(v);
  Delay(pauseMs);
}

void SendCharDefinition(uint8_t n, const uint8_t rows[8]) {
  ParWriteCommand(uint8_t(0x40 + 8 * n));
  for (int r = 0; r < 8; ++r) ParWriteData(rows[r]);
  BusyLoop(ParCharDelay);
}

uint8_t LineOffset(uint8_t line) { return line >= 1 && line <= 4 ? ParLineOffset[line - 1] : 0; }

// The front's view of this driver.
void GotoForFront(uint8_t line, uint8_t column, uint8_t) { ParGotoXY(line, column); }

}  // namespace

// No line command of its own and nothing to release at shut-down.
const LcdDriver kParallelLcdDriver = {
    .readConfig = ParReadConfig,
    .useSize = ParKeepSecondEnableFor,
    .init = ParInit,
    .clear = ParClear,
    .gotoXY = GotoForFront,
    .writeChar = ParWriteChar,
    .writeLine = nullptr,
    .defineChar = ParDefineChar,
    .cursorOn = ParCursorOn,
    .cursorOff = ParCursorOff,
    .displayOff = ParDisplayOff,
    .close = nullptr,
};

void ParReadConfig(const std::string& section) {
  ParFourBit = false;
  ParCharDelay = uint16_t(IniReadInt(section, "CharDelay"));
  ParControlDelay = uint16_t(IniReadInt(section, "ControlDelay"));
  const uint16_t port = uint16_t(IniReadInt(section, "LPTPort"));
  ParFourBit = IniReadBool(section, "4bit");
  if (port != 0) ParDataPort = port;
  ParStatusPort = uint16_t(ParDataPort + 1);
  ParControlPort = uint16_t(ParDataPort + 2);
  ParSecondSelected = false;
  if (ParDataPort == 0 && !gNoPortReported) {
    ConWriteLine("LCD: no LPTPort set in velklcd.cfg, display output is off.");
    gNoPortReported = true;
  }

  ParRsPin = uint8_t(IniReadInt(section, "RS_Pin"));
  ParRwPin = uint8_t(IniReadInt(section, "RW_Pin"));
  ParEnablePin = uint8_t(IniReadInt(section, "Enable_Pin"));
  ParEnablePin2 = uint8_t(IniReadInt(section, "Enable_Pin2"));
  CtrlDataHigh = uint8_t(High(ParEnablePin) + Low(ParRwPin) + High(ParRsPin));
  CtrlDataLow = uint8_t(Low(ParEnablePin) + Low(ParRwPin) + High(ParRsPin));
  CtrlCmdHigh = uint8_t(High(ParEnablePin) + Low(ParRwPin) + Low(ParRsPin));
  CtrlCmdLow = uint8_t(Low(ParEnablePin) + Low(ParRwPin) + Low(ParRsPin));

  const char* const keys[4] = {"Line1Offset", "Line2Offset", "Line3Offset", "Line4Offset"};
  for (int i = 0; i < 4; ++i) ParLineOffset[i] = uint8_t(IniReadInt(section, keys[i]));
}

void ParKeepSecondEnableFor(uint8_t lines, uint8_t length) {
  if (lines != 4 || length != 40) ParEnablePin2 = 0;
}

void ParWriteCommand(uint8_t v) { Write(false, v); }
void ParWriteData(uint8_t v) { Write(true, v); }

void ParInit() {
  if (ParEnablePin2 != 0) {
    ParSecondSelected = true;
    InitSelected(2);
  }
  ParSecondSelected = false;
  InitSelected(1);
  Delay(50);
}

void ParClear() {
  if (ParEnablePin2 != 0) {
    ParSecondSelected = true;
    ParWriteCommand(0x01);
    Delay(1);
  }
  ParSecondSelected = false;
  ParWriteCommand(0x01);
  BusyLoop(ParCharDelay);
  if (ParFourBit) BusyLoop(ParCharDelay);
  Delay(2);
}

void ParGotoXY(uint8_t line, uint8_t column) {
  ParSecondSelected = ParEnablePin2 != 0 && line > 2;
  ParWriteCommand(uint8_t(0x80 + LineOffset(line) + column - 1));
  Delay(2);
}

void ParWriteChar(uint8_t c) { ParWriteData(c); }

void ParDefineChar(uint8_t n, const uint8_t rows[8]) {
  const bool selected = ParSecondSelected;
  if (ParEnablePin2 != 0) {
    ParSecondSelected = true;
    SendCharDefinition(n, rows);
  }
  ParSecondSelected = false;
  SendCharDefinition(n, rows);
  ParSecondSelected = selected;
}

void ParCursorOn() { ParWriteCommand(0x0D); }
void ParCursorOff() { ParWriteCommand(0x0C); }
void ParDisplayOff() { ParWriteCommand(0x08); }

void ParLcdReset() {
  ParDataPort = ParStatusPort = ParControlPort = 0;
  ParCharDelay = ParControlDelay = 0;
  ParFourBit = false;
  ParRsPin = ParRwPin = ParEnablePin = ParEnablePin2 = 0;
  for (uint8_t& offset : ParLineOffset) offset = 0;
  ParSecondSelected = false;
  CtrlDataHigh = CtrlDataLow = CtrlCmdHigh = CtrlCmdLow = 0;
  gNoPortReported = false;
}
