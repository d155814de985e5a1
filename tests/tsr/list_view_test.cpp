// The keyboard handler and the list view on a drawn player screen.
#include <gtest/gtest.h>

#include "platform/bios/keyboard.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "tests/tsr/tsr_fixture.h"

namespace {

constexpr uint8_t kDown = 0x50, kUp = 0x48, kScroll = 0x46, kToggle = 0x44, kChange = 0x43;

std::string Keys(const std::string& extra = "") {
  return "[Keyboard Settings]\r\nKeyboardEnabled=1\r\nLineDownValue=80\r\nLineUpValue=72\r\n"
         "ScrollingValue=70\r\nPlayViewToggle=68\r\nChangeLineValue=67\r\n" + extra;
}

class ListViewTest : public TsrTest {
 protected:
  // Installed and playing: the player recognised and its song lines started,
  // with NumLock off as last seen (the indicator reads it).
  void StartPlaying(const std::string& keys, int lines = 4) {
    InstallWith("[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[LCD Output]\r\nShowNumLock=1\r\n"
                "[Line1]\r\nLineAValue=%FNM\r\n[Line2]\r\nLineAValue=5\r\n" + keys, lines, 20);
    DrawPlayerScreen(screen);
    Ticks(3);
  }
  static void Press(uint8_t scan) { KeyboardHardwareKey(scan, 0); }
  PlayerScreen screen;
};

TEST_F(ListViewTest, KeysActOnlyWhileAPlayerIsFollowedAndNumLockWasOff) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\n" + Keys(), 4, 20);
  Press(kUp);  // no player yet
  EXPECT_EQ(SelectedLine, 1);
  uint16_t key = 0;
  EXPECT_TRUE(BiosCheckKey(key));  // the key still reached the BIOS
  EXPECT_EQ(key >> 8, kUp);
  PlayerSeen = true;
  LastNumLock = true;
  Press(kUp);
  EXPECT_EQ(SelectedLine, 1);
  LastNumLock = false;
  Press(kUp);
  EXPECT_EQ(SelectedLine, 2);
  KeyBusy = true;
  Press(kUp);
  EXPECT_EQ(SelectedLine, 2);
}

TEST_F(ListViewTest, WithoutTheIndicatorNumLockOffAtAResetBlocksTheKeys) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\n" + Keys(), 4, 20);
  SetNumLock(false);
  LinesReset();  // LastNumLock: the opposite of the state now
  PlayerSeen = true;
  Press(kUp);
  EXPECT_EQ(SelectedLine, 1);
  SetNumLock(true);
  LinesReset();
  Press(kUp);
  EXPECT_EQ(SelectedLine, 2);
}

TEST_F(ListViewTest, KeysTypedIntoAnotherProgramOfTheMachineReachTheHandler) {
  StartPlaying(Keys());
  // velk or the player made them: the ring of the machine hands them on.
  const uint32_t other = MachineProgramId() + 1;
  for (uint8_t scan : {kUp, kUp, kDown, kUp}) KeyRingPut(Machine().shared, other, scan);
  InterruptPoint();
  EXPECT_EQ(SelectedLine, 3);
  uint16_t key = 0;
  EXPECT_FALSE(BiosCheckKey(key));   // their keystrokes are the other program's
}

TEST_F(ListViewTest, SelectedLineStaysWithinTheDisplay) {
  StartPlaying(Keys());
  Press(kDown);
  EXPECT_EQ(SelectedLine, 1);
  for (int i = 0; i < 6; ++i) Press(kUp);
  EXPECT_EQ(SelectedLine, 4);
  Press(kDown);
  EXPECT_EQ(SelectedLine, 3);
}

TEST_F(ListViewTest, TheFirstOfEqualKeySettingsActs) {
  StartPlaying(Keys("").replace(Keys("").find("LineUpValue=72"), 14, "LineUpValue=80"));
  Press(kDown);  // LineDownValue before LineUpValue
  EXPECT_EQ(SelectedLine, 1);
  StartPlaying("[Keyboard Settings]\r\nKeyboardEnabled=1\r\nPlayViewToggle=67\r\nChangeLineValue=67\r\n");
  const uint8_t code = TsrLines[0].alternatives[0].code;
  Press(kChange);
  EXPECT_TRUE(BrowseView);
  EXPECT_EQ(TsrLines[0].alternatives[0].code, code);
}

