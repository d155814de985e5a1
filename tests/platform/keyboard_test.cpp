// The BIOS keyboard buffer and interrupt 16h, fed by the keyboard hardware;
// the terminal as a pipe on standard input: typing ahead and the key maps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"
#include "tests/support/sim_pc.h"

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }
  SimPc pc;
};

uint16_t Head() { return PeekW(kBiosSeg, kBdaKbdHead); }
uint16_t Tail() { return PeekW(kBiosSeg, kBdaKbdTail); }

TEST_F(KeyboardTest, BufferLayoutIsTheBiosOne) {
  EXPECT_EQ(PeekW(kBiosSeg, kBdaKbdStart), 0x1E);
  EXPECT_EQ(PeekW(kBiosSeg, kBdaKbdEnd), 0x3E);
  EXPECT_EQ(Head(), 0x1E);
  EXPECT_EQ(Tail(), 0x1E);
}

TEST_F(KeyboardTest, KeystrokesComeOutInOrderWithCharacterAndScanCode) {
  ASSERT_TRUE(BiosStoreKey(0x1E, 'a'));
  ASSERT_TRUE(BiosStoreKey(kScanEnter, 13));
  ASSERT_TRUE(BiosStoreKey(kScanUp, 0));
  // Character first, scan code second, at the old tail.
  EXPECT_EQ(PeekB(kBiosSeg, 0x1E), 'a');
  EXPECT_EQ(PeekB(kBiosSeg, 0x1F), 0x1E);
  uint16_t k = 0;
  ASSERT_TRUE(BiosCheckKey(k));
  EXPECT_EQ(k, 0x1E61);
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
  EXPECT_EQ(BiosReadKey(), 0x4800);
}

TEST_F(KeyboardTest, FullAtFifteenKeystrokesAndAFullStoreChangesNothing) {
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(BiosStoreKey(0x02, uint8_t('a' + i))) << i;
  uint16_t tail = Tail();
  EXPECT_FALSE(BiosStoreKey(0x03, 'z'));
  EXPECT_EQ(Tail(), tail);
  EXPECT_EQ(Head(), 0x1E);
  // Taking one makes room for exactly one.
  EXPECT_EQ(uint8_t(BiosReadKey()), 'a');
  EXPECT_TRUE(BiosStoreKey(0x03, 'z'));
  EXPECT_FALSE(BiosStoreKey(0x03, 'y'));
}

TEST_F(KeyboardTest, PointersWrapAtTheBufferEnd) {
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(BiosStoreKey(0x10, uint8_t(round)));
    EXPECT_EQ(uint8_t(BiosReadKey()), uint8_t(round));
    ASSERT_GE(Tail(), 0x1E);
    ASSERT_LT(Tail(), 0x3E);
  }
}

TEST_F(KeyboardTest, HardwareKeyGoesThroughVector09AndPort60) {
  static int calls;
  static InterruptHandler previous;
  calls = 0;
  previous = GetIntVec(0x09);
  // A resident program's keyboard handler sees port 60h, then chains.
  SetIntVec(0x09, [] {
    ++calls;
    EXPECT_EQ(KeyboardDataPort(), 0x2C);
    previous();
  });
  EXPECT_TRUE(KeyboardHardwareKey(0x2C, 'z'));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(BiosReadKey(), 0x2C7A);
}

TEST_F(KeyboardTest, ScriptBytesBecomeKeystrokes) {
  pc.Keys("1\nA\x1b");
  EXPECT_EQ(BiosReadKey(), 0x0231);
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
  EXPECT_EQ(BiosReadKey(), 0x1E41);
  EXPECT_EQ(BiosReadKey(), 0x011B);
}

TEST_F(KeyboardTest, ScriptKeysArriveOnlyWhenAskedForAndBufferEmpty) {
  pc.Keys("xy");
  EXPECT_EQ(Head(), Tail());   // nothing typed ahead
  uint16_t k;
  ASSERT_TRUE(BiosCheckKey(k));
  EXPECT_EQ(uint8_t(k), 'x');
  ASSERT_TRUE(BiosCheckKey(k));
  EXPECT_EQ(uint8_t(k), 'x');  // still the same until taken
  EXPECT_EQ(uint8_t(BiosReadKey()), 'x');
  EXPECT_EQ(uint8_t(BiosReadKey()), 'y');
}

