// An emulated Serial-Parallel display module on a parallel port: the bits
// off the wires, the escapes, and the glass the serial command decoder draws
// on.
#include "devices/displays/serpar.h"

#include <cstring>

#include "devices/board/device_area.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/serial_commands.h"

namespace {

constexpr uint8_t kStartCommand = 4;

SerparModule& Module() { return Devices().serpar; }

// Where the record keeps the command set; it has no UseNormalCustom.
using M = SerparModule;
constexpr SerialCommandPlaces<M> kPlaces = {
    {&M::commandChar, &M::gotoXY, &M::gotoXYOffset, &M::startRow, &M::startColumn, &M::clearScreen, &M::showCursor,
     &M::hideCursor, &M::blinkOnCode, &M::blinkOffCode, nullptr, &M::customCharStart, &M::customCharOffset1,
     &M::customCharOffset2, &M::customCharLen},
    &M::customChar};

// Every program of the machine can write the module's registers at any
// moment, so what indexes by them is bounded where it is used: the glass
// size kept to 1..4 lines of 1..40 (at most the 160 places of `text`), the
// cursor taken modulo the glass, the escape's length masked to its three
// digits. Out of range gives a glass of garbage, never a read or write
// outside the registers.
uint8_t Lines(const SerparModule& m) { return m.lines < 1 ? 1 : m.lines > 4 ? 4 : m.lines; }
uint8_t Length(const SerparModule& m) { return m.length < 1 ? 1 : m.length > 40 ? 40 : m.length; }
uint8_t Size(const SerparModule& m) { return uint8_t(Lines(m) * Length(m)); }

void Clear(SerparModule& m) {
  for (uint8_t& b : m.text) b = ' ';
  m.cursor = 0;
}

void ClearGlass() { Clear(Module()); }

void Place(uint8_t line, uint8_t column) { Module().cursor = uint8_t(line * Length(Module()) + column); }

void Draw(uint8_t b) {
  SerparModule& m = Module();
  m.text[m.cursor % Size(m)] = b;
  m.cursor = uint8_t((m.cursor + 1) % Size(m));
}

// The module's own ways with the set (serpar.h).
constexpr SerialCommandModule kFirmware = {.startCommand = kStartCommand, .zeroIsCommand = true,
                                           .clearBeforeGoto = false, .positionAfterPrefix = false,
                                           .clear = ClearGlass, .place = Place, .draw = Draw};

// One byte of the stream, after the escapes.
void Stream(SerparModule& m, uint8_t b) {
  const SerialCommandRecord r = {m.expect,   m.argIndex, m.argColumn, m.defining, m.cursorOn,
                                 m.blinkOn, m.custom,   Lines(m),    Length(m)};
  SerialCommandsTake(kFirmware, SerialCommandsIn(m, kPlaces), r, b);
}

// One byte off the wires: escapes become the byte they stand for.
void Received(SerparModule& m, uint8_t b) {
  const uint8_t escLen = m.escLen & 3;  // 0, or 1 + the digits so far
  if (escLen > 0) {
    if (b >= '0' && b <= '9') {
      m.escDigits[escLen - 1] = b;
      if (escLen < 3) {
        m.escLen = uint8_t(escLen + 1);
        return;
      }
      m.escLen = 0;
      const unsigned v = unsigned(m.escDigits[0] - '0') * 100 + unsigned(m.escDigits[1] - '0') * 10 +
                         unsigned(m.escDigits[2] - '0');
      Stream(m, uint8_t(v % 256));
      return;
    }
    // Not an escape: the backslash and its digits are text.
    const uint8_t digits = uint8_t(escLen - 1);
    m.escLen = 0;
    Stream(m, '\\');
    for (uint8_t i = 0; i < digits; ++i) Stream(m, m.escDigits[i]);
  }
  if (b == '\\') {
    m.escLen = 1;
    return;
  }
  Stream(m, b);
}

}  // namespace

