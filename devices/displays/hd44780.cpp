// An emulated HD44780U character display on a parallel port.
//
// Wiring: RS, R/W and E (and E of a second controller) sit on connector pins
// the panel's configuration names; 0 means not wired, which reads low (RS low
// = instruction, R/W tied to ground = write, E never pulses). The data bus
// DB0-DB7 is on D0-D7 (pins 2-9), or with a 4-bit wiring DB4-DB7 on D4-D7 and
// DB0-DB3 open, where the controller's pull-ups make them read 1.
//
// Bus cycle: RS, R/W and DB must be held while E is high; the controller
// latches them on the falling edge of E. The panel samples the pins after
// every register write of its port and latches, on a high-to-low change of
// E, the levels of the previous sample (what was held while E was high). A
// read cycle (R/W high) changes nothing here: no program reads the busy flag
// or the display RAM back through the output-only port, so neither the
// address move of a data read nor the nibble pairing of a 4-bit read is kept.
// With DL = 0 two cycles make one byte, high nibble first.
//
// The controller executes every instruction at once. Its execution times
// (37 us, 1.52 ms for clear and home) are not checked: a driver that writes
// faster than a real controller could follow still works here.
//
// Display RAM: in 2-line mode (N = 1) row 1 is 00h-27h and row 2 40h-67h, and
// the address counter runs 00h..27h, 40h..67h and round; in 1-line mode it
// runs 00h..4Fh. A display shift moves both rows together, round 40 positions
// (80 in 1-line mode). Character codes 0-7 and 8-15 show custom characters 0-7
// from CGRAM. The 5x10 font (F = 1 in 1-line mode) is recorded, not drawn.
#include "devices/displays/hd44780.h"

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/glass_view.h"
#include "platform/host/host.h"

