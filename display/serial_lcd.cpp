// Display kind 2: a serial character module. Every operation is a few bytes
// through the display's own UART layer; each byte waits for the transmitter
// to be empty, as the module's port takes one byte at a time.
#include "display/serial_lcd.h"

#include "config/ini.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"

VELK_UART_LAYER(LcdUart, nullptr);

bool SerUseNormalCustom = false;
uint8_t SerComport = 0;
uint16_t SerBaudRate = 0;
uint8_t SerStopbits = 0;
bool SerDisableCustomChar = false;
std::string SerInitString;
uint8_t SerCommandChar = 0;
uint8_t SerGotoXYOffset = 0;
uint8_t SerGotoXY = 0;
uint8_t SerCursorHome = 0;
uint8_t SerStartRow = 0;
uint8_t SerStartColumn = 0;
uint8_t SerBlinkOn = 0, SerBlinkOff = 0, SerHideCursor = 0, SerShowCursor = 0, SerClearScreen = 0;
uint8_t SerBacklightOn = 0, SerBacklightOff = 0;
uint8_t SerCustomCharStart = 0;
uint8_t SerCustomCharOffset1 = 0;
uint8_t SerCustomCharOffset2 = 0;
std::string SerCustomChar;

namespace {

constexpr size_t kInitStringMax = 40;
constexpr size_t kCustomCharMax = 12;
constexpr uint16_t kReceiveBufferSize = 100;
constexpr uint32_t kDtrPulseMs = 200;
constexpr uint32_t kCustomCharPauseMs = 10;

uint8_t Byte(const std::string& section, const char* key) { return uint8_t(IniReadInt(section, key)); }

// One decimal number of a byte string, text[from, to), modulo 256; empty
// or not a number: 0.
uint8_t ByteValue(const std::string& text, size_t from, size_t to) {
  if (from == to) return 0;
  uint8_t v = 0;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    v = uint8_t(v * 10 + (text[i] - '0'));  // modulo 256 all the way
  }
  return v;
}

// The bytes of a byte string, each followed by `pauseMs`; with `hashAdded`
// the text is read as if a "#" stood before it. Read in place: velktsr
// draws from its timer handler, where nothing is allocated.
void SendBytes(const std::string& text, bool hashAdded, uint32_t pauseMs) {
  size_t at = 0;
  if (!hashAdded) {
    if (text.empty() || text[0] != '#') return;
    at = 1;
  }
  for (;;) {
    const size_t next = text.find('#', at);
    const size_t end = next == std::string::npos ? text.size() : next;
    SerSendByte(ByteValue(text, at, end));
    if (pauseMs != 0) Delay(pauseMs);
    if (end == text.size()) return;
    at = end + 1;
  }
}

}  // namespace

const LcdDriver kSerialLcdDriver = {
    .readConfig = SerReadConfig,
    .useSize = nullptr,
    .init = SerInit,
    .clear = SerClear,
    .gotoXY = SerGotoXYAt,
    .writeChar = SerWriteChar,
    .writeLine = nullptr,
    .defineChar = SerDefineChar,
    .cursorOn = SerCursorOn,
    .cursorOff = SerCursorOff,
    .displayOff = nullptr,
    .close = SerClose,
};

void SerReadConfig(const std::string& section) {
  SerUseNormalCustom = IniReadBool(section, "UseNormalCustom");
  SerComport = Byte(section, "Comport");
  SerBaudRate = uint16_t(IniReadInt(section, "BaudRate"));
  SerStopbits = Byte(section, "Stopbits");
  // 0 or missing is one stop bit. The line control register has one bit
  // for it: any larger count is two (a 3 would set the parity bit instead).
  if (SerStopbits == 0) SerStopbits = 1;
  if (SerStopbits > 2) SerStopbits = 2;
  SerDisableCustomChar = IniReadBool(section, "DisableCustomChar");
  SerInitString = IniReadString(section, "InitString").substr(0, kInitStringMax);
  SerCommandChar = Byte(section, "CommandChar");
  SerGotoXYOffset = Byte(section, "GotoXYOffset");
  SerGotoXY = Byte(section, "GotoXY");
  SerCursorHome = Byte(section, "CursorHome");
  SerStartRow = Byte(section, "StartRow");
  SerStartColumn = Byte(section, "StartColumn");
  if (SerGotoXYOffset != 0) {
    // The linear formula subtracts these: 1 for a module counting from 0.
    SerStartRow = SerStartRow == 0 ? 1 : 0;
    SerStartColumn = SerStartColumn == 0 ? 1 : 0;
  }
  SerBlinkOn = Byte(section, "blinkOn");
  SerBlinkOff = Byte(section, "blinkoff");
  SerHideCursor = Byte(section, "HideCursor");
  SerShowCursor = Byte(section, "ShowCursor");
  SerClearScreen = Byte(section, "ClearScreen");
  SerBacklightOn = Byte(section, "Backlighton");
  SerBacklightOff = Byte(section, "Backlightoff");
  SerCustomCharStart = Byte(section, "CustomCharStart");
  SerCustomCharOffset1 = Byte(section, "CustomCharOffset1");
  SerCustomCharOffset2 = Byte(section, "CustomCharOffset2");
  SerCustomChar = IniReadString(section, "CustomChar").substr(0, kCustomCharMax);
}