void SerparAttach(uint8_t lpt, uint8_t lines, uint8_t length, const SerialCommandSet& commands) {
  SerparModule& m = Module();
  lines = lines < 1 ? 1 : lines > 4 ? 4 : lines;
  length = length < 1 ? 1 : length > 40 ? 40 : length;
  SerialCommandSet c = commands;
  c.useNormalCustom = 0;
  SerparModule fresh = {};
  fresh.present = 1;
  fresh.lpt = lpt;
  fresh.lines = lines;
  fresh.length = length;
  SerialCommandsKeep(fresh, kPlaces, c);
  // The module is powered once per machine: the same module put there by
  // another program of a shared machine keeps what it shows.
  // Of the opening string only its length counts.
  SerialCommandSet kept = SerialCommandsIn(m, kPlaces);
  std::memcpy(kept.customChar, c.customChar, sizeof kept.customChar);
  const bool same = m.present && m.lpt == lpt && m.lines == lines && m.length == length && kept == c;
  if (same) return;
  Clear(fresh);
  // Powering up is no edge: the lines start where the port drives them.
  fresh.lastFrame = ParallelPinLevel(lpt, 2);
  fresh.lastClock = ParallelPinLevel(lpt, 1);
  m = fresh;
}

bool SerparPresent() { return Module().present != 0; }

void SerparSamplePins(uint8_t lpt) {
  SerparModule& m = Module();
  if (!m.present || m.lpt != lpt) return;
  const uint8_t frame = ParallelPinLevel(lpt, 2);
  const uint8_t clock = ParallelPinLevel(lpt, 1);
  const uint8_t data = ParallelPinLevel(lpt, 14);
  if (!frame && clock && !m.lastClock) {
    m.shift = uint8_t((m.shift << 1) | data);
    if (m.bits < 8) ++m.bits;
  }
  if (frame && !m.lastFrame) {
    const uint8_t bits = m.bits;
    const uint8_t byte = m.shift;
    m.shift = 0;
    m.bits = 0;
    if (bits > 0) Received(m, byte);
  }
  m.lastFrame = frame;
  m.lastClock = clock;
}

std::string SerparLineText(uint8_t line) {
  const SerparModule& m = Module();
  const uint8_t length = Length(m);
  if (!m.present || line < 1 || line > Lines(m)) return "";
  std::string text(length, ' ');
  for (uint8_t col = 0; col < length; ++col) {
    const uint8_t b = m.text[(line - 1) * length + col];
    const uint8_t custom = uint8_t(b - m.customCharStart);
    // Codes below 20h other than the custom characters have no glyph.
    text[col] = char(custom < 8 ? custom : b < 0x20 ? ' ' : b);
  }
  return text;
}

void SerparCustomChar(uint8_t n, uint8_t rows[8]) {
  for (int r = 0; r < 8; ++r) rows[r] = Module().custom[n & 7][r];
}

bool SerparGlass(GlassRecord& glass, uint64_t nowMs) {
  const SerparModule& m = Module();
  if (!m.present) return false;
  glass = GlassRecord();
  const uint8_t lines = Lines(m), length = Length(m);
  glass.label = "Serial-Parallel " + std::to_string(lines) + "x" + std::to_string(length);
  glass.lines = lines;
  glass.columns = length;
  for (uint8_t line = 1; line <= lines; ++line) {
    const std::string text = SerparLineText(line);
    for (size_t col = 0; col < text.size() && col < kGlassMaxColumns; ++col)
      glass.codes[line - 1][col] = uint8_t(text[col]);
  }
  for (uint8_t n = 0; n < 8; ++n) SerparCustomChar(n, glass.custom[0][n]);
  if (m.cursorOn || m.blinkOn) {
    const uint8_t at = uint8_t(m.cursor % (lines * length));
    glass.cursorLine = uint8_t(at / length + 1);
    glass.cursorColumn = uint8_t(at % length + 1);
    glass.cursorOn = m.cursorOn != 0;
    glass.blinkOn = m.blinkOn != 0;
    glass.blinkPhase = GlassBlinkPhase(nowMs);
  }
  return true;
}

// ---- A shared machine file's module ------------------------------------------

namespace {

// What the emulation indexes by must be in range before a program of the
// machine uses a module that another one left in the shared file.
bool ModuleAreaValid(const MachineBlock& block, std::string& why) {
  const SerparModule& m = reinterpret_cast<const DeviceArea*>(block.devices)->serpar;
  if (m.present == 0) return true;
  if (m.present != 1 || m.lines < 1 || m.lines > 4 || m.length < 1 || m.length > 40 || m.lpt < 1 || m.lpt > 3 ||
      m.cursor >= m.lines * m.length || m.escLen > 3 || m.expect >= kSerialCommandSteps || m.argIndex > 12 ||
      m.customCharLen > 12 || m.defining > 7) {
    why = "Serial-Parallel module state out of range";
    return false;
  }
  return true;
}

[[maybe_unused]] const bool kModuleCheckAdded = (MachineAddBlockCheck(ModuleAreaValid), true);

}  // namespace