namespace {

Hd44780Panel& Panel() { return Devices().lcd; }

// Every program of the machine can write the panel's registers at any
// moment, so what indexes by them is bounded where it is used: the glass
// size kept to 1..4 lines of 1..40, the display shift to 0..79, addresses
// masked to the RAM they point into. Out of range gives a glass of garbage,
// never a read or write outside the registers.
uint8_t Lines(const Hd44780Panel& p) { return p.lines < 1 ? 1 : p.lines > 4 ? 4 : p.lines; }
uint8_t Length(const Hd44780Panel& p) { return p.length < 1 ? 1 : p.length > 40 ? 40 : p.length; }
int Shift(const Hd44780Regs& c) { return (c.displayShift % 80 + 80) % 80; }

bool TwoControllers(const Hd44780Panel& p) { return p.lines >= 3 && p.length > 20; }

void PowerOn(Hd44780Regs& c) {
  // The controller's internal reset: display clear, 8-bit interface, 1 line,
  // display, cursor and blink off, increment without shift. CGRAM comes up
  // undefined on real controllers; here it starts cleared.
  for (uint8_t& b : c.ddram) b = 0x20;
  for (uint8_t& b : c.cgram) b = 0;
  c.addr = 0;
  c.addrIsCg = 0;
  c.increment = 1;
  c.shiftOnWrite = 0;
  c.displayOn = 0;
  c.cursorOn = 0;
  c.blinkOn = 0;
  c.eightBit = 1;
  c.twoLines = 0;
  c.nibblePending = 0;
  c.nibbleHigh = 0;
  c.displayShift = 0;
  c.cgWritten = 0;
  c.font5x10 = 0;
}

// Positions on a row: 40 in 2-line mode, 80 in 1-line mode.
int RowSpan(const Hd44780Regs& c) { return c.twoLines ? 40 : 80; }

uint8_t NextAddr(const Hd44780Regs& c, uint8_t a, bool up) {
  if (c.twoLines) {
    if (up) return a == 0x27 ? 0x40 : a == 0x67 ? 0x00 : uint8_t((a + 1) & 0x7F);
    return a == 0x40 ? 0x27 : a == 0x00 ? 0x67 : uint8_t((a - 1) & 0x7F);
  }
  if (up) return a == 0x4F ? 0x00 : uint8_t((a + 1) & 0x7F);
  return a == 0x00 ? 0x4F : uint8_t((a - 1) & 0x7F);
}

void MoveCounter(Hd44780Regs& c, bool up) {
  if (c.addrIsCg) c.addr = uint8_t((c.addr + (up ? 1 : -1)) & 0x3F);
  else c.addr = NextAddr(c, c.addr, up);
}

// Display shifted left by one (true) or right by one. Kept in 0..79, which
// is whole in both the 40 and the 80 positions of a row.
void ShiftDisplay(Hd44780Regs& c, bool left) {
  c.displayShift = int8_t((Shift(c) + (left ? 1 : 79)) % 80);
}

void Instruction(Hd44780Regs& c, uint8_t v) {
  if (v & 0x80) {  // set DDRAM address
    c.addr = v & 0x7F;
    c.addrIsCg = 0;
  } else if (v & 0x40) {  // set CGRAM address
    c.addr = v & 0x3F;
    c.addrIsCg = 1;
  } else if (v & 0x20) {  // function set
    c.eightBit = (v >> 4) & 1;
    c.twoLines = (v >> 3) & 1;
    c.font5x10 = (v >> 2) & 1;
    c.nibblePending = 0;  // the interface starts on a whole byte again
  } else if (v & 0x10) {  // cursor or display shift
    bool right = v & 0x04;
    if (v & 0x08) ShiftDisplay(c, !right);
    else MoveCounter(c, right);
  } else if (v & 0x08) {  // display on/off control
    c.displayOn = (v >> 2) & 1;
    c.cursorOn = (v >> 1) & 1;
    c.blinkOn = v & 1;
  } else if (v & 0x04) {  // entry mode set
    c.increment = (v >> 1) & 1;
    c.shiftOnWrite = v & 1;
  } else if (v & 0x02) {  // return home
    c.addr = 0;
    c.addrIsCg = 0;
    c.displayShift = 0;
  } else if (v & 0x01) {  // clear display
    for (uint8_t& b : c.ddram) b = 0x20;
    c.addr = 0;
    c.addrIsCg = 0;
    c.increment = 1;
    c.displayShift = 0;
  }
}

void DataWrite(Hd44780Regs& c, uint8_t v) {
  if (c.addrIsCg) {
    c.cgram[c.addr & 0x3F] = v;
    c.cgWritten |= uint8_t(1 << ((c.addr >> 3) & 7));
    MoveCounter(c, c.increment);
    return;  // writing CGRAM never shifts the display
  }
  c.ddram[c.addr & 0x7F] = v;
  MoveCounter(c, c.increment);
  if (c.shiftOnWrite) ShiftDisplay(c, c.increment);
}

// One write cycle as the controller's interface sees it. A byte made of two
// nibbles goes to the register RS names on its second cycle (a driver keeps
// RS the same for both).
void WriteCycle(Hd44780Regs& c, bool rs, uint8_t bus) {
  if (!c.eightBit) {
    if (!c.nibblePending) {
      c.nibbleHigh = bus >> 4;
      c.nibblePending = 1;
      return;
    }
    c.nibblePending = 0;
    bus = uint8_t((c.nibbleHigh << 4) | (bus >> 4));
  }
  if (rs) DataWrite(c, bus);
  else Instruction(c, bus);
}

// The registers one program drives the panel's pins with: a program's bus
// cycle is made of its own writes, whatever another program of the machine
// left in the port's registers between them.
struct Drive {
  uint8_t data;
  uint8_t control;
};

bool Pin(uint8_t pin, Drive d) { return pin != 0 && ParallelPinLevelOf(d.data, d.control, pin); }

uint8_t Bus(const Hd44780Panel& p, Drive d) {
  uint8_t bus = 0;
  for (uint8_t bit = 0; bit < 8; ++bit)
    if (ParallelPinLevelOf(d.data, d.control, uint8_t(2 + bit))) bus |= uint8_t(1 << bit);
  return p.fourBit ? uint8_t(bus | 0x0F) : bus;
}

// How long a program may hold the panel between two of its writes inside a
// bus cycle before another program takes it anyway (it stopped or died
// there): far more than a driver ever needs between two writes.
uint64_t gPanelHoldMostUs = 200000;

// Where glass line `line` (1-based) comes from: controller, DDRAM row (0 or
// 1) and the row position of its first column.
struct LineSource {
  uint8_t controller;
  uint8_t row;
  uint8_t start;
};

bool SourceOf(const Hd44780Panel& p, uint8_t line, LineSource& s) {
  if (line < 1 || line > Lines(p)) return false;
  uint8_t i = uint8_t(line - 1);
  if (i < 2) s = {0, i, 0};
  else if (TwoControllers(p)) s = {1, uint8_t(i - 2), 0};
  else s = {0, uint8_t(i - 2), Length(p)};
  return true;
}

}  // namespace

