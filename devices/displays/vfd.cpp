// An emulated VFD character module on a parallel port: bus cycles, its
// command set and linear position, and the glass.
#include "devices/displays/vfd.h"

#include "devices/board/device_area.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/glass_view.h"

namespace {

constexpr uint8_t kPosition = 0x10, kNormalMode = 0x11, kCursorOn = 0x13, kCursorOff = 0x14, kReset = 0x1F,
                  kHome = 0x02, kCharBase = 0x40;

VfdModule& Module() { return Devices().vfd; }

// Every program of the machine can write the module's registers at any
// moment, so what indexes by them is bounded where it is used: the glass
// size kept to 1..4 lines of 1..40 (at most the 160 places of `text`), the
// cursor taken modulo the glass, the character address masked to the 64
// rows of the custom characters. Out of range gives a glass of garbage,
// never a read or write outside the registers.
uint8_t Lines(const VfdModule& m) { return m.lines < 1 ? 1 : m.lines > 4 ? 4 : m.lines; }
uint8_t Length(const VfdModule& m) { return m.length < 1 ? 1 : m.length > 40 ? 40 : m.length; }
uint8_t Size(const VfdModule& m) { return uint8_t(Lines(m) * Length(m)); }

bool Pin(const VfdModule& m, uint8_t pin) { return pin != 0 && ParallelPinLevel(m.lpt, pin); }

uint8_t Bus(const VfdModule& m) {
  uint8_t bus = 0;
  for (uint8_t bit = 0; bit < 8; ++bit)
    if (ParallelPinLevel(m.lpt, uint8_t(2 + bit))) bus |= uint8_t(1 << bit);
  return bus;
}

void Command(VfdModule& m, uint8_t v) {
  if (m.positionNext) {
    m.positionNext = 0;
    m.cgAddr = 0;
    if (v < Size(m)) m.cursor = v;
    return;
  }
  if (v >= kCharBase && v < 0x80) {
    m.cgAddr = v;
    return;
  }
  switch (v) {
    case kPosition: m.positionNext = 1; break;
    case kNormalMode: m.cgAddr = 0; break;
    case kCursorOn: m.cursorOn = 1; break;
    case kCursorOff: m.cursorOn = 0; break;
    case kHome: m.cursor = 0; break;
    case kReset:
      for (uint8_t& b : m.text) b = ' ';
      m.cursor = 0;
      m.cgAddr = 0;
      break;
    default: break;  // interface and mode bytes, and codes it does not know
  }
}

void Data(VfdModule& m, uint8_t v) {
  if (m.cgAddr != 0) {
    const uint8_t at = uint8_t(m.cgAddr - kCharBase) & 0x3F;
    m.custom[at >> 3][at & 7] = uint8_t(v & 0x1F);
    m.cgAddr = m.cgAddr == 0x7F ? kCharBase : uint8_t(m.cgAddr + 1);
    return;
  }
  m.text[m.cursor % Size(m)] = v;
  m.cursor = uint8_t((m.cursor + 1) % Size(m));
}

}  // namespace

void VfdAttach(uint8_t lpt, uint8_t lines, uint8_t length, uint8_t pinRs, uint8_t pinRw, uint8_t pinE) {
  VfdModule& m = Module();
  lines = lines < 1 ? 1 : lines > 4 ? 4 : lines;
  length = length < 1 ? 1 : length > 40 ? 40 : length;
  pinRs = pinRs > 17 ? 0 : pinRs;
  pinRw = pinRw > 17 ? 0 : pinRw;
  pinE = pinE > 17 ? 0 : pinE;
  // Powered once per machine: the same module put there by another program
  // of a shared machine keeps what it shows.
  if (m.present && m.lpt == lpt && m.lines == lines && m.length == length && m.pinRs == pinRs &&
      m.pinRw == pinRw && m.pinE == pinE)
    return;
  m = VfdModule{};
  m.present = 1;
  m.lpt = lpt;
  m.lines = lines;
  m.length = length;
  m.pinRs = pinRs;
  m.pinRw = pinRw;
  m.pinE = pinE;
  for (uint8_t& b : m.text) b = ' ';
  // Whatever the port drives now is where the module starts: powering up is
  // no edge on E.
  m.lastE = Pin(m, pinE);
  m.heldBus = Bus(m);
  m.heldRs = Pin(m, pinRs);
  m.heldRw = Pin(m, pinRw);
}

