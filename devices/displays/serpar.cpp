// An emulated Serial-Parallel display module on a parallel port: the bits
// off the wires, the escapes, the command set and the glass.
#include "devices/displays/serpar.h"

#include "devices/board/device_area.h"
#include "devices/displays/glass_view.h"
#include "devices/board/parallel_port.h"

namespace {

// What the next byte of the stream is.
enum : uint8_t {
  kText = 0,
  kCommandCode,   // after the prefix
  kLinear,        // the position byte of GotoXY
  kColumn,        // the column of GotoXY, then
  kRow,           // its row
  kOpening,       // further bytes of the CustomChar string
  kCharNumber,    // the number of the character being defined
  kCharRows,      // its eight rows
};

constexpr uint8_t kStartCommand = 4;

SerparModule& Module() { return Devices().serpar; }

uint8_t Size(const SerparModule& m) { return uint8_t(m.lines * m.length); }

void Clear(SerparModule& m) {
  for (uint8_t& b : m.text) b = ' ';
  m.cursor = 0;
}

// Places the cursor at 0-based line and column; a place off the glass is
// ignored, as the module's own bounds check does.
void Place(SerparModule& m, int line, int column) {
  if (line < 0 || line >= m.lines || column < 0 || column >= m.length) return;
  m.cursor = uint8_t(line * m.length + column);
}

void Draw(SerparModule& m, uint8_t b) {
  m.text[m.cursor % Size(m)] = b;
  m.cursor = uint8_t((m.cursor + 1) % Size(m));
}

bool IsCommand(const SerparModule& m, uint8_t b) {
  if (b == m.gotoXY || b == kStartCommand) return true;
  if (m.customCharLen > 0 && b == m.customChar[0]) return true;
  const uint8_t codes[5] = {m.clearScreen, m.showCursor, m.hideCursor, m.blinkOnCode, m.blinkOffCode};
  for (uint8_t c : codes)
    if (c != 0 && b == c) return true;
  return false;
}

void Command(SerparModule& m, uint8_t c) {
  m.expect = kText;
  if (c == m.gotoXY) {
    m.expect = m.gotoXYOffset != 0 ? kLinear : kColumn;
  } else if (c == m.clearScreen) {
    Clear(m);
  } else if (c == m.showCursor) {
    m.cursorOn = 1;
  } else if (c == m.hideCursor) {
    m.cursorOn = 0;
  } else if (c == m.blinkOnCode) {
    m.blinkOn = 1;
  } else if (c == m.blinkOffCode) {
    m.blinkOn = 0;
  } else if (m.customCharLen > 0 && c == m.customChar[0]) {
    m.argIndex = 1;
    m.expect = m.customCharLen > 1 ? kOpening : kCharNumber;
  }
  // kStartCommand and codes the module does not know change nothing.
}

// One byte of the stream, after the escapes.
void Stream(SerparModule& m, uint8_t b) {
  switch (m.expect) {
    case kCommandCode:
      Command(m, b);
      return;
    case kLinear: {
      // The inverse of the driver's linear form: a module counting from 0
      // subtracts one line and one column less.
      const int rowFlag = m.startRow == 0 ? 1 : 0;
      const int columnFlag = m.startColumn == 0 ? 1 : 0;
      const int index = uint8_t(b - m.gotoXYOffset) + (rowFlag * m.length + columnFlag) - m.length - 1;
      m.expect = kText;
      if (index >= 0 && index < Size(m)) m.cursor = uint8_t(index);
      return;
    }
    case kColumn:
      m.argColumn = b;
      m.expect = kRow;
      return;
    case kRow:
      m.expect = kText;
      Place(m, int(b) - m.startRow, int(m.argColumn) - m.startColumn);
      return;
    case kOpening:
      if (b != m.customChar[m.argIndex]) {
        m.expect = kText;  // not a definition after all
        return;
      }
      if (++m.argIndex == m.customCharLen) m.expect = kCharNumber;
      return;
    case kCharNumber:
      m.defining = uint8_t((b - m.customCharOffset1) & 7);
      m.argIndex = 0;
      m.expect = kCharRows;
      return;
    case kCharRows:
      m.custom[m.defining][m.argIndex] = uint8_t((b - m.customCharOffset2) & 0x1F);
      if (++m.argIndex == 8) m.expect = kText;
      return;
    default:
      break;
  }
  if (m.commandChar != 0) {
    if (b == m.commandChar) m.expect = kCommandCode;
    else Draw(m, b);
    return;
  }
  if (IsCommand(m, b)) Command(m, b);
  else Draw(m, b);
}

// One byte off the wires: escapes become the byte they stand for.
void Received(SerparModule& m, uint8_t b) {
  if (m.escLen > 0) {
    if (b >= '0' && b <= '9') {
      m.escDigits[m.escLen - 1] = b;
      if (++m.escLen < 4) return;
      m.escLen = 0;
      const unsigned v = unsigned(m.escDigits[0] - '0') * 100 + unsigned(m.escDigits[1] - '0') * 10 +
                         unsigned(m.escDigits[2] - '0');
      Stream(m, uint8_t(v % 256));
      return;
    }
    // Not an escape: the backslash and its digits are text.
    const uint8_t digits = uint8_t(m.escLen - 1);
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

void SerparAttach(uint8_t lpt, uint8_t lines, uint8_t length, const SerparCommands& c) {
  SerparModule& m = Module();
  lines = lines < 1 ? 1 : lines > 4 ? 4 : lines;
  length = length < 1 ? 1 : length > 40 ? 40 : length;
  uint8_t opening[12] = {};
  uint8_t openingLen = 0;
  // The opening string in the "254#78" form of the driver's key.
  const std::string text = "#" + c.customChar;
  for (size_t at = 0; at < text.size() && text[at] == '#' && openingLen < 12;) {
    size_t end = text.find('#', at + 1);
    unsigned v = 0;
    bool valid = end != at + 1 && at + 1 < text.size();
    for (size_t i = at + 1; i < (end == std::string::npos ? text.size() : end); ++i) {
      if (text[i] < '0' || text[i] > '9') valid = false;
      else v = (v * 10 + unsigned(text[i] - '0')) % 256;
    }
    opening[openingLen++] = valid ? uint8_t(v) : 0;
    if (end == std::string::npos) break;
    at = end;
  }
  SerparModule fresh = {};
  fresh.present = 1;
  fresh.lpt = lpt;
  fresh.lines = lines;
  fresh.length = length;
  fresh.commandChar = c.commandChar;
  fresh.gotoXY = c.gotoXY;
  fresh.gotoXYOffset = c.gotoXYOffset;
  fresh.startRow = c.startRow;
  fresh.startColumn = c.startColumn;
  fresh.clearScreen = c.clearScreen;
  fresh.showCursor = c.showCursor;
  fresh.hideCursor = c.hideCursor;
  fresh.blinkOnCode = c.blinkOn;
  fresh.blinkOffCode = c.blinkOff;
  fresh.customCharStart = c.customCharStart;
  fresh.customCharOffset1 = c.customCharOffset1;
  fresh.customCharOffset2 = c.customCharOffset2;
  fresh.customCharLen = openingLen;
  for (uint8_t i = 0; i < 12; ++i) fresh.customChar[i] = opening[i];
  // The module is powered once per machine: the same module put there by
  // another program of a shared machine keeps what it shows.
  const bool same = m.present && m.lpt == lpt && m.lines == lines && m.length == length &&
                    m.commandChar == fresh.commandChar && m.gotoXY == fresh.gotoXY &&
                    m.gotoXYOffset == fresh.gotoXYOffset && m.startRow == fresh.startRow &&
                    m.startColumn == fresh.startColumn && m.clearScreen == fresh.clearScreen &&
                    m.showCursor == fresh.showCursor && m.hideCursor == fresh.hideCursor &&
                    m.blinkOnCode == fresh.blinkOnCode && m.blinkOffCode == fresh.blinkOffCode &&
                    m.customCharStart == fresh.customCharStart &&
                    m.customCharOffset1 == fresh.customCharOffset1 &&
                    m.customCharOffset2 == fresh.customCharOffset2 && m.customCharLen == fresh.customCharLen;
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
  if (!m.present || line < 1 || line > m.lines) return "";
  std::string text(m.length, ' ');
  for (uint8_t col = 0; col < m.length; ++col) {
    const uint8_t b = m.text[(line - 1) * m.length + col];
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
  glass.label = "Serial-Parallel " + std::to_string(m.lines) + "x" + std::to_string(m.length);
  glass.lines = m.lines;
  glass.columns = m.length;
  for (uint8_t line = 1; line <= m.lines; ++line) {
    const std::string text = SerparLineText(line);
    for (size_t col = 0; col < text.size(); ++col) glass.codes[line - 1][col] = uint8_t(text[col]);
  }
  for (uint8_t n = 0; n < 8; ++n) SerparCustomChar(n, glass.custom[0][n]);
  if (m.cursorOn || m.blinkOn) {
    glass.cursorLine = uint8_t(m.cursor / m.length + 1);
    glass.cursorColumn = uint8_t(m.cursor % m.length + 1);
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
      m.cursor >= m.lines * m.length || m.escLen > 3 || m.expect > kCharRows || m.argIndex > 12 ||
      m.customCharLen > 12 || m.defining > 7) {
    why = "Serial-Parallel module state out of range";
    return false;
  }
  return true;
}

[[maybe_unused]] const bool kModuleCheckAdded = (MachineAddBlockCheck(ModuleAreaValid), true);

}  // namespace
