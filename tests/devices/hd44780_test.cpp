// The emulated HD44780 panel, driven only through OUT to the parallel-port
// registers, the way a display driver does it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/hd44780.h"
#include "devices/displays/hd44780_rom.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"

namespace {

constexpr uint16_t kData = 0x378;
constexpr uint16_t kControl = 0x37A;

// Sets the control bit that gives `pin` the level `high` (pins 1, 14 and 17
// are inverted by the port, pin 16 is not).
void DrivePin(uint8_t& control, uint8_t pin, bool high) {
  switch (pin) {
    case 1: if (!high) control |= 0x01; break;
    case 14: if (!high) control |= 0x02; break;
    case 16: if (high) control |= 0x04; break;
    case 17: if (!high) control |= 0x08; break;
    default: break;
  }
}

// A driver's side of the bus for one wiring.
struct Driver {
  Hd44780Config w;

  uint8_t Control(bool rs, bool rw, bool e, bool e2) const {
    uint8_t c = 0;
    DrivePin(c, w.pinRs, rs);
    DrivePin(c, w.pinRw, rw);
    DrivePin(c, w.pinE, e);
    DrivePin(c, w.pinE2, e2);
    return c;
  }
  void Idle() const { Out(kControl, Control(false, false, false, false)); }

  // One bus cycle: data out, E of `controller` up, E down.
  void Pulse(bool rs, uint8_t data, int controller = 0, bool rw = false) const {
    Out(kData, data);
    Out(kControl, Control(rs, rw, controller == 0, controller == 1));
    Out(kControl, Control(rs, rw, false, false));
  }
  // A whole byte: one cycle on an 8-bit wiring, two nibbles on a 4-bit one.
  // D0-D3 carry rubbish on a 4-bit wiring: nothing is connected to them.
  void Write(bool rs, uint8_t v, int controller = 0) const {
    if (!w.fourBit) return Pulse(rs, v, controller);
    Pulse(rs, uint8_t((v & 0xF0) | 0x05), controller);
    Pulse(rs, uint8_t((v << 4) | 0x0A), controller);
  }
  void Command(uint8_t v, int controller = 0) const { Write(false, v, controller); }
  void Text(const std::string& s, int controller = 0) const {
    for (char ch : s) Write(true, uint8_t(ch), controller);
  }
  void Init(int controller = 0) const {
    if (w.fourBit) {
      // 8-bit writes: the controller sees 3Fh, 3Fh, 3Fh, 2Fh through its
      // pull-ups, and then takes nibble pairs.
      for (uint8_t v : {0x30, 0x30, 0x30, 0x28}) Pulse(false, uint8_t(v), controller);
    } else {
      for (uint8_t v : {0x30, 0x30, 0x30, 0x38}) Pulse(false, uint8_t(v), controller);
    }
    Command(0x0C, controller);
    Command(0x06, controller);
    Command(0x01, controller);
  }
};

std::string Padded(const std::string& s, size_t length) { return s + std::string(length - s.size(), ' '); }

class Hd44780Test : public ::testing::Test {
 protected:
  void Attach(const Hd44780Config& w) {
    ParallelDetachAll();
    MachineOpenPrivate();
    std::string error;
    ASSERT_TRUE(ParallelAttach(1, kAttachHd44780, "", error)) << error;
    Hd44780Attach(1, w);
    bus.w = w;
    bus.Idle();
  }
  void SetUp() override { Attach(Hd44780Config{}); }
  const Hd44780Regs& C0() { return Hd44780Controller(0); }

