// Memory map, conventional memory, ports, console and dumps of the machine,
// and the check of a shared machine file before it is used.
#include <gtest/gtest.h>

#include <functional>

#include "devices/board/device_area.h"
#include "devices/setup/machine_setup.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "platform/machine/program_end.h"
#include "tests/support/sim_pc.h"

namespace {

// Checks the simulated machine by putting bytes, port values and console text in by one route and
// reading them back by another, such as a far pointer against the block's own arrays. The fixture
// starts a SimPc first, because memory, ports, screen and keyboard are reached through free
// functions that act on one current machine. The machine-file tests build their own SimPc instead:
// a helper returns the bytes of a valid block with one item changed, and the test writes them to a
// new file and opens it.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }
  SimPc pc;
};

TEST_F(MachineTest, FarPointersAliasTheSameLinearAddress) {
  // Both pairs give linear 0x12345: 0x1234 * 16 + 0x0005 and 0x1000 * 16 + 0x2345.
  PokeB(0x1234, 0x0005, 0xAB);
  EXPECT_EQ(PeekB(0x1000, 0x2345), 0xAB);
  EXPECT_EQ(Linear(FarPtr{0xB800, 0x00A0}), 0xB80A0u);
  // The BIOS data area is reachable as 0040:xxxx and as 0000:04xx.
  PokeW(kBiosSeg, 0x17, 0x0220);
  // The word is stored low byte first, so the 0x20 of 0x0220 lies at 0x417 and the 0x02 at 0x418.
  EXPECT_EQ(PeekB(0x0000, 0x0417), 0x20);
  EXPECT_EQ(Machine().bda[0x17], 0x20);
}

TEST_F(MachineTest, TextScreenIsTheMachineWindowAtB800) {
  PokeB(kTextSeg, 0, 'V');
  PokeB(kTextSeg, 1, 0x1F);
  EXPECT_EQ(Machine().text[0], 'V');
  // A cell reads as one word, character in the low byte: 'V' is 0x56 and its attribute 0x1F,
  // giving 0x1F56.
  EXPECT_EQ(ScreenCell(1, 1), 0x1F56);
  // Row 50, column 80 is the last cell of the window.
  EXPECT_NE(MemAt(FarPtr{kTextSeg, uint16_t(kTextBytes - 2)}, 2), nullptr);
}

TEST_F(MachineTest, RangesCrossingIntoAWindowAreRefused) {
  // Two bytes at 0x3FF take the last byte below the BIOS data area and the first one inside it.
  // The area is an array of its own in the block, so no single pointer could serve both.
  EXPECT_EQ(MemAt(0x3FF, 2), nullptr);
  EXPECT_EQ(MemAt(0x4FF, 2), nullptr);
  EXPECT_EQ(MemAt(0xB7FFF, 2), nullptr);
  // This starts one byte above FFFF:FFFF, linear 0x10FFEF, the highest address a far pointer can
  // name.
  EXPECT_EQ(MemAt(0x10FFF0, 0x20), nullptr);
  EXPECT_NE(MemAt(0x10000, 40200), nullptr);
}

TEST_F(MachineTest, ConventionalBlocksDoNotOverlapAndAreReused) {
  FarPtr a = ConvAlloc(40200);
  FarPtr b = ConvAlloc(100);
  ASSERT_FALSE(IsNull(a));
  ASSERT_FALSE(IsNull(b));
  EXPECT_GE(Linear(b), Linear(a) + 40200);
  ConvFree(a);
  FarPtr c = ConvAlloc(16);
  EXPECT_EQ(c.seg, a.seg);   // first fit takes the freed gap
  EXPECT_TRUE(IsNull(ConvAlloc(700 * 1024)));
}

TEST_F(MachineTest, EmptyPortsReadFFAndIgnoreWrites) {
  Out(0x300, 0x12);
  EXPECT_EQ(In(0x300), 0xFF);
  // Static, because the handlers capture nothing. It is cleared by hand, as a static keeps its
  // value when the test is repeated in one run.
  static uint8_t latch;
  latch = 0;
  // A write to either port sets the latch but only 0x301 reads it back, so the read handler must
  // be given the full port number, not an offset.
  PortAttach(0x300, 2, PortDevice{[](void*, uint16_t p) -> uint8_t { return uint8_t(p == 0x301 ? latch : 0); },
                                  [](void*, uint16_t, uint8_t v) { latch = v; }, nullptr});
  Out(0x300, 0x5A);
  EXPECT_EQ(In(0x301), 0x5A);
  EXPECT_EQ(In(0x302), 0xFF);
  PortDetach(0x300, 2);
  EXPECT_EQ(In(0x301), 0xFF);
}