void Hd44780Attach(uint8_t lpt, const Hd44780Config& config) {
  Hd44780Panel& p = Panel();
  uint8_t lines = config.lines < 1 ? 1 : config.lines > 4 ? 4 : config.lines;
  uint8_t length = config.length < 1 ? 1 : config.length > 40 ? 40 : config.length;
  bool same = p.present && p.lpt == lpt && p.lines == lines && p.length == length &&
              p.fourBit == config.fourBit && p.pinRs == config.pinRs && p.pinRw == config.pinRw &&
              p.pinE == config.pinE && p.pinE2 == config.pinE2;
  // The panel is powered once per machine: when another program of a shared
  // machine put the same panel there, it keeps what it shows.
  if (same) return;
  p.present = 1;
  p.lpt = lpt;
  p.lines = lines;
  p.length = length;
  p.fourBit = config.fourBit;
  p.pinRs = config.pinRs;
  p.pinRw = config.pinRw;
  p.pinE = config.pinE;
  p.pinE2 = config.pinE2;
  PowerOn(p.ctrl[0]);
  PowerOn(p.ctrl[1]);
  // Whatever the port drives now is where the panel starts: powering up is
  // no edge on E.
  const ParallelPortRegs& r = Devices().lpt[lpt - 1];
  const Drive d{r.data, r.control};
  p.ctrl[0].lastE = Pin(p.pinE, d);
  p.ctrl[1].lastE = TwoControllers(p) && Pin(p.pinE2, d);
  p.heldBus = Bus(p, d);
  p.heldRs = Pin(p.pinRs, d);
  p.heldRw = Pin(p.pinRw, d);
}

bool Hd44780Present() { return Panel().present != 0; }

const Hd44780Config Hd44780Wiring() {
  const Hd44780Panel& p = Panel();
  Hd44780Config c;
  c.lines = Lines(p);
  c.length = Length(p);
  c.fourBit = p.fourBit != 0;
  c.pinRs = p.pinRs;
  c.pinRw = p.pinRw;
  c.pinE = p.pinE;
  c.pinE2 = p.pinE2;
  return c;
}

void Hd44780SamplePins(uint8_t lpt, uint8_t data, uint8_t control) {
  Hd44780Panel& p = Panel();
  if (!p.present || p.lpt != lpt) return;
  MachineShared& m = Machine().shared;
  const uint32_t me = MachineProgramId();
  // The panel's state is shared by the programs of the machine: one write
  // and its sample at a time, and no write of another program inside this
  // program's bus cycle. A program never waits for itself, so a handler of
  // its own that writes inside its main flow's cycle cannot hang it.
  HostGuardEnter(m.panelLock);
  uint64_t now = HostMonotonicUs();
  while (m.panelOwner != 0 && m.panelOwner != me && now - m.panelOwnerSinceUs < gPanelHoldMostUs) {
    HostConditionWait(m.panelFree, m.panelLock, m.panelOwnerSinceUs + gPanelHoldMostUs);
    now = HostMonotonicUs();
  }
  // Taken from a program that stopped or died inside its cycle: the half
  // byte it left would pair with this program's first half, shifting every
  // byte after it, so it is dropped.
  if (m.panelOwner != 0 && m.panelOwner != me) {
    for (Hd44780Regs& c : p.ctrl) c.nibblePending = 0;
  }
  const Drive d{data, control};
  bool e[2] = {Pin(p.pinE, d), TwoControllers(p) && Pin(p.pinE2, d)};
  bool ended = false;
  for (int n = 0; n < 2; ++n) {
    Hd44780Regs& c = p.ctrl[n];
    if (c.lastE && !e[n] && !p.heldRw) {
      WriteCycle(c, p.heldRs, p.heldBus);
      ended = true;
    }
    c.lastE = e[n];
  }
  p.heldBus = Bus(p, d);
  p.heldRs = Pin(p.pinRs, d);
  p.heldRw = Pin(p.pinRw, d);
  // The panel is free again once a cycle has ended with E low and no half
  // byte of a 4-bit transfer waiting; any other write starts or continues
  // this program's cycle.
  if (ended && !e[0] && !e[1] && !p.ctrl[0].nibblePending && !p.ctrl[1].nibblePending) {
    m.panelOwner = 0;
    HostConditionWakeAll(m.panelFree);
  } else {
    m.panelOwner = me;
    m.panelOwnerSinceUs = now;
  }
  HostGuardLeave(m.panelLock);
}

void Hd44780SetPanelHoldMostUs(uint64_t us) { gPanelHoldMostUs = us; }

std::string Hd44780LineText(uint8_t line) {
  const Hd44780Panel& p = Panel();
  LineSource s;
  if (!p.present || !SourceOf(p, line, s)) return "";
  const Hd44780Regs& c = p.ctrl[s.controller];
  const uint8_t length = Length(p);
  std::string text(length, ' ');
  // A row the controller does not drive (row 2 in 1-line mode) stays dark.
  if (!c.displayOn || (s.row == 1 && !c.twoLines)) return text;
  const int span = RowSpan(c);
  const int shift = Shift(c);
  for (int col = 0; col < length; ++col) {
    int pos = (s.start + col + shift) % span;
    text[col] = char(c.ddram[(s.row * 0x40 + pos) & 0x7F]);
  }
  return text;
}