  Driver bus;
};

TEST_F(Hd44780Test, PowersUpBlankInEightBitOneLineMode) {
  for (uint8_t line = 1; line <= 4; ++line) EXPECT_EQ(Hd44780LineText(line), std::string(20, ' '));
  EXPECT_EQ(C0().eightBit, 1);
  EXPECT_EQ(C0().twoLines, 0);
  EXPECT_EQ(C0().displayOn, 0);
  EXPECT_EQ(C0().increment, 1);
  // The display stays dark until it is switched on.
  bus.Command(0x80);
  bus.Text("HI");
  EXPECT_EQ(Hd44780LineText(1), std::string(20, ' '));
  bus.Command(0x0C);
  EXPECT_EQ(Hd44780LineText(1), Padded("HI", 20));
}

TEST_F(Hd44780Test, EightBitWiringShowsTextOnAllFourLines) {
  bus.Init();
  bus.Command(0x80);
  bus.Text("Line one");
  bus.Command(0xC0);
  bus.Text("Line two");
  bus.Command(0x80 + 20);
  bus.Text("Line three");
  bus.Command(0xC0 + 20);
  bus.Text("Line four");
  EXPECT_EQ(Hd44780LineText(1), Padded("Line one", 20));
  EXPECT_EQ(Hd44780LineText(2), Padded("Line two", 20));
  EXPECT_EQ(Hd44780LineText(3), Padded("Line three", 20));
  EXPECT_EQ(Hd44780LineText(4), Padded("Line four", 20));
  EXPECT_EQ(Hd44780LineText(0), "");
  EXPECT_EQ(Hd44780LineText(5), "");
}

TEST_F(Hd44780Test, TextRunsOnFromLineOneToLineThree) {
  bus.Init();
  bus.Command(0x80 + 18);
  bus.Text("abcd");
  EXPECT_EQ(Hd44780LineText(1).substr(18), "ab");
  EXPECT_EQ(Hd44780LineText(3).substr(0, 2), "cd");
}

TEST_F(Hd44780Test, FourBitStartUpThenNibblePairs) {
  Hd44780Config w;
  w.fourBit = true;
  Attach(w);
  bus.Init();
  EXPECT_EQ(C0().eightBit, 0);
  // 28h sent as one 8-bit write reads 2Fh through the pull-ups: two lines.
  EXPECT_EQ(C0().twoLines, 1);
  bus.Command(0x80);
  bus.Text("Four bit");
  bus.Command(0xC0 + 20);
  bus.Text("Row two");
  EXPECT_EQ(Hd44780LineText(1), Padded("Four bit", 20));
  EXPECT_EQ(Hd44780LineText(4), Padded("Row two", 20));
}

TEST_F(Hd44780Test, FourBitStartUpRecoversFromHalfAByte) {
  Hd44780Config w;
  w.fourBit = true;
  Attach(w);
  bus.Init();
  bus.Command(0x80);
  bus.Text("old");
  // A stray nibble leaves the controller waiting for the low half; the
  // start-up must bring it back in step (as after a program crashed).
  bus.Pulse(true, 0x40);
  bus.Init();
  bus.Command(0x80);
  bus.Text("new");
  EXPECT_EQ(Hd44780LineText(1), Padded("new", 20));
  EXPECT_EQ(C0().nibblePending, 0);
}

TEST_F(Hd44780Test, EightBitWriteToFourBitWiringSeesOnlyTheHighNibble) {
  Hd44780Config w;
  w.fourBit = true;
  Attach(w);
  bus.Pulse(false, 0x30);  // 8-bit interface still: 3Fh, function set N=1 F=1
  EXPECT_EQ(C0().eightBit, 1);
  EXPECT_EQ(C0().twoLines, 1);
  EXPECT_EQ(C0().font5x10, 1);
  bus.Pulse(false, 0x80);  // 8Fh: DDRAM address 0Fh
  EXPECT_EQ(C0().addr, 0x0F);
}

struct WiringCase {
  const char* name;
  uint8_t rs, rw, e;
  bool fourBit;
};

void PrintTo(const WiringCase& c, std::ostream* os) { *os << c.name; }

class Hd44780WiringTest : public Hd44780Test, public ::testing::WithParamInterface<WiringCase> {};

TEST_P(Hd44780WiringTest, ShowsText) {
  const WiringCase& c = GetParam();
  Hd44780Config w;
  w.lines = 2;
  w.length = 16;
  w.fourBit = c.fourBit;
  w.pinRs = c.rs;
  w.pinRw = c.rw;
  w.pinE = c.e;
  w.pinE2 = 0;
  Attach(w);
  bus.Init();
  bus.Command(0x80);
  bus.Text("Jukebox");
  bus.Command(0xC0 + 3);
  bus.Text("ready");
  EXPECT_EQ(Hd44780LineText(1), Padded("Jukebox", 16));
  EXPECT_EQ(Hd44780LineText(2), Padded("   ready", 16));
}

INSTANTIATE_TEST_SUITE_P(Wirings, Hd44780WiringTest,
                         ::testing::Values(WiringCase{"Usual", 16, 14, 1, false},
                                           WiringCase{"UsualFourBit", 16, 14, 1, true},
                                           WiringCase{"InvertedRsPlainE", 1, 0, 16, false},
                                           WiringCase{"InvertedRsPlainEFourBit", 1, 0, 16, true},
                                           WiringCase{"SelectInRs", 17, 14, 16, false},
                                           WiringCase{"RwGroundedESelectIn", 14, 0, 17, true},
                                           WiringCase{"RsOnInitEOnStrobe", 16, 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hd44780Test, RsNotWiredOnlyTakesInstructions) {
  Hd44780Config w;
  w.pinRs = 0;
  Attach(w);
  bus.Init();
  bus.Write(true, 0x41);  // RS stays low: 41h is "set CGRAM address 01h"
  EXPECT_EQ(C0().addrIsCg, 1);
  EXPECT_EQ(C0().addr, 0x01);
  EXPECT_EQ(Hd44780LineText(1), std::string(20, ' '));
}

TEST_F(Hd44780Test, FourByFortyUsesTheSecondEnableForLinesThreeAndFour) {
  Hd44780Config w;
  w.lines = 4;
  w.length = 40;
  Attach(w);
  bus.Init(1);
  bus.Init(0);
  bus.Command(0x80, 0);
  bus.Text("first", 0);
  bus.Command(0xC0, 0);
  bus.Text("second", 0);
  bus.Command(0x80, 1);
  bus.Text("third", 1);
  bus.Command(0xC0 + 35, 1);
  bus.Text("fourth", 1);  // runs past column 40: wraps into row 1 at 00h
  EXPECT_EQ(Hd44780LineText(1), Padded("first", 40));
  EXPECT_EQ(Hd44780LineText(2), Padded("second", 40));
  EXPECT_EQ(Hd44780LineText(3), Padded("hhird", 40));  // "t" overwritten
  EXPECT_EQ(Hd44780LineText(4), std::string(35, ' ') + "fourt");
  EXPECT_EQ(Hd44780Controller(1).ddram[0], 'h');
  // Each controller has only its own DDRAM.
  EXPECT_EQ(Hd44780Controller(0).ddram[0], 'f');
  // The second controller's display switched off leaves lines 1 and 2 lit.
  bus.Command(0x08, 1);
  EXPECT_EQ(Hd44780LineText(3), std::string(40, ' '));
  EXPECT_EQ(Hd44780LineText(1), Padded("first", 40));
}

TEST_F(Hd44780Test, SecondEnableIsNoControllerOnAFourByTwentyGlass) {
  bus.Init(0);
  bus.Command(0x80, 1);  // pulses pin 17, which nothing listens to
  bus.Text("lost", 1);
  for (uint8_t line = 1; line <= 4; ++line) EXPECT_EQ(Hd44780LineText(line), std::string(20, ' '));
}

TEST_F(Hd44780Test, CustomCharactersComeFromCgram) {
  bus.Init();
  bus.Command(0x40 + 8 * 3);
  const uint8_t rows[8] = {0x1F, 0x11, 0xEA, 0x04, 0x04, 0x0A, 0x11, 0xFF};
  for (uint8_t r : rows) bus.Write(true, r);
  EXPECT_EQ(C0().addr, 0x20);  // the counter ran on through CGRAM
  uint8_t got[8];
  Hd44780CustomChar(3, got);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], rows[i] & 0x1F) << "row " << i;
  EXPECT_EQ(C0().cgWritten, 1 << 3);
  // Writing CGRAM left the display alone; codes 3 and 11 both show it.
  EXPECT_EQ(Hd44780LineText(1), std::string(20, ' '));
  bus.Command(0x80);
  bus.Write(true, 3);
  bus.Write(true, 11);
  EXPECT_EQ(Hd44780LineText(1), std::string("\x03\x0B") + std::string(18, ' '));
}

TEST_F(Hd44780Test, CgramAddressWrapsWithinSixtyFourBytes) {
  bus.Init();
  bus.Command(0x40 + 63);
  bus.Write(true, 0x15);
  bus.Write(true, 0x0E);
  EXPECT_EQ(C0().cgram[63], 0x15);
  EXPECT_EQ(C0().cgram[0], 0x0E);
}

struct CursorCase {
  uint8_t control;  // display on/off control instruction
  uint8_t ddram;    // address the counter is set to
  bool visible;
  uint8_t line, column;
  bool blinking;
};

void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << "control " << int(c.control) << " address " << int(c.ddram);
}

