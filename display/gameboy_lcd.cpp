// Display kind 3: the Gameboy's byte protocol on the first parallel port's
// data register. All waits go through the platform clock.
#include "display/gameboy_lcd.h"

#include "display/lcd_driver.h"
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"

uint16_t GbColumn = 1;
uint16_t GbLine = 1;

namespace {

constexpr uint8_t kClockBit = 0x02;
constexpr uint8_t kMsgClear = 0, kMsgLine = 1, kMsgString = 2, kMsgGoto = 3, kMsgChar = 4;

uint8_t Row(uint16_t line) { return uint8_t(line * 2 + 3); }

void GotoForFront(uint8_t line, uint8_t column, uint8_t) { GbGotoXY(column, line); }

void LineForFront(uint8_t line, const std::string& text) {
  GbSelectLine(line);
  GbWriteString(text);
}

}  // namespace

// Lines go as one select-line and one string message each; no start-up, no
// custom characters, no cursor, nothing to release.
const LcdDriver kGameboyLcdDriver = {
    .readConfig = nullptr,
    .useSize = nullptr,
    .init = nullptr,
    .clear = GbClear,
    .gotoXY = GotoForFront,
    .writeChar = GbWriteChar,
    .writeLine = LineForFront,
    .defineChar = nullptr,
    .cursorOn = nullptr,
    .cursorOff = nullptr,
    .displayOff = nullptr,
    .close = nullptr,
};

void GbSendByte(uint8_t v) {
  for (int bit = 7; bit >= 0; --bit) {
    Out(kGbPort, uint8_t((v >> bit) & 1));
    Out(kGbPort, uint8_t(In(kGbPort) + kClockBit));
    Delay(1);
    Out(kGbPort, uint8_t(In(kGbPort) - kClockBit));
    Delay(1);
  }
  Delay(40);
}

void GbClear() {
  GbSendByte(kMsgClear);
  GbColumn = 1;
  GbLine = 1;
}

void GbSelectLine(uint8_t line) {
  GbSendByte(kMsgLine);
  GbSendByte(Row(line));
  GbLine = line;
  GbColumn = 1;
}

void GbWriteString(const std::string& text) {
  GbSendByte(kMsgString);
  for (char ch : text) {
    const uint8_t b = uint8_t(ch);
    GbSendByte(b <= kMsgChar ? uint8_t(' ') : b);
  }
  GbColumn = uint16_t(text.size() + 1);
}

void GbGotoXY(uint8_t column, uint8_t line) {
  GbSendByte(kMsgGoto);
  GbSendByte(uint8_t(column - 1));
  GbSendByte(Row(line));
  GbColumn = column;
  GbLine = line;
}

void GbWriteChar(uint8_t c) {
  GbGotoXY(uint8_t(GbColumn), uint8_t(GbLine));
  GbSendByte(kMsgChar);
  GbSendByte(c);
  ++GbColumn;
}

void GbLcdReset() {
  GbColumn = 1;
  GbLine = 1;
}
