// The emulated serial character module: a decoder of the configured command
// bytes over a glass of up to 4 lines of 80 characters.
#include "devices/displays/lcd_serial.h"

#include <cstring>

#include "devices/board/device_area.h"
#include "devices/displays/glass_view.h"
#include "platform/machine/machine.h"

namespace {

SerialLcdModule& Module() { return Devices().lcdSerial; }

void Blank(SerialLcdModule& m) {
  std::memset(m.text, ' ', sizeof m.text);
  m.cursorLine = 1;
  m.cursorColumn = 1;
}

void PutText(SerialLcdModule& m, uint8_t byte) {
  // The custom characters' codes, wherever the module's set puts them.
  const uint8_t custom = uint8_t(byte - m.customCharStart);
  const uint8_t code = custom < 8 ? custom : byte;
  m.text[m.cursorLine - 1][m.cursorColumn - 1] = code;
  if (++m.cursorColumn > m.length) {
    m.cursorColumn = 1;
    m.cursorLine = uint8_t(m.cursorLine % m.lines + 1);
  }
}

// A position outside the glass leaves the cursor where it was.
void MoveTo(SerialLcdModule& m, int line, int column) {
  if (line < 1 || line > m.lines || column < 1 || column > m.length) return;
  m.cursorLine = uint8_t(line);
  m.cursorColumn = uint8_t(column);
}

// One linear byte: the module's address counts from its first row and
// column (0 or 1), the whole glass line after line.
void MoveLinear(SerialLcdModule& m, uint8_t byte) {
  const int address = uint8_t(byte - m.gotoXYOffset);
  const int fromRow = m.startRow == 0 ? 0 : 1;
  const int fromColumn = m.startColumn == 0 ? 0 : 1;
  const int z = address - fromRow * m.length - fromColumn;
  if (z < 0) return;
  MoveTo(m, z / m.length + 1, z % m.length + 1);
}

bool Linear(const SerialLcdModule& m) { return m.gotoXYOffset != 0; }

// A code after the prefix (or, on a module without one, a byte that is a
// command by itself).
void Command(SerialLcdModule& m, uint8_t code) {
  m.state = kLcdSerialText;
  m.got = 0;
  const bool positionAfterPrefix = Linear(m) && m.gotoXY == 0;
  if (code == m.clearScreen) {
    Blank(m);
  } else if (code == m.gotoXY && !positionAfterPrefix) {
    m.state = kLcdSerialPosition;
  } else if (code == m.showCursor) {
    m.cursorOn = 1;
  } else if (code == m.hideCursor) {
    m.cursorOn = 0;
  } else if (code == m.blinkOnCode) {
    m.blinkOn = 1;
  } else if (code == m.blinkOffCode) {
    m.blinkOn = 0;
  } else if (m.useNormalCustom && (code & 0xC7) == 0x40) {
    m.state = kLcdSerialCustomNumber;
  } else if (!m.useNormalCustom && m.customCharLength > 0 && code == m.customChar[0]) {
    m.state = m.customCharLength == 1 ? kLcdSerialCustomNumber : kLcdSerialCustomOpen;
    m.got = m.customCharLength == 1 ? 0 : 1;
  } else if (positionAfterPrefix) {
    MoveLinear(m, code);  // no go-to code: any other code is a position
  }
  // Any other code is one this module does not know: it is ignored.
}

// Without a prefix a byte is a command when it is one of the codes (0 is
// text then: it shows custom character 0 on most modules).
bool CommandByItself(const SerialLcdModule& m, uint8_t b) {
  if (b == 0) return false;
  return b == m.clearScreen || b == m.gotoXY || b == m.showCursor || b == m.hideCursor || b == m.blinkOnCode ||
         b == m.blinkOffCode || (!m.useNormalCustom && m.customCharLength > 0 && b == m.customChar[0]);
}

}  // namespace

void LcdSerialDefaultCommands(SerialLcdModule& m) {
  m.baud = 19200;
  m.commandChar = 0xFE;
  m.clearScreen = 0x58;
  m.gotoXY = 0x47;
  m.gotoXYOffset = 0;
  m.startRow = 1;
  m.startColumn = 1;
  m.showCursor = 0x4A;
  m.hideCursor = 0x4B;
  m.blinkOnCode = 0x53;
  m.blinkOffCode = 0x54;
  m.useNormalCustom = 0;
  m.customCharLength = 1;
  m.customChar[0] = 0x4E;
  m.customCharOffset1 = 0;
  m.customCharOffset2 = 0;
  m.customCharStart = 0;
}