TEST_F(MachineTest, ConsoleWritesIntoTheTextScreenAndScrolls) {
  ConClear();
  ConWriteLine("Error opening VELK.CFG");
  ConWrite("ab");
  EXPECT_EQ(ScreenRowText(1).substr(0, 22), "Error opening VELK.CFG");
  EXPECT_EQ(ScreenRowText(2).substr(0, 3), "ab ");
  EXPECT_EQ(ConWhereX(), 3);
  EXPECT_EQ(ConWhereY(), 2);
  ConGotoXY(80, 25);
  ConWrite("xy");   // wraps at column 80 and scrolls the screen up
  // The scroll moves every row up by one: "ab" from row 2 to 1 and the x from row 25 to 24, while
  // the y starts the new last row.
  EXPECT_EQ(ScreenRowText(1).substr(0, 2), "ab");
  EXPECT_EQ(ScreenRowText(24)[79], 'x');
  EXPECT_EQ(ScreenRowText(25)[0], 'y');
}

TEST_F(MachineTest, ScreenContentIsNoPartOfAConsoleLine) {
  ConSetStdoutEcho(true);
  testing::internal::CaptureStdout();
  ConGotoXY(31, 1);
  ConWriteScreen("Init.");       // the display's mirror
  ConWriteLine("Init Phone Pad");
  ConWrite("Loading ");
  ConWriteLine("done");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Init Phone Pad\nLoading done\n");
  // On the screen both stand where they were written.
  EXPECT_EQ(ScreenRowText(1).substr(30, 19), "Init.Init Phone Pad");
}

