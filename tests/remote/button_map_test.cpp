// Button maps and learning: the file format both ways, junk and long files,
// a save that fails, the learning dialogue driven by keys and presses, and
// the status text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/settings.h"
#include "devices/board/uart.h"
#include "devices/serial/remote_presses.h"
#include "display/lcd.h"
#include "platform/bios/keyboard.h"
#include "remote/button_map.h"
#include "remote/receiver.h"
#include "tests/support/front_end_start.h"
#include "tests/support/sim_pc.h"

namespace {

// Runs the button map and the learning dialogue on a simulated PC with an irman receiver on COM1.
// The map is global state: ButtonMap counts from 1, and ButtonCount says how many of its entries
// are in use, so SetUp clears it after the front end has started. Tests fill it from files or set
// it directly. Those that need a live receiver call StartReceiver first, and learning tests also
// queue remote presses and keys before IrLearnButtons runs, because the dialogue consumes both
// scripts.
class ButtonMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Settings().com[0] = "irman";
    StartFrontEnd(pc, "", FrontEndConfig("[IR Settings]\r\nUseIR=1\r\nComport=1\r\nOBRI=OBRI.MAP\r\n"));
    IrMapClear();
  }
  void TearDown() override {
    // Tests that never start the receiver leave the port closed, so it is closed only when in use.
    if (UartState(IrUart, 1)->inUse) UartClose(IrUart, 1);
    UartDetachAll();
  }
  void StartReceiver() {
    // The port must be chosen before the search, which opens it and prints its progress; the
    // capture keeps that out of the test output.
    IrSetPort(1);
    testing::internal::CaptureStdout();
    IrSearchDevice();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(IrActive);
  }
  SimPc pc;
};

// Eight lines give seven entries, as only the comment is skipped. A first number of 0 or none lets
// the second become the scan code, so "0,72" and ",5" load as 72,0 and 5,0. Numbers wrap to their
// width: 300 becomes 300 - 256 = 44, 257 becomes 1, and 70000 becomes 70000 - 65536 = 4464. A line
// without any number still takes an entry, all zeros.
TEST_F(ButtonMapTest, LoadsTheLinesOfTheFormat) {
  pc.WriteFile("OBRI.MAP",
               "; a comment\r\n13,28=600\r\n0,72=601\r\n72,0=1234\r\n300,257=70000\r\nabc\r\n,5=7\r\n9=8\r\n");
  IrMapLoad("OBRI.MAP");
  ASSERT_EQ(ButtonCount, 7);
  struct {
    uint8_t scan, ascii;
    uint32_t code;
  } want[] = {{13, 28, 600}, {72, 0, 601}, {72, 0, 1234}, {44, 1, 4464}, {0, 0, 0}, {5, 0, 7}, {9, 0, 8}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ButtonMap[i + 1].scanCode, want[i].scan) << i + 1;
    EXPECT_EQ(ButtonMap[i + 1].asciiCode, want[i].ascii) << i + 1;
    EXPECT_EQ(ButtonMap[i + 1].code, want[i].code) << i + 1;
  }
}

// An empty name returns with the two loaded entries still counted, while a missing file sets the
// count to 0.
TEST_F(ButtonMapTest, AMissingFileEmptiesTheCountAndAnEmptyNameDoesNothing) {
  pc.WriteFile("OBRI.MAP", "1,2=3\r\n4,5=6\r\n");
  IrMapLoad("OBRI.MAP");
  IrMapLoad("");
  EXPECT_EQ(ButtonCount, 2);
  IrMapLoad("NONE.MAP");
  EXPECT_EQ(ButtonCount, 0);
  EXPECT_EQ(ButtonMap[1].code, 3u);  // the entries stay behind
}

TEST_F(ButtonMapTest, MoreThanFortyEntriesLoadTheFirstForty) {
  std::string text;
  for (int i = 1; i <= 45; ++i) text += std::to_string(i) + ",0=" + std::to_string(1000 + i) + "\r\n";
  pc.WriteFile("BIG.MAP", text);
  IrMapLoad("BIG.MAP");
  EXPECT_EQ(ButtonCount, 40);
  EXPECT_EQ(ButtonMap[40].code, 1040u);
}