void LcdSerialPowerOn(const SerialLcdModule& commands, uint8_t com) {
  SerialLcdModule& m = Module();
  m = commands;
  m.present = 1;
  m.com = com;
  if (m.lines < 1 || m.lines > 4) m.lines = 4;
  if (m.length < 1 || m.length > 80) m.length = 20;
  if (m.customCharLength > sizeof m.customChar) m.customCharLength = sizeof m.customChar;
  m.state = kLcdSerialText;
  m.got = 0;
  m.cursorOn = 0;
  m.blinkOn = 0;
  std::memset(m.custom, 0, sizeof m.custom);
  Blank(m);
}

bool LcdSerialPresent() { return Module().present == 1; }

void LcdSerialRemove() { Module() = SerialLcdModule{}; }

void LcdSerialReceive(uint8_t b, bool lineOk) {
  SerialLcdModule& m = Module();
  if (!LcdSerialPresent() || !lineOk) return;
  switch (m.state) {
    case kLcdSerialText:
      if (m.commandChar != 0 ? b == m.commandChar : CommandByItself(m, b)) {
        if (m.commandChar != 0) m.state = kLcdSerialCommand;
        else Command(m, b);
      } else {
        PutText(m, b);
      }
      break;
    case kLcdSerialCommand:
      Command(m, b);
      break;
    case kLcdSerialPosition:
      if (Linear(m)) {
        m.state = kLcdSerialText;
        MoveLinear(m, b);
        break;
      }
      m.pending[m.got & 1] = b;
      if (++m.got == 2) {
        m.state = kLcdSerialText;
        m.got = 0;
        // Column first, then row, each counted from the module's first.
        MoveTo(m, int(m.pending[1]) - m.startRow + 1, int(m.pending[0]) - m.startColumn + 1);
      }
      break;
    case kLcdSerialCustomOpen:
      if (m.got < m.customCharLength && b == m.customChar[m.got]) {
        if (++m.got == m.customCharLength) {
          m.state = kLcdSerialCustomNumber;
          m.got = 0;
        }
      } else {
        m.state = kLcdSerialText;  // not a definition after all
        m.got = 0;
      }
      break;
    case kLcdSerialCustomNumber:
      m.defining = uint8_t((b - m.customCharOffset1) & 7);
      m.got = 0;
      m.state = kLcdSerialCustomRows;
      break;
    case kLcdSerialCustomRows:
      m.custom[m.defining & 7][m.got & 7] = uint8_t((b - m.customCharOffset2) & 0x1F);
      if (++m.got == 8) {
        m.state = kLcdSerialText;
        m.got = 0;
      }
      break;
    default:
      m.state = kLcdSerialText;
      m.got = 0;
      break;
  }
}

const SerialLcdModule& LcdSerialModule() { return Module(); }

std::string LcdSerialLineText(uint8_t line) {
  const SerialLcdModule& m = Module();
  if (!LcdSerialPresent() || line < 1 || line > m.lines) return "";
  return std::string(reinterpret_cast<const char*>(m.text[line - 1]), m.length);
}

bool LcdSerialGlass(GlassRecord& glass, uint64_t nowMs) {
  const SerialLcdModule& m = Module();
  if (!LcdSerialPresent()) return false;
  glass = GlassRecord();
  glass.label = "Serial " + std::to_string(m.lines) + "x" + std::to_string(m.length);
  glass.lines = m.lines;
  glass.columns = m.length;
  for (uint8_t line = 0; line < m.lines; ++line) std::memcpy(glass.codes[line], m.text[line], m.length);
  std::memcpy(glass.custom[0], m.custom, sizeof m.custom);
  glass.cursorLine = m.cursorLine;
  glass.cursorColumn = m.cursorColumn;
  glass.cursorOn = m.cursorOn != 0;
  glass.blinkOn = m.blinkOn != 0;
  glass.blinkPhase = GlassBlinkPhase(nowMs);
  return true;
}

namespace {

// What the module indexes by must be in range before a program of the
// machine uses a module that another one left in the shared file.
bool ModuleAreaValid(const MachineBlock& block, std::string& why) {
  const SerialLcdModule& m = reinterpret_cast<const DeviceArea*>(block.devices)->lcdSerial;
  if (m.present == 0) return true;
  if (m.present != 1 || m.com < 1 || m.com > 4 || m.lines < 1 || m.lines > 4 || m.length < 1 || m.length > 80 ||
      m.cursorLine < 1 || m.cursorLine > m.lines || m.cursorColumn < 1 || m.cursorColumn > m.length ||
      m.state >= kLcdSerialStates || m.customCharLength > sizeof m.customChar) {
    why = "serial display module out of range";
    return false;
  }
  return true;
}

[[maybe_unused]] const bool kModuleCheckAdded = (MachineAddBlockCheck(ModuleAreaValid), true);

}  // namespace