class Hd44780CursorTest : public Hd44780Test, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(Hd44780CursorTest, FollowsTheAddressCounter) {
  const CursorCase& c = GetParam();
  bus.Init();
  bus.Command(c.control);
  bus.Command(0x80 | c.ddram);
  uint8_t line = 0, column = 0;
  bool blinking = false;
  ASSERT_EQ(Hd44780Cursor(line, column, blinking), c.visible);
  if (!c.visible) return;
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(column, c.column);
  EXPECT_EQ(blinking, c.blinking);
}

INSTANTIATE_TEST_SUITE_P(Positions, Hd44780CursorTest,
                         ::testing::Values(CursorCase{0x0D, 0x45, true, 2, 6, true},
                                           CursorCase{0x0E, 0x00, true, 1, 1, false},
                                           CursorCase{0x0F, 0x13, true, 1, 20, true},
                                           CursorCase{0x0F, 0x16, true, 3, 3, true},
                                           CursorCase{0x0E, 0x54, true, 4, 1, false},
                                           CursorCase{0x0E, 0x67, true, 4, 20, false},
                                           CursorCase{0x0C, 0x05, false, 0, 0, false},
                                           CursorCase{0x0B, 0x05, false, 0, 0, false},
                                           CursorCase{0x0F, 0x30, false, 0, 0, false}),
                         [](const auto& info) {
                           const CursorCase& c = info.param;
                           char name[32];
                           std::snprintf(name, sizeof name, "Control%02X_At%02X", c.control, c.ddram);
                           return std::string(name);
                         });

