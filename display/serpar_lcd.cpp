// Display kind 6: the Serial-Parallel module, clocked through the parallel
// port's data and control registers.
//
// Every change of a line is followed by one ControlDelay counting loop, so a
// byte costs 26 of them; the 10 ms after each byte of a character
// definition's opening string is the module's own time to switch over.
#include "display/serpar_lcd.h"

#include "config/ini.h"
#include "config/short_string.h"
#include "display/lcd_driver.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"

uint16_t SpDataPort = 0;
uint16_t SpControlPort = 0;
uint8_t SpControlCopy = 0;
uint16_t SpControlDelay = 0;
bool SpDisableCustomChar = false;
std::string SpInitString;
uint8_t SpCommandChar = 0;
uint8_t SpGotoXYOffset = 0, SpGotoXYCode = 0, SpStartRow = 0, SpStartColumn = 0;
uint8_t SpCursorHome = 0, SpBacklightOn = 0, SpBacklightOff = 0;
uint8_t SpBlinkOn = 0, SpBlinkOff = 0, SpHideCursor = 0, SpShowCursor = 0, SpClearScreen = 0;
uint8_t SpCustomCharStart = 0, SpCustomCharOffset1 = 0, SpCustomCharOffset2 = 0;
std::string SpCustomChar;

namespace {

constexpr uint8_t kClockBit = 0x01;  // pin 1, inverted: cleared = clock high
constexpr uint8_t kDataBit = 0x02;   // pin 14, inverted: cleared = data high
constexpr uint8_t kEscape = '\\';
constexpr uint8_t kStartCommand = 4;  // the module's start command after the init string

bool gNoPortReported = false;

// The two byte strings as bytes, taken apart when the configuration is read:
// the refresh step of velktsr runs at interrupt level and takes no memory.
uint8_t gInitBytes[40];
uint8_t gInitCount = 0;
uint8_t gCustomBytes[12];
uint8_t gCustomCount = 0;

uint8_t Parse(const std::string& text, uint8_t* bytes, uint8_t max) {
  const std::string parsed = SpByteString(text);
  uint8_t n = 0;
  for (char b : parsed)
    if (n < max) bytes[n++] = uint8_t(b);
  return n;
}

// Without a base address nothing is written: port 0 and its neighbours
// belong to the DMA controller on a PC.
void PortOut(uint16_t port, uint8_t value) {
  if (SpDataPort != 0) Out(port, value);
}

void Pause() { BusyLoop(SpControlDelay); }

void WriteControl() { PortOut(SpControlPort, SpControlCopy); }

void Command(uint8_t code) {
  if (SpCommandChar != 0) SpSendValue(SpCommandChar);
  SpSendValue(code);
}

uint8_t Key(const std::string& section, const char* key) { return uint8_t(IniReadInt(section, key)); }

// StartRow and StartColumn as the linear position subtracts them: a module
// that counts from 0 gives 1, one that counts from 1 gives 0.
uint8_t LinearFlag(uint8_t start) { return start == 0 ? 1 : 0; }

void GotoForFront(uint8_t line, uint8_t column, uint8_t length) { SpGotoXY(line, column, length); }

}  // namespace

// No line command of its own, no display-off and nothing to release.
const LcdDriver kSerialParallelLcdDriver = {
    .readConfig = SpReadConfig,
    .useSize = nullptr,
    .init = SpInit,
    .clear = SpClear,
    .gotoXY = GotoForFront,
    .writeChar = SpWriteChar,
    .writeLine = nullptr,
    .defineChar = SpDefineChar,
    .cursorOn = SpCursorOn,
    .cursorOff = SpCursorOff,
    .displayOff = nullptr,
    .close = nullptr,
};

std::string SpByteString(const std::string& text) {
  std::string bytes;
  size_t at = 0;
  while (at < text.size() && text[at] == '#') {
    const size_t end = text.find('#', at + 1);
    const std::string number = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    unsigned value = 0;
    bool valid = !number.empty();
    for (char ch : number) {
      if (ch < '0' || ch > '9') {
        valid = false;
        break;
      }
      value = (value * 10 + unsigned(ch - '0')) % 256;
    }
    bytes += char(valid ? value : 0);
    if (end == std::string::npos) break;
    at = end;
  }
  return bytes;
}