TEST_F(ButtonMapTest, SaveAndReloadByteForByte) {
  // The last line holds the largest ASCII code and button code that load without wrapping, 255 and
  // 65535.
  const std::string text = "72,0=1234\r\n13,28=600\r\n1,255=65535\r\n";
  pc.WriteFile("A.MAP", text);
  IrMapLoad("A.MAP");
  ASSERT_TRUE(IrMapSave("B.MAP"));
  EXPECT_EQ(pc.ReadFile("B.MAP"), text);
  IrMapClear();
  ASSERT_TRUE(IrMapSave("C.MAP"));
  EXPECT_EQ(pc.ReadFile("C.MAP"), "");
  EXPECT_FALSE(pc.FileExists("B.$$$"));
}

TEST_F(ButtonMapTest, AFailedSaveKeepsTheOldMapAndSaysSo) {
  pc.WriteFile("OBRI.MAP", "1,2=3\r\n");
  // A folder under the temporary name makes opening it for writing fail before the old map is
  // touched.
  std::filesystem::create_directories(pc.HostPath("OBRI.$$$"));  // the temporary file cannot be made
  ButtonMap[1] = {9, 9, 9};
  ButtonCount = 1;
  EXPECT_FALSE(IrMapSave("OBRI.MAP"));
  EXPECT_EQ(pc.ReadFile("OBRI.MAP"), "1,2=3\r\n");
  // IrMapSave only returns false; the command around it puts the message on the display.
  IrMapSaveCommand("OBRI.MAP");
  EXPECT_EQ(pc.DisplayLine(1).substr(0, 14), "Map not saved!");
}

TEST_F(ButtonMapTest, StatusText) {
  EXPECT_EQ(IrStatusText(), "IR not active.");
  StartReceiver();
  ButtonCount = 3;
  EXPECT_EQ(IrStatusText(), "IR active on com1. OBRI.MAP holds 3 button codes.");
}

// Learning: the key, then the presses of the remote script, then the
// question answered No (a key moves the mark from Yes, Enter takes it).
struct LearnCase {
  const char* name;
  const char* keys;
  // Each line is a count of keys and a press: "1 000000000A0B" falls due once one key has been
  // read, here the key being learnt.
  const char* presses;
  bool added;
};

class LearnTest : public ButtonMapTest, public ::testing::WithParamInterface<LearnCase> {};

TEST_P(LearnTest, LearnsOnlyTwoEqualNonZeroPresses) {
  const LearnCase& c = GetParam();
  StartReceiver();
  std::string error;
  ASSERT_TRUE(RemotePressesStart(c.presses, error)) << error;
  // With one entry already there, a learnt button must land in entry 2 and a refused one must
  // leave the count at 1.
  ButtonMap[1] = {1, 1, 0x0101};
  ButtonCount = 1;
  pc.Keys(c.keys);
  IrLearnButtons();
  EXPECT_EQ(ButtonCount, c.added ? 2 : 1) << c.name;
  if (c.added) {
    EXPECT_EQ(ButtonMap[2].scanCode, 0x1E);
    EXPECT_EQ(ButtonMap[2].asciiCode, 'a');
    EXPECT_EQ(ButtonMap[2].code, 0x0A0Bu);
  }
  EXPECT_FALSE(IrBusy);
  EXPECT_TRUE(KeyScriptEnded()) << c.name;
}

// The two presses of the added case differ in their bytes but both give code 0x0A0B, so it is the
// codes that are compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, LearnTest,
    ::testing::Values(LearnCase{"added", "aN\n", "1 000000000A0B\n1 0000000A000B\n", true},
                      LearnCase{"cancelled by a key", "axN\n", "", false},
                      LearnCase{"two codes", "aN\n", "1 000000000A0B\n1 000000000A0C\n", false},
                      LearnCase{"code 0", "aN\n", "1 000000000000\n1 000000000000\n", false}));

TEST_F(ButtonMapTest, LearnedButtonWorksAndAFortyFirstIsRefused) {
  StartReceiver();
  std::string error;
  ASSERT_TRUE(RemotePressesStart("1 000000000A0B\n1 000000000A0B\n3 000000000A0B\n", error)) << error;
  pc.Keys("aN\n");
  IrLearnButtons();
  ASSERT_EQ(ButtonCount, 1);
  // The learnt button now gives its key (the press due after three keys).
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  // The map is filled to its limit of 40 by hand, and no further keys are queued for the second
  // call.
  for (uint8_t i = 1; i <= 40; ++i) ButtonMap[i] = {i, 0, uint32_t(100 + i)};
  ButtonCount = 40;
  IrLearnButtons();
  EXPECT_EQ(ButtonCount, 40);
  EXPECT_EQ(pc.DisplayLine(1).substr(0, 9), "Map Full!");
}

}  // namespace
