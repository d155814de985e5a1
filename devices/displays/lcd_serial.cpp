// The emulated serial character module: the serial command decoder over a
// glass of up to 4 lines of 80 characters.
#include "devices/displays/lcd_serial.h"

#include <cstring>

#include "devices/board/device_area.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/serial_commands.h"
#include "platform/machine/machine.h"

namespace {

SerialLcdModule& Module() { return Devices().lcdSerial; }

// Every program of the machine can write the module's registers at any
// moment, so what indexes by them is bounded where it is used: the glass
// size kept to 1..4 lines of 1..80 (the rows of `text`), a cursor off the
// glass taken as home. Out of range gives a glass of garbage, never a read
// or write outside the registers.
uint8_t Lines(const SerialLcdModule& m) { return m.lines < 1 ? 1 : m.lines > 4 ? 4 : m.lines; }
uint8_t Length(const SerialLcdModule& m) { return m.length < 1 ? 1 : m.length > 80 ? 80 : m.length; }

// Where the record keeps the command set.
using M = SerialLcdModule;
constexpr SerialCommandPlaces<M> kPlaces = {
    {&M::commandChar, &M::gotoXY, &M::gotoXYOffset, &M::startRow, &M::startColumn, &M::clearScreen, &M::showCursor,
     &M::hideCursor, &M::blinkOnCode, &M::blinkOffCode, &M::useNormalCustom, &M::customCharStart,
     &M::customCharOffset1, &M::customCharOffset2, &M::customCharLength},
    &M::customChar};

void Blank() {
  SerialLcdModule& m = Module();
  std::memset(m.text, ' ', sizeof m.text);
  m.cursorLine = 1;
  m.cursorColumn = 1;
}

void Place(uint8_t line, uint8_t column) {
  Module().cursorLine = uint8_t(line + 1);
  Module().cursorColumn = uint8_t(column + 1);
}

void PutText(uint8_t byte) {
  SerialLcdModule& m = Module();
  // The custom characters' codes, wherever the module's set puts them.
  const uint8_t custom = uint8_t(byte - m.customCharStart);
  const uint8_t code = custom < 8 ? custom : byte;
  const uint8_t lines = Lines(m), length = Length(m);
  uint8_t line = m.cursorLine, column = m.cursorColumn;
  if (line < 1 || line > lines || column < 1 || column > length) line = column = 1;
  m.text[line - 1][column - 1] = code;
  if (++column > length) {
    column = 1;
    line = uint8_t(line % lines + 1);
  }
  m.cursorLine = line;
  m.cursorColumn = column;
}

// The module's own ways with the set (lcd_serial.h).
constexpr SerialCommandModule kFirmware = {.startCommand = 0, .zeroIsCommand = false,
                                           .clearBeforeGoto = true, .positionAfterPrefix = true,
                                           .clear = Blank, .place = Place, .draw = PutText};

}  // namespace

void LcdSerialPowerOn(uint8_t com, uint8_t lines, uint8_t length, uint16_t baud, const SerialCommandSet& commands) {
  SerialLcdModule& m = Module();
  m = SerialLcdModule{};
  m.present = 1;
  m.com = com;
  m.lines = lines < 1 || lines > 4 ? 4 : lines;
  m.length = length < 1 || length > 80 ? 20 : length;
  m.baud = baud;
  SerialCommandsKeep(m, kPlaces, commands);
  if (m.customCharLength > sizeof m.customChar) m.customCharLength = sizeof m.customChar;
  Blank();
}

bool LcdSerialPresent() { return Module().present == 1; }

void LcdSerialRemove() { Module() = SerialLcdModule{}; }

void LcdSerialReceive(uint8_t b, bool lineOk) {
  SerialLcdModule& m = Module();
  if (!LcdSerialPresent() || !lineOk) return;
  SerialCommandsTake(kFirmware, SerialCommandsIn(m, kPlaces),
                     {m.state, m.got, m.pending[0], m.defining, m.cursorOn, m.blinkOn, m.custom, Lines(m), Length(m)},
                     b);
}

const SerialLcdModule& LcdSerialModule() { return Module(); }

std::string LcdSerialLineText(uint8_t line) {
  const SerialLcdModule& m = Module();
  if (!LcdSerialPresent() || line < 1 || line > Lines(m)) return "";
  return std::string(reinterpret_cast<const char*>(m.text[line - 1]), Length(m));
}

bool LcdSerialGlass(GlassRecord& glass, uint64_t nowMs) {
  const SerialLcdModule& m = Module();
  if (!LcdSerialPresent()) return false;
  glass = GlassRecord();
  const uint8_t lines = Lines(m), length = Length(m);
  glass.label = "Serial " + std::to_string(lines) + "x" + std::to_string(length);
  glass.lines = lines;
  glass.columns = length;
  for (uint8_t line = 0; line < lines; ++line) std::memcpy(glass.codes[line], m.text[line], length);
  std::memcpy(glass.custom[0], m.custom, sizeof m.custom);
  // A cursor off the glass shows nowhere.
  const uint8_t cursorLine = m.cursorLine, cursorColumn = m.cursorColumn;
  if (cursorLine >= 1 && cursorLine <= lines && cursorColumn >= 1 && cursorColumn <= length) {
    glass.cursorLine = cursorLine;
    glass.cursorColumn = cursorColumn;
  }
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
      m.state >= kSerialCommandSteps || m.customCharLength > sizeof m.customChar) {
    why = "serial display module out of range";
    return false;
  }
  return true;
}

[[maybe_unused]] const bool kModuleCheckAdded = (MachineAddBlockCheck(ModuleAreaValid), true);

}  // namespace