TEST_F(KeyboardTest, ReadingAfterTheScriptEndedExitsWithCode3) {
  pc.Keys("q");
  EXPECT_EQ(ExitCodeOf([] {
              BiosReadKey();
              BiosReadKey();
            }),
            kKeysExhaustedExit);
}

TEST_F(KeyboardTest, PollingForeverAfterTheScriptEndedExitsWithCode3) {
  uint16_t k;
  int polls = 0;
  EXPECT_EQ(ExitCodeOf([&] {
              for (;;) {
                BiosCheckKey(k);
                ++polls;
              }
            }),
            kKeysExhaustedExit);
  EXPECT_GT(polls, 10);   // a few polls are allowed before the run ends
}

TEST_F(KeyboardTest, AProgramThatKeepsRunningPollsOnUntilItLetsGo) {
  uint16_t k;
  KeyboardKeepRunningAtInputEnd(true);
  for (int i = 0; i < 5000; ++i) EXPECT_FALSE(BiosCheckKey(k));
  KeyboardKeepRunningAtInputEnd(false);
  EXPECT_EQ(ExitCodeOf([&] {
              for (;;) BiosCheckKey(k);
            }),
            kKeysExhaustedExit);
}

TEST_F(KeyboardTest, ShiftFlagsReportNumLock) {
  PokeB(kBiosSeg, kBdaShiftFlags, 0x20);
  EXPECT_EQ(BiosShiftFlags() & 0x20, 0x20);
  PokeB(kBiosSeg, kBdaShiftFlags, 0x00);
  EXPECT_EQ(BiosShiftFlags() & 0x20, 0);
}

TEST(KeystrokeOfByte, UsLayoutScanCodes) {
  struct Case {
    uint8_t byte;
    uint16_t key;
  } cases[] = {
      {'1', 0x0231}, {'0', 0x0B30}, {'q', 0x1071}, {'P', 0x1950}, {'a', 0x1E61},
      {'z', 0x2C7A}, {'/', 0x352F}, {' ', 0x3920}, {'#', 0x0423}, {'\r', 0x1C0D},
      {'\n', 0x1C0D}, {27, 0x011B}, {127, 0x0E08}, {'*', 0x092A},
  };
  for (const Case& c : cases) EXPECT_EQ(KeystrokeOfByte(c.byte), c.key) << int(c.byte);
}

// ---- Timed key waits and the terminal ----------------------------------------------

TEST_F(KeyboardTest, ATimedWaitGivesAScriptKeyAtOnceAndLeavesItInTheBuffer) {
  pc.Keys("x");
  const uint64_t start = ClockNowUs();
  EXPECT_TRUE(BiosWaitKey(18));
  EXPECT_EQ(ClockNowUs(), start);
  EXPECT_EQ(uint8_t(BiosReadKey()), 'x');
}

TEST_F(KeyboardTest, ATimedWaitAfterTheScriptEndedEndsTheRun) {
  EXPECT_EQ(ExitCodeOf([] { BiosWaitKey(1); }), kKeysExhaustedExit);
}