TEST_F(Hd44780Test, CursorOnSecondControllerMapsToLinesThreeAndFour) {
  Hd44780Config w;
  w.length = 40;
  Attach(w);
  bus.Init(0);
  bus.Init(1);
  bus.Command(0x0E, 1);
  bus.Command(0xC0 + 7, 1);
  uint8_t line = 0, column = 0;
  bool blinking = true;
  ASSERT_TRUE(Hd44780Cursor(line, column, blinking));
  EXPECT_EQ(line, 4);
  EXPECT_EQ(column, 8);
  EXPECT_FALSE(blinking);
}

TEST_F(Hd44780Test, CursorHiddenWhileCounterIsInCgram) {
  bus.Init();
  bus.Command(0x0E);
  bus.Command(0x48);
  uint8_t line, column;
  bool blinking;
  EXPECT_FALSE(Hd44780Cursor(line, column, blinking));
}

TEST_F(Hd44780Test, DisplayOffShowsBlanksAndKeepsTheText) {
  bus.Init();
  bus.Command(0x80);
  bus.Text("Now playing");
  bus.Command(0x08);
  EXPECT_EQ(Hd44780LineText(1), std::string(20, ' '));
  bus.Command(0x0C);
  EXPECT_EQ(Hd44780LineText(1), Padded("Now playing", 20));
}