void Hd44780CustomChar(uint8_t n, uint8_t rows[8], uint8_t controller) {
  const Hd44780Regs& c = Panel().ctrl[controller & 1];
  for (int r = 0; r < 8; ++r) rows[r] = c.cgram[(n & 7) * 8 + r] & 0x1F;
}

bool Hd44780Cursor(uint8_t& line, uint8_t& column, bool& blinking) {
  const Hd44780Panel& p = Panel();
  if (!p.present) return false;
  const uint8_t lines = Lines(p), length = Length(p);
  for (uint8_t l = 1; l <= lines; ++l) {
    LineSource s;
    if (!SourceOf(p, l, s)) continue;
    const Hd44780Regs& c = p.ctrl[s.controller];
    if (!c.displayOn || !(c.cursorOn || c.blinkOn) || c.addrIsCg) continue;
    int span = RowSpan(c);
    int row = c.twoLines ? c.addr >> 6 : 0;
    int offset = c.addr - row * 0x40;
    if (offset >= span) continue;  // an address no row shows
    if (row != s.row) continue;
    int pos = ((offset - Shift(c)) % span + span) % span;
    if (pos < s.start || pos >= s.start + length) continue;
    line = l;
    column = uint8_t(pos - s.start + 1);
    blinking = c.blinkOn != 0;
    return true;
  }
  return false;
}

bool Hd44780Glass(GlassRecord& glass, uint64_t nowMs) {
  const Hd44780Panel& p = Panel();
  if (!p.present) return false;
  glass = GlassRecord();
  const uint8_t lines = Lines(p), length = Length(p);
  glass.label = "HD44780 " + std::to_string(lines) + "x" + std::to_string(length);
  glass.lines = lines;
  glass.columns = length;
  for (uint8_t line = 1; line <= lines; ++line) {
    const std::string text = Hd44780LineText(line);
    for (size_t col = 0; col < text.size() && col < kGlassMaxColumns; ++col)
      glass.codes[line - 1][col] = uint8_t(text[col]);
  }
  glass.secondSet = TwoControllers(p);
  for (uint8_t set = 0; set < 2; ++set)
    for (uint8_t n = 0; n < 8; ++n) Hd44780CustomChar(n, glass.custom[set][n], set);
  uint8_t line = 0, column = 0;
  bool blinking = false;
  LineSource s{};
  if (Hd44780Cursor(line, column, blinking) && SourceOf(p, line, s)) {
    const Hd44780Regs& c = p.ctrl[s.controller];
    glass.cursorLine = line;
    glass.cursorColumn = column;
    glass.cursorOn = c.cursorOn != 0;
    glass.blinkOn = c.blinkOn != 0;
    glass.blinkPhase = GlassBlinkPhase(nowMs);
  }
  return true;
}

const Hd44780Regs& Hd44780Controller(uint8_t n) { return Panel().ctrl[n & 1]; }

// ---- A shared machine file's panel --------------------------------------------------

namespace {

// What the emulation indexes by must be in range before a program of the
// machine uses a panel that another one left in the shared file.
bool PanelAreaValid(const MachineBlock& block, std::string& why) {
  const DeviceArea& d = *reinterpret_cast<const DeviceArea*>(block.devices);
  for (const ParallelPortRegs& r : d.lpt)
    if (r.attached >= AttachmentCount()) {
      why = "parallel port attachment out of range";
      return false;
    }
  const Hd44780Panel& p = d.lcd;
  if (p.present == 0) return true;
  if (p.present != 1 || !(p.lines == 1 || p.lines == 2 || p.lines == 4) || p.length < 1 || p.length > 40 ||
      p.lpt < 1 || p.lpt > 3 || p.pinRs > 17 || p.pinRw > 17 || p.pinE > 17 || p.pinE2 > 17) {
    why = "display geometry or wiring out of range";
    return false;
  }
  for (const Hd44780Regs& c : p.ctrl) {
    if (c.displayShift < 0 || c.displayShift >= 80) {
      why = "display shift out of range";
      return false;
    }
    if (c.addr > (c.addrIsCg ? 0x3F : 0x7F)) {
      why = "display position out of range";
      return false;
    }
  }
  return true;
}

[[maybe_unused]] const bool kPanelCheckAdded = (MachineAddBlockCheck(PanelAreaValid), true);

}  // namespace