TEST_F(ListViewTest, ChangeLineValueWalksTheLayoutsAndBack) {
  StartPlaying(Keys());
  std::string codes;
  for (int i = 0; i < 15; ++i) {
    Press(kChange);
    codes += std::to_string(TsrLines[0].alternatives[0].code) + " ";
  }
  EXPECT_EQ(codes, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 ");
  Press(kUp);
  codes.clear();
  for (int i = 0; i < 10; ++i) {
    Press(kChange);
    codes += std::to_string(TsrLines[1].alternatives[0].code) + " ";
  }
  EXPECT_EQ(codes, "6 7 8 9 10 11 12 13 14 5 ");
  // The next step shows the new layout of line 2: layout 6, the times.
  Press(kChange);
  Ticks(1);
  EXPECT_EQ(Line(2).substr(0, 19), "    01:23/03:45    ");
}

TEST_F(ListViewTest, ScrollingKeySwitchesTheSelectedLine) {
  StartPlaying(Keys());
  ASSERT_FALSE(TsrScroll[0].enabled);
  TsrScroll[0].position = 7;
  Press(kScroll);
  EXPECT_TRUE(TsrScroll[0].enabled);
  EXPECT_EQ(TsrScroll[0].position, 1);
  EXPECT_EQ(TsrScroll[0].direction, 2);
  Press(kScroll);
  EXPECT_FALSE(TsrScroll[0].enabled);
}

TEST_F(ListViewTest, ToggleShowsTheListWhilePlaying) {
  StartPlaying(Keys());
  ASSERT_EQ(Line(1), "      SONG.MP3      ");
  Press(kToggle);
  Ticks(1);
  EXPECT_EQ(Line(1), "    First song      ");
  EXPECT_EQ(Line(2), "   >Second song <   ");
  EXPECT_EQ(Line(3), "    Third song      ");
  // The full drawing's reset left NumLock "on" as last seen, so the keys wait
  // for the next list step, which looks at NumLock again.
  Press(kToggle);
  EXPECT_TRUE(BrowseView);
  Ticks(1);
  Press(kToggle);
  EXPECT_FALSE(BrowseView);
  Ticks(1);
  EXPECT_EQ(Line(1), "      SONG.MP3      ");
}

TEST_F(ListViewTest, ListMarks) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\n" + Keys(), 2, 20);
  EXPECT_EQ(Text(ListMark(TsrText("short"))), ">short<");
  EXPECT_EQ(Text(ListMark(TsrText("123456789012345678"))), ">123456789012345678<");
  // One more and the "<" takes the 20th place.
  EXPECT_EQ(Text(ListMark(TsrText("1234567890123456789"))), ">123456789012345678<");
  EXPECT_EQ(Text(ListMark(TsrText("1234567890123456789012"))), ">123456789012345678<012");
}

TEST_F(ListViewTest, ALongEntryScrollsBetweenTheMarks) {
  screen.list = {"one", "A very long list entry name", "three"};
  StartPlaying(Keys(), 2);
  Press(kToggle);
  Ticks(1);
  EXPECT_EQ(Line(1), ">A very long list e<");
  Ticks(1);  // the first move turns at the start
  EXPECT_EQ(Line(1), ">A very long list e<");
  Ticks(1);
  EXPECT_EQ(Line(1), "> very long list en<");
}

TEST_F(ListViewTest, HighlightOnRow49PutsTheEntryOnTheLastLine) {
  screen.list.clear();
  for (int i = 1; i <= 29; ++i) screen.list.push_back("Entry " + std::to_string(i));
  screen.highlight = 29;  // row 49
  StartPlaying(Keys());
  Press(kToggle);
  Ticks(1);
  EXPECT_EQ(Line(1), "     Entry 26       ");
  EXPECT_EQ(Line(2), "     Entry 27       ");
  EXPECT_EQ(Line(3), "     Entry 28       ");
  EXPECT_EQ(Line(4), "    >Entry 29 <     ");
}

TEST_F(ListViewTest, HighlightOnRow48OfATwoLineDisplay) {
  screen.list.clear();
  for (int i = 1; i <= 29; ++i) screen.list.push_back("Entry " + std::to_string(i));
  screen.highlight = 28;  // row 48
  StartPlaying(Keys(), 2);
  Press(kToggle);
  Ticks(1);
  EXPECT_EQ(Line(1), "    >Entry 28 <     ");
  EXPECT_EQ(Line(2), "     Entry 29       ");
}

TEST_F(ListViewTest, TheFirstRowBelowTheFileRowHasABlankAbove) {
  screen.highlight = 1;
  StartPlaying(Keys());
  Press(kToggle);
  Ticks(1);
  EXPECT_EQ(Line(1), std::string(20, ' '));
  EXPECT_EQ(Line(2), "   >First song <    ");
}

}  // namespace