TEST_F(MachineTest, ControlBytesOfAConsoleLineReachStdoutAsQuestionMarks) {
  // A tag holding a terminal escape or a bell: a log of stdout shown on a
  // terminal later must not run them.
  ConSetStdoutEcho(true);
  testing::internal::CaptureStdout();
  // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
  // and "\x07c" would be one character. On stdout the escape, 0x01 and 0x1F become question marks,
  // the bell leaves nothing, and 0x82 passes unchanged.
  ConWriteLine("a\x1b[2Jb\x07" "c\x01\x1f\x82~");
  // A tab runs to the next multiple of eight columns: "tab" fills three, so five blanks follow.
  ConWriteLine("tab\there");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a?[2Jbc??\x82~\ntab     here\n");
  // The screen keeps the byte itself (its code page 437 picture).
  EXPECT_EQ(ScreenRowText(1).substr(0, 3), "a\x1b[");
}

TEST_F(MachineTest, ConsoleReadLineEditsWithBackspace) {
  pc.Keys("abx\bc\n");
  EXPECT_EQ(ConReadLine(), "abc");
}

TEST_F(MachineTest, DumpsHoldTheDisplayAndTheScreen) {
  ConClear();
  ConWriteLine("hello");
  MachineWriteDumps(pc.Folder());
  std::string screen = pc.ReadFile("screen.txt");
  // 25 rows of 80 characters, each with an LF, make 2025 bytes; index 80 is the first row's LF.
  ASSERT_EQ(screen.size(), 25u * 81u);
  EXPECT_EQ(screen.substr(0, 5), "hello");
  EXPECT_EQ(screen[80], '\n');
  std::string display = pc.ReadFile("display.txt");
  // Default panel: 4 lines of 20 blanks, each ended by LF.
  EXPECT_EQ(display, std::string(20, ' ') + "\n" + std::string(20, ' ') + "\n" + std::string(20, ' ') + "\n" +
                         std::string(20, ' ') + "\n");
}

TEST(MachineExit, ExitHooksRunBeforeTheProgramEnds) {
  SimPc pc;
  pc.Start();
  static int hookRuns;
  hookRuns = 0;
  AtPlatformExit([] { ++hookRuns; });
  EXPECT_EQ(ExitCodeOf([] { PlatformExit(7); }), 7);
  EXPECT_EQ(hookRuns, 1);
}

// ---- The shared machine file ---------------------------------------------------------

// A machine file another program left: a whole block, then one item spoilt.
std::string SharedBlockBytes(const std::function<void(MachineBlock&)>& spoil) {
  SimPc pc;
  // Set before Start, so that the machine comes up on this file and the changes below end up in
  // it.
  pc.Settings().machineFile = pc.HostPath("machine");
  pc.Start();
  BiosStoreKey(0x1E, 'a');
  PokeB(kBiosSeg, kBdaCursorPos, 5);
  spoil(Machine());
  MachineOpenPrivate();   // the file keeps what was written into it
  return pc.ReadFile("machine");
}

// One way to damage a valid block: name labels a failure, spoil makes the change, and why is a
// piece of text the error must contain.
struct SpoiltFile {
  const char* name;
  std::function<void(MachineBlock&)> spoil;
  const char* why;
};

TEST(SharedMachineFile, ABlockOutOfItsRangesIsRefusedWithTheFileNamedAndLeftAlone) {
  auto bda = [](MachineBlock& m, uint16_t off, uint16_t v) {
    m.bda[off] = uint8_t(v);
    m.bda[off + 1] = uint8_t(v >> 8);
  };
  // Each entry breaks one rule and leaves the rest valid, so the reason shows which check refused
  // the file. The byte after the cursor's column is its row, for example, and 200 is far below the
  // last row.
  const SpoiltFile cases[] = {
      {"head outside the buffer", [&](MachineBlock& m) { bda(m, kBdaKbdHead, 0x0100); }, "keyboard buffer pointers"},
      {"tail on an odd byte", [&](MachineBlock& m) { bda(m, kBdaKbdTail, 0x0021); }, "keyboard buffer pointers"},
      {"buffer end past the area", [&](MachineBlock& m) { bda(m, kBdaKbdEnd, 0x0400); }, "keyboard buffer outside"},
      {"buffer start before its place", [&](MachineBlock& m) { bda(m, kBdaKbdStart, 0x0000); },
       "keyboard buffer outside"},
      {"cursor below the screen", [](MachineBlock& m) { m.bda[kBdaCursorPos + 1] = 200; }, "cursor"},
      {"screen rows", [](MachineBlock& m) { m.bda[kBdaVideoRows] = 99; }, "text screen size"},
      {"display shift", [](MachineBlock& m) { reinterpret_cast<DeviceArea*>(m.devices)->lcd.ctrl[0].displayShift = -3; },
       "display shift"},
      {"display position", [](MachineBlock& m) { reinterpret_cast<DeviceArea*>(m.devices)->lcd.ctrl[1].addr = 0xF0; },
       "display position"},
      {"display length", [](MachineBlock& m) { reinterpret_cast<DeviceArea*>(m.devices)->lcd.length = 200; },
       "display geometry"},
      {"another layout version", [](MachineBlock& m) { m.version = 7; }, "layout version 7"},
      {"another magic", [](MachineBlock& m) { m.magic = 0x12345678; }, "not a machine file"},
  };
  for (const SpoiltFile& c : cases) {
    // The helper's machine is gone again before the next SimPc is made, so two are never alive at
    // once.
    const std::string bytes = SharedBlockBytes(c.spoil);
    SimPc pc;
    pc.WriteFile("machine", bytes);
    std::string error;
    EXPECT_FALSE(MachineOpenShared(pc.HostPath("machine"), error)) << c.name;
    EXPECT_NE(error.find(pc.HostPath("machine")), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(pc.ReadFile("machine"), bytes) << c.name;
  }
}

TEST(SharedMachineFile, AWholeBlockIsUsedAsItWasLeft) {
  const std::string bytes = SharedBlockBytes([](MachineBlock&) {});
  SimPc pc;
  pc.WriteFile("machine", bytes);
  std::string error;
  ASSERT_TRUE(MachineOpenShared(pc.HostPath("machine"), error)) << error;
  uint16_t key = 0;
  ASSERT_TRUE(BiosCheckKey(key));
  // The high byte is the scan code 0x1E, the low byte the character, 'a' being 0x61.
  EXPECT_EQ(key, 0x1E61);   // the keystroke the other program left
  EXPECT_EQ(PeekB(kBiosSeg, kBdaCursorPos), 5);
}

TEST(SharedMachineFile, AFileOfAnotherSizeIsRefusedAndAnEmptyOneLaidOut) {
  SimPc pc;
  pc.WriteFile("notes.txt", "not a machine");
  std::string error;
  EXPECT_FALSE(MachineOpenShared(pc.HostPath("notes.txt"), error));
  EXPECT_NE(error.find(pc.HostPath("notes.txt")), std::string::npos) << error;
  EXPECT_EQ(pc.ReadFile("notes.txt"), "not a machine");
  // Zero bytes count as a new file, which is grown to a full block; the 13 bytes of notes.txt are
  // neither empty nor a block.
  pc.WriteFile("empty", "");
  ASSERT_TRUE(MachineOpenShared(pc.HostPath("empty"), error)) << error;
  EXPECT_EQ(Machine().magic, kMachineMagic);
  EXPECT_EQ(pc.ReadFile("empty").size(), sizeof(MachineBlock));
}

}  // namespace