void SerSendByte(uint8_t b) { UartSend(LcdUart, SerComport, b); }

void SerSendCommand(uint8_t code) {
  if (SerCommandChar != 0) SerSendByte(SerCommandChar);
  SerSendByte(code);
}

void SerSendByteString(const std::string& text) { SendBytes(text, false, 0); }

uint8_t SerTextByte(uint8_t c) { return SerCommandChar != 0 && c == SerCommandChar ? uint8_t(' ') : c; }

void SerInit() {
  UartPortState* s = UartState(LcdUart, SerComport);
  if (!s || !s->inUse) {
    UartSetFormat(LcdUart, SerComport, SerBaudRate, 0, 8, SerStopbits);
    UartOpen(LcdUart, SerComport, kReceiveBufferSize, 0);
  }
  UartSetDtr(LcdUart, SerComport, false);
  Delay(kDtrPulseMs);
  UartSetDtr(LcdUart, SerComport, true);
  SerSendByteString(SerInitString);
}

void SerClear() { SerSendCommand(SerClearScreen); }

void SerCursorOn() {
  SerSendCommand(SerShowCursor);
  SerSendCommand(SerBlinkOn);
}

void SerCursorOff() {
  SerSendCommand(SerHideCursor);
  SerSendCommand(SerBlinkOff);
}

void SerWriteChar(uint8_t c) {
  if (c <= 7) {
    if (!SerDisableCustomChar) SerSendByte(uint8_t(SerCustomCharStart + c));
    return;
  }
  SerSendByte(SerTextByte(c));
}

void SerGotoXYAt(uint8_t line, uint8_t column, uint8_t length) {
  if (SerCommandChar != 0) SerSendByte(SerCommandChar);
  if (SerGotoXYOffset != 0) {
    if (SerGotoXY != 0) SerSendByte(SerGotoXY);
    SerSendByte(uint8_t(SerGotoXYOffset + (line - SerStartRow) * length + (column - SerStartColumn)));
    return;
  }
  SerSendByte(SerGotoXY);
  SerSendByte(uint8_t(column + SerStartColumn - 1));
  SerSendByte(uint8_t(line + SerStartRow - 1));
}

void SerDefineChar(uint8_t n, const uint8_t rows[8]) {
  if (SerDisableCustomChar) return;
  if (SerCommandChar != 0) SerSendByte(SerCommandChar);
  if (SerUseNormalCustom) {
    SerSendByte(uint8_t(0x40 + 8 * n));
  } else {
    // Each opening byte is followed by a pause: modules take the start of a
    // definition slowly.
    SendBytes(SerCustomChar, true, kCustomCharPauseMs);
  }
  SerSendByte(uint8_t(n + SerCustomCharOffset1));
  for (uint8_t i = 0; i < 8; ++i) SerSendByte(uint8_t(rows[i] + SerCustomCharOffset2));
}

void SerClose() {
  // A port that was never opened gets the layer's release error first.
  UartClose(LcdUart, SerComport);
  ConWriteLine("Serial Comport Closed.");
}

void SerLcdReset() {
  for (UartPortState& s : LcdUart.port) {
    delete[] s.buffer;
    s = UartPortState{};
  }
  SerUseNormalCustom = false;
  SerComport = 0;
  SerBaudRate = 0;
  SerStopbits = 0;
  SerDisableCustomChar = false;
  SerInitString.clear();
  SerCommandChar = 0;
  SerGotoXYOffset = 0;
  SerGotoXY = 0;
  SerCursorHome = 0;
  SerStartRow = 0;
  SerStartColumn = 0;
  SerBlinkOn = SerBlinkOff = SerHideCursor = SerShowCursor = SerClearScreen = 0;
  SerBacklightOn = SerBacklightOff = 0;
  SerCustomCharStart = 0;
  SerCustomCharOffset1 = 0;
  SerCustomCharOffset2 = 0;
  SerCustomChar.clear();
}