bool VfdPresent() { return Module().present != 0; }

void VfdSamplePins(uint8_t lpt) {
  VfdModule& m = Module();
  if (!m.present || m.lpt != lpt) return;
  const uint8_t e = Pin(m, m.pinE);
  if (m.lastE && !e && !m.heldRw) {
    if (m.heldRs) Data(m, m.heldBus);
    else Command(m, m.heldBus);
  }
  m.lastE = e;
  m.heldBus = Bus(m);
  m.heldRs = Pin(m, m.pinRs);
  m.heldRw = Pin(m, m.pinRw);
}

std::string VfdLineText(uint8_t line) {
  const VfdModule& m = Module();
  const uint8_t length = Length(m);
  if (!m.present || line < 1 || line > Lines(m)) return "";
  std::string text(length, ' ');
  for (uint8_t col = 0; col < length; ++col) {
    const uint8_t b = m.text[(line - 1) * length + col];
    // Codes 8 to 1Fh have no glyph.
    text[col] = char(b >= 8 && b < 0x20 ? ' ' : b);
  }
  return text;
}

void VfdCustomChar(uint8_t n, uint8_t rows[8]) {
  for (int r = 0; r < 8; ++r) rows[r] = Module().custom[n & 7][r];
}

bool VfdCursor(uint8_t& line, uint8_t& column) {
  const VfdModule& m = Module();
  if (!m.present || !m.cursorOn) return false;
  const uint8_t length = Length(m);
  const uint8_t at = uint8_t(m.cursor % (Lines(m) * length));
  line = uint8_t(at / length + 1);
  column = uint8_t(at % length + 1);
  return true;
}

bool VfdGlass(GlassRecord& glass, uint64_t) {
  const VfdModule& m = Module();
  if (!m.present) return false;
  glass = GlassRecord();
  const uint8_t lines = Lines(m), length = Length(m);
  glass.label = "VFD " + std::to_string(lines) + "x" + std::to_string(length);
  glass.lines = lines;
  glass.columns = length;
  for (uint8_t line = 1; line <= lines; ++line) {
    const std::string text = VfdLineText(line);
    for (size_t col = 0; col < text.size() && col < kGlassMaxColumns; ++col)
      glass.codes[line - 1][col] = uint8_t(text[col]);
  }
  for (uint8_t n = 0; n < 8; ++n) VfdCustomChar(n, glass.custom[0][n]);
  uint8_t line = 0, column = 0;
  if (VfdCursor(line, column)) {
    glass.cursorLine = line;
    glass.cursorColumn = column;
    glass.cursorOn = true;
  }
  return true;
}

// ---- A shared machine file's module ------------------------------------------

namespace {

// What the emulation indexes by must be in range before a program of the
// machine uses a module that another one left in the shared file.
bool ModuleAreaValid(const MachineBlock& block, std::string& why) {
  const VfdModule& m = reinterpret_cast<const DeviceArea*>(block.devices)->vfd;
  if (m.present == 0) return true;
  if (m.present != 1 || m.lines < 1 || m.lines > 4 || m.length < 1 || m.length > 40 || m.lpt < 1 || m.lpt > 3 ||
      m.pinRs > 17 || m.pinRw > 17 || m.pinE > 17 || m.cursor >= m.lines * m.length ||
      (m.cgAddr != 0 && (m.cgAddr < kCharBase || m.cgAddr > 0x7F))) {
    why = "VFD state out of range";
    return false;
  }
  return true;
}

[[maybe_unused]] const bool kModuleCheckAdded = (MachineAddBlockCheck(ModuleAreaValid), true);

}  // namespace