void SpReadConfig(const std::string& section) {
  SpControlDelay = uint16_t(IniReadInt(section, "ControlDelay"));
  const uint16_t port = uint16_t(IniReadInt(section, "LPTPort"));
  if (port != 0) SpDataPort = port;
  SpControlPort = uint16_t(SpDataPort + 2);
  if (SpDataPort == 0 && !gNoPortReported) {
    ConWriteLine("LCD: no LPTPort set in velklcd.cfg, display output is off.");
    gNoPortReported = true;
  }
  SpDisableCustomChar = IniReadBool(section, "DisableCustomChar");
  SpInitString = Cut(IniReadString(section, "InitString"), 40);
  SpCommandChar = Key(section, "CommandChar");
  SpGotoXYOffset = Key(section, "GotoXYOffset");
  SpGotoXYCode = Key(section, "GotoXY");
  SpStartRow = Key(section, "StartRow");
  SpStartColumn = Key(section, "StartColumn");
  if (SpGotoXYOffset != 0) {
    SpStartRow = LinearFlag(SpStartRow);
    SpStartColumn = LinearFlag(SpStartColumn);
  }
  SpCursorHome = Key(section, "CursorHome");
  SpBacklightOn = Key(section, "Backlighton");
  SpBacklightOff = Key(section, "Backlightoff");
  SpBlinkOn = Key(section, "blinkOn");
  SpBlinkOff = Key(section, "blinkoff");
  SpHideCursor = Key(section, "HideCursor");
  SpShowCursor = Key(section, "ShowCursor");
  SpClearScreen = Key(section, "ClearScreen");
  SpCustomCharStart = Key(section, "CustomCharStart");
  SpCustomCharOffset1 = Key(section, "CustomCharOffset1");
  SpCustomCharOffset2 = Key(section, "CustomCharOffset2");
  SpCustomChar = Cut(IniReadString(section, "CustomChar"), 12);
  gInitCount = Parse(SpInitString, gInitBytes, sizeof gInitBytes);
  gCustomCount = Parse("#" + SpCustomChar, gCustomBytes, sizeof gCustomBytes);
}

void SpSendByte(uint8_t b) {
  PortOut(SpDataPort, 0);  // frame line low: a byte follows
  Pause();
  for (int bit = 7; bit >= 0; --bit) {
    if ((b >> bit) & 1) SpControlCopy = uint8_t(SpControlCopy & ~kDataBit);
    else SpControlCopy = uint8_t(SpControlCopy | kDataBit);
    WriteControl();
    Pause();
    SpControlCopy = uint8_t(SpControlCopy & ~kClockBit);  // clock high: the module takes the bit
    WriteControl();
    Pause();
    SpControlCopy = uint8_t(SpControlCopy | kClockBit);
    WriteControl();
    Pause();
  }
  PortOut(SpDataPort, 1);  // frame line high: the byte is whole
  Pause();
}

void SpSendValue(uint8_t v) {
  SpSendByte(kEscape);
  SpSendByte(uint8_t('0' + v / 100));
  SpSendByte(uint8_t('0' + v / 10 % 10));
  SpSendByte(uint8_t('0' + v % 10));
}

void SpInit() {
  for (uint8_t i = 0; i < gInitCount; ++i) SpSendValue(gInitBytes[i]);
  PortOut(SpDataPort, 1);
  SpControlCopy = kClockBit;
  WriteControl();
  Pause();
  Command(kStartCommand);
}

void SpClear() { Command(SpClearScreen); }

void SpGotoXY(uint8_t line, uint8_t column, uint8_t length) {
  if (SpCommandChar != 0) SpSendValue(SpCommandChar);
  SpSendValue(SpGotoXYCode);  // also when it is 0
  if (SpGotoXYOffset != 0) {
    SpSendValue(uint8_t(SpGotoXYOffset + (line - SpStartRow) * length + (column - SpStartColumn)));
    return;
  }
  SpSendValue(uint8_t(column + SpStartColumn - 1));
  SpSendValue(uint8_t(line + SpStartRow - 1));
}

void SpWriteChar(uint8_t c) {
  const uint8_t b = c <= 7 ? uint8_t(SpCustomCharStart + c) : c;
  // A "\" goes as its own escape: the module would take a "\" followed by
  // digits from the text for an escape and show neither.
  if (b == kEscape) SpSendValue(b);
  else SpSendByte(b);
}

void SpDefineChar(uint8_t n, const uint8_t rows[8]) {
  if (SpDisableCustomChar) return;
  if (SpCommandChar != 0) SpSendValue(SpCommandChar);
  for (uint8_t i = 0; i < gCustomCount; ++i) {
    SpSendValue(gCustomBytes[i]);
    Delay(10);
  }
  SpSendValue(uint8_t(n + SpCustomCharOffset1));
  for (int r = 0; r < 8; ++r) SpSendValue(uint8_t(rows[r] + SpCustomCharOffset2));
}

void SpCursorOn() {
  Command(SpShowCursor);
  Command(SpBlinkOn);
}

void SpCursorOff() {
  Command(SpHideCursor);
  Command(SpBlinkOff);
}

void SpLcdReset() {
  SpDataPort = SpControlPort = 0;
  SpControlCopy = 0;
  SpControlDelay = 0;
  SpDisableCustomChar = false;
  SpInitString.clear();
  SpCommandChar = SpGotoXYOffset = SpGotoXYCode = SpStartRow = SpStartColumn = 0;
  SpCursorHome = SpBacklightOn = SpBacklightOff = 0;
  SpBlinkOn = SpBlinkOff = SpHideCursor = SpShowCursor = SpClearScreen = 0;
  SpCustomCharStart = SpCustomCharOffset1 = SpCustomCharOffset2 = 0;
  SpCustomChar.clear();
  gInitCount = gCustomCount = 0;
  gNoPortReported = false;
}