TEST_F(Hd44780Test, LatchesOnTheFallingEdgeOnly) {
  bus.Init();
  bus.Command(0x80);
  Out(kData, 'X');
  Out(kControl, bus.Control(true, false, true, false));  // E rises
  EXPECT_EQ(C0().ddram[0], ' ');
  EXPECT_EQ(C0().addr, 0);
  Out(kControl, bus.Control(true, false, true, false));  // E stays high
  Out(kData, 'Y');                                       // data changes while E is high
  EXPECT_EQ(C0().ddram[0], ' ');
  Out(kControl, bus.Control(true, false, false, false));  // E falls: latches what was held
  EXPECT_EQ(C0().ddram[0], 'Y');
  EXPECT_EQ(C0().addr, 1);
  Out(kControl, bus.Control(true, false, false, false));  // E stays low
  Out(kData, 'Z');
  EXPECT_EQ(C0().addr, 1);
}

TEST_F(Hd44780Test, ReadCycleChangesNothing) {
  bus.Init();
  bus.Command(0x80 + 2);
  bus.Pulse(true, 'R', 0, true);   // data read
  bus.Pulse(false, 0x01, 0, true);  // busy flag read, "clear" on the bus
  bus.Text("W");
  EXPECT_EQ(Hd44780LineText(1), Padded("  W", 20));
}

TEST_F(Hd44780Test, OtherPortDoesNotReachThePanel) {
  std::string error;
  ASSERT_TRUE(ParallelAttach(2, kAttachNone, "", error));
  bus.Init();
  Out(0x278, 'Q');
  Out(0x27A, bus.Control(true, false, true, false));
  Out(0x27A, bus.Control(true, false, false, false));
  EXPECT_EQ(C0().addr, 0);
  EXPECT_EQ(C0().ddram[0], ' ');
}

TEST_F(Hd44780Test, AddressCounterRunsThroughBothRowsInTwoLineMode) {
  bus.Init();
  bus.Command(0x80 + 0x27);
  bus.Text("AB");
  EXPECT_EQ(C0().ddram[0x27], 'A');
  EXPECT_EQ(C0().ddram[0x40], 'B');
  bus.Command(0x80 + 0x67);
  bus.Text("CD");
  EXPECT_EQ(C0().ddram[0x67], 'C');
  EXPECT_EQ(C0().ddram[0x00], 'D');
  bus.Command(0x04);  // decrement
  bus.Command(0x80 + 0x40);
  bus.Text("EF");
  EXPECT_EQ(C0().ddram[0x40], 'E');
  EXPECT_EQ(C0().ddram[0x27], 'F');
  bus.Command(0x80);
  bus.Text("GH");
  EXPECT_EQ(C0().ddram[0x00], 'G');
  EXPECT_EQ(C0().ddram[0x67], 'H');
}

TEST_F(Hd44780Test, OneLineModeRunsToFourFhAndDrivesRowOneOnly) {
  bus.Init();
  bus.Command(0x30);  // 8-bit, one line
  bus.Command(0x80 + 0x4F);
  bus.Text("AB");
  EXPECT_EQ(C0().ddram[0x4F], 'A');
  EXPECT_EQ(C0().ddram[0x00], 'B');
  bus.Command(0x80 + 20);
  bus.Text("third");  // row 1 from position 20: line 3 of this glass
  bus.Command(0xC0);
  bus.Text("dark");
  EXPECT_EQ(Hd44780LineText(1), Padded("B", 20));
  EXPECT_EQ(Hd44780LineText(3), Padded("third", 20));
  EXPECT_EQ(Hd44780LineText(2), std::string(20, ' '));
  EXPECT_EQ(Hd44780LineText(4), std::string(20, ' '));
}