// The terminal as the key source, its bytes through a pipe on standard input.
class TerminalKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(pipe_), 0);
    savedStdin_ = dup(0);
    ASSERT_GE(dup2(pipe_[0], 0), 0);
    pc.Settings().terminalIn = true;
    pc.Start();
  }
  void TearDown() override {
    dup2(savedStdin_, 0);
    close(savedStdin_);
    close(pipe_[0]);
    close(pipe_[1]);
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(pipe_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  SimPc pc;
  int pipe_[2];
  int savedStdin_ = -1;
};

TEST_F(TerminalKeysTest, ATimedWaitWithoutAKeyLastsItsTicks) {
  const uint64_t start = ClockNowUs();
  EXPECT_FALSE(BiosWaitKey(3));
  EXPECT_EQ(ClockNowUs() - start, 3 * kBiosTickUs);
}

TEST_F(TerminalKeysTest, TypedBytesAndSequencesBecomeKeystrokes) {
  Type("a\x1b[A\x1b[3~\r");
  EXPECT_TRUE(BiosWaitKey(1));
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  EXPECT_EQ(BiosReadKey(), uint16_t(kScanUp << 8));
  EXPECT_EQ(BiosReadKey(), uint16_t(kScanDel << 8));
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
}

TEST_F(TerminalKeysTest, ALoneEscIsTheEscKeyOnceNoSequenceFollows) {
  Type("\x1b");
  const uint64_t start = ClockNowUs();
  // The wait ends when the ESC has waited long enough for a sequence.
  EXPECT_TRUE(BiosWaitKey(18));
  EXPECT_LT(ClockNowUs() - start, 18 * kBiosTickUs);
  EXPECT_EQ(BiosReadKey(), 0x011B);
}

TEST_F(TerminalKeysTest, AnUnknownSequenceIsDroppedWhole) {
  Type("\x1b[99zq");
  EXPECT_TRUE(BiosWaitKey(1));
  EXPECT_EQ(BiosReadKey(), 0x1071);
}

// Keys typed faster than the program takes them wait for room in the
// buffer instead of being dropped.
TEST_F(TerminalKeysTest, FortyKeysTypedAheadAllArriveInOrderWhileTheProgramReadsSlowly) {
  std::string typed;
  for (int i = 0; i < 40; ++i) typed += char('a' + i % 26);
  Type(typed);
  std::string got;
  for (int i = 0; i < 40; ++i) {
    Delay(200);   // the program is busy between its keys
    got += char(BiosReadKey() & 0xFF);
  }
  EXPECT_EQ(got, typed);
  // The BIOS buffer itself still holds at most 15 keystrokes.
  EXPECT_TRUE(BiosStoreKey(0x1E, 'a'));
  for (int i = 1; i < 15; ++i) EXPECT_TRUE(BiosStoreKey(0x1E, 'a'));
  EXPECT_FALSE(BiosStoreKey(0x1E, 'a'));
}

TEST_F(TerminalKeysTest, AnEscapeSequenceSplitAtTheBufferLimitStaysWhole) {
  // 14 letters, then Up, Down and Enter: the buffer fills inside the
  // sequences, which must still come out as their keys.
  Type(std::string(14, 'q') + "\x1b[A\x1b[B\r");
  for (int i = 0; i < 14; ++i) EXPECT_EQ(BiosReadKey(), 0x1071) << i;
  EXPECT_EQ(BiosReadKey(), uint16_t(kScanUp << 8));
  EXPECT_EQ(BiosReadKey(), uint16_t(kScanDown << 8));
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
}

TEST_F(TerminalKeysTest, KeyMaps) {
  struct Case {
    uint8_t keymap;
    uint16_t up, down, enter, esc, other;
  } cases[] = {
      // The PC keys: the arrows are their scan codes, Enter and Esc their own.
      {kKeymapPc, uint16_t(kScanUp << 8), uint16_t(kScanDown << 8), 0x1C0D, 0x011B, 0x2D78},
      // The menu keys as the front end configured them ('8', '2', Enter, '-').
      {kKeymapMenu, 0x0938, 0x0332, 0x1C0D, 0x0C2D, 0x2D78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.keymap));
    pc.Settings().keymap = c.keymap;
      KeyboardSetMenuKeys('8', '2', 13, '-');
    // A lone ESC followed by 'x' is the Esc key, then x.
    Type("\x1b[A\x1b[B\r\x1bx");
    EXPECT_EQ(BiosReadKey(), c.up);
    EXPECT_EQ(BiosReadKey(), c.down);
    EXPECT_EQ(BiosReadKey(), c.enter);
    EXPECT_EQ(BiosReadKey(), c.esc);
    EXPECT_EQ(BiosReadKey(), c.other);
  }
}

TEST_F(TerminalKeysTest, TheMenuMapSendsTheConfiguredCharacters) {
  pc.Settings().keymap = kKeymapMenu;
  KeyboardSetMenuKeys('u', 'd', 'e', 'q');
  Type("\x1b[A\x1b[B\r\x1b[C");
  EXPECT_EQ(BiosReadKey() & 0xFF, 'u');
  EXPECT_EQ(BiosReadKey() & 0xFF, 'd');
  EXPECT_EQ(BiosReadKey() & 0xFF, 'e');
  // Keys outside the map are the PC's.
  EXPECT_EQ(BiosReadKey(), uint16_t(kScanRight << 8));
}

}  // namespace