TEST_F(Hd44780Test, DisplayShiftMovesBothRows) {
  Hd44780Config w;
  w.lines = 2;
  w.length = 16;
  w.pinE2 = 0;
  Attach(w);
  bus.Init();
  bus.Command(0x80);
  bus.Text("ABCDEF");
  bus.Command(0xC0);
  bus.Text("abcdef");
  bus.Command(0x80 + 39);
  bus.Text("Z");
  bus.Command(0x18);  // shift left
  EXPECT_EQ(Hd44780LineText(1), Padded("BCDEF", 16));
  EXPECT_EQ(Hd44780LineText(2), Padded("bcdef", 16));
  bus.Command(0x1C);
  bus.Command(0x1C);  // two right: position 39 comes round to column 1
  EXPECT_EQ(Hd44780LineText(1), Padded("ZABCDEF", 16));
  EXPECT_EQ(Hd44780LineText(2), Padded(" abcdef", 16));
  // The cursor travels with the shifted text.
  bus.Command(0x0E);
  bus.Command(0x80);
  uint8_t line, column;
  bool blinking;
  ASSERT_TRUE(Hd44780Cursor(line, column, blinking));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 2);
  // Return home undoes the shift and keeps the text.
  bus.Command(0x02);
  EXPECT_EQ(Hd44780LineText(1), Padded("ABCDEF", 16));
  EXPECT_EQ(C0().displayShift, 0);
}

TEST_F(Hd44780Test, ShiftOnWriteKeepsTheCursorColumnStill) {
  Hd44780Config w;
  w.lines = 2;
  w.length = 16;
  w.pinE2 = 0;
  Attach(w);
  bus.Init();
  bus.Command(0x07);  // increment, shift the display with each write
  bus.Command(0x80 + 16);
  bus.Text("XY");
  EXPECT_EQ(C0().displayShift, 2);
  EXPECT_EQ(Hd44780LineText(1), std::string(14, ' ') + "XY");
  // Writing CGRAM does not shift.
  bus.Command(0x40);
  bus.Write(true, 0x1F);
  EXPECT_EQ(C0().displayShift, 2);
}

TEST_F(Hd44780Test, CursorShiftMovesTheCounterAcrossRows) {
  bus.Init();
  bus.Command(0x80 + 0x27);
  bus.Command(0x14);  // cursor right
  EXPECT_EQ(C0().addr, 0x40);
  bus.Command(0x10);  // cursor left
  bus.Command(0x10);
  EXPECT_EQ(C0().addr, 0x26);
  EXPECT_EQ(C0().displayShift, 0);
}

TEST_F(Hd44780Test, ClearBlanksHomesAndSetsIncrement) {
  bus.Init();
  bus.Command(0x05);  // decrement with shift
  bus.Command(0x80 + 5);
  bus.Text("abc");
  bus.Command(0x01);
  for (uint8_t line = 1; line <= 4; ++line) EXPECT_EQ(Hd44780LineText(line), std::string(20, ' '));
  EXPECT_EQ(C0().addr, 0);
  EXPECT_EQ(C0().increment, 1);
  EXPECT_EQ(C0().shiftOnWrite, 1);  // clear leaves S as it was
  EXPECT_EQ(C0().displayShift, 0);
}

TEST_F(Hd44780Test, OneLineGlassShowsRowOneOnly) {
  Hd44780Config w;
  w.lines = 1;
  w.length = 16;
  w.pinE2 = 0;
  Attach(w);
  bus.Init();
  bus.Command(0x80);
  bus.Text("only");
  EXPECT_EQ(Hd44780LineText(1), Padded("only", 16));
  EXPECT_EQ(Hd44780LineText(2), "");
}

TEST_F(Hd44780Test, SecondAttachOfTheSamePanelKeepsItsState) {
  bus.Init();
  bus.Command(0x80);
  bus.Text("kept");
  Hd44780Attach(1, Hd44780Config{});
  EXPECT_EQ(Hd44780LineText(1), Padded("kept", 20));
  Hd44780Config other;
  other.length = 16;
  Hd44780Attach(1, other);  // another panel: powered up fresh
  EXPECT_EQ(Hd44780LineText(1), std::string(16, ' '));
  EXPECT_EQ(Hd44780Wiring().length, 16);
}

// ---- Two programs of one shared machine ----------------------------------------------------

// Another program of the machine, in a child process: it maps the machine
// file as a program does at start (and so is a program of its own), then
// writes `ch` over display row `row` again and again.
void WriteRowInAnotherProgram(const std::string& file, const Hd44780Config& w, uint8_t row, char ch) {
  std::string error;
  if (!MachineOpenShared(file, error)) _exit(2);
  const Driver d{w};
  for (int round = 0; round < 1000; ++round) {
    d.Command(uint8_t(0x80 | (row * 0x40)));
    d.Text(std::string(16, ch));
  }
  _exit(0);
}

TEST(SharedPanelTest, TwoProgramsWritingAtOnceLeaveOnlyWholeCharactersOnTheGlass) {
  SimPc pc;
  pc.Settings().machineFile = pc.HostPath("machine");
  pc.Settings().lcdGeometry = "2x16";
  // 4-bit: a byte is two cycles, so a write of the other program between
  // them would give a character neither wrote.
  pc.Settings().lcdWiring = "16,14,1,17,4";
  pc.Start();
  const Driver d{Hd44780Wiring()};
  d.Init();
  // A loaded host may hold a writer back inside its cycle for longer than
  // the usual hold limit, and the other would then rightly take the panel:
  // here only a writer that died may lose it.
  Hd44780SetPanelHoldMostUs(60'000'000);
  pid_t writers[2];
  const char chars[2] = {'A', 'r'};   // 41h and 72h: a torn byte would read B, q, G or something worse
  for (int i = 0; i < 2; ++i) {
    writers[i] = fork();
    ASSERT_GE(writers[i], 0);
    if (writers[i] == 0) WriteRowInAnotherProgram(pc.HostPath("machine"), d.w, uint8_t(i), chars[i]);
  }
  for (pid_t w : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(w, &status, 0), w);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // The writers may move each other's address counter (they share one
  // controller, as they would share a real one), but every byte is whole.
  const std::string glass = Hd44780LineText(1) + Hd44780LineText(2);
  ASSERT_EQ(glass.size(), 32u);
  for (char ch : glass) EXPECT_TRUE(ch == 'A' || ch == 'r' || ch == ' ') << glass;
  EXPECT_NE(glass.find('A'), std::string::npos) << glass;
  EXPECT_NE(glass.find('r'), std::string::npos) << glass;
  EXPECT_EQ(Hd44780Controller(0).nibblePending, 0);
  EXPECT_EQ(Machine().shared.panelOwner, 0u);
  // This program writes on after them: the panel is free, its state whole.
  d.Command(0x01);
  d.Text("ok");
  EXPECT_EQ(Hd44780LineText(1), Padded("ok", 16));
  Hd44780SetPanelHoldMostUs(200'000);
}

TEST(SharedPanelTest, AProgramStoppedInsideItsCycleHoldsThePanelOnlyUpToTheLimit) {
  SimPc pc;
  pc.Settings().machineFile = pc.HostPath("machine");
  pc.Settings().lcdGeometry = "2x16";
  pc.Settings().lcdWiring = "16,14,1,17,4";
  pc.Start();
  const Driver d{Hd44780Wiring()};
  d.Init();
  Hd44780SetPanelHoldMostUs(50'000);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The first half of a byte, then the program stops for good.
    std::string error;
    if (!MachineOpenShared(pc.HostPath("machine"), error)) _exit(2);
    const Driver other{d.w};
    other.Pulse(true, 0x45);
    (void)!write(ready[1], "x", 1);
    raise(SIGSTOP);
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_NE(Machine().shared.panelOwner, 0u);
  // This program's byte waits for the limit, then reaches the glass whole.
  // The half byte the stopped program left is dropped, not paired with it.
  d.Write(true, 'Z');
  const bool taken = Machine().shared.panelOwner == 0;
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  Hd44780SetPanelHoldMostUs(200'000);
  EXPECT_TRUE(taken);
  EXPECT_EQ(Hd44780LineText(1), Padded("Z", 16));
  d.Text("ok");
  EXPECT_EQ(Hd44780LineText(1), Padded("Zok", 16));
}

// ---- The character ROM: VELK_LCD_ROM -------------------------------------------------

// The panel's bytes for "Straße Björk Café" and custom character 1, as the
// display front's A00 and A02 tables put them there, through each ROM.
TEST_F(Hd44780Test, TheGlassShowsItsBytesThroughTheRomOfVelkLcdRom) {
  bus.Init();
  struct Case {
    std::string bytes;
    const char* rom;
    const char* shown;
  } cases[] = {
      {"Stra\xE2" "e Bj\xEFrk Cafe\x01", "A00", "Stra\u03B2e Bj\u00F6rk Cafe\u2460"},
      {"Stra\xE2" "e Bj\xEFrk Cafe\x01", "", "Stra\u03B2e Bj\u00F6rk Cafe\u2460"},
      {"Stra\xDF" "e Bj\xF6rk Caf\xE9\x01", "a02", "Stra\u00DFe Bj\u00F6rk Caf\u00E9\u2460"},
      {"Stra\xDF" "e Bj\xF6rk Caf\xE9\x01", "A00", "Stra\uFF9Fe Bj\u03A3rk Caf\u207B\u2460"},
  };
  for (const Case& c : cases) {
    MachineSettings().lcdRom = c.rom;
    bus.Command(0x01);
    bus.Text(c.bytes);
    std::string bytes, utf8;
    AttachmentDumpGlass(bytes, utf8);
    EXPECT_EQ(bytes.substr(0, bytes.find('\n')), Padded(c.bytes, 20)) << c.rom;
    EXPECT_EQ(utf8.substr(0, utf8.find('\n')), std::string(c.shown) + "  ") << c.rom;
    // The live view reads the glass through the same ROM.
    GlassRecord glass;
    ASSERT_TRUE(Hd44780Glass(glass, 0));
    EXPECT_EQ(uint32_t(GlassRomToUnicode(glass.codes[0][4])), uint32_t(Hd44780RomToUnicode(uint8_t(c.bytes[4]))));
  }
  MachineSettings().lcdRom = "";
}

TEST(Hd44780RomSetting, CheckedWithTheDisplaySettingsWhatThePortsHold) {
  SimPc pc;
  pc.Settings().lpt[0] = "none";
  struct Case {
    const char* value;
    bool ok;
  } cases[] = {{"", true}, {"A00", true}, {"A02", true}, {"a02", true}, {"A01", false}, {"europe", false},
               {"A02 ", false}};
  for (const Case& c : cases) {
    pc.Settings().lcdRom = c.value;
    std::string error;
    EXPECT_EQ(AttachmentCheckSettings(error), c.ok) << c.value;
    if (!c.ok) {
      EXPECT_EQ(error, std::string("VELK_LCD_ROM must be A00 (the Japanese character ROM most modules carry) or A02 "
                                   "(the European one), not '") + c.value + "'");
    }
  }
}

TEST(Hd44780RomSetting, ReadFromTheEnvironment) {
  SimPc pc;
  for (const char* value : {"A02", "a00", "bogus"}) {
    setenv("VELK_LCD_ROM", value, 1);
    std::string error;
    ASSERT_TRUE(MachineSettingsLoad(error)) << error;   // the read only; the attachment checks it
    EXPECT_EQ(MachineSettings().lcdRom, value);
  }
  unsetenv("VELK_LCD_ROM");
  std::string error;
  ASSERT_TRUE(MachineSettingsLoad(error)) << error;
  EXPECT_EQ(MachineSettings().lcdRom, "");
  EXPECT_EQ(Hd44780RomInUse(), kHd44780RomA00);
}

}  // namespace
