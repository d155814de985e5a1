// Key input, the key script, NumLock and PushKey on the simulated PC.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/settings.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "tests/support/sim_pc.h"

namespace {

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }

  static uint16_t Word(uint16_t off) { return PeekW(kBiosSeg, off); }
  // The keyboard's part of the BIOS data area: flags, pointers, buffer,
  // buffer bounds (the tick counter moves on by itself).
  static std::vector<uint8_t> KeyboardArea() {
    std::vector<uint8_t> bytes;
    for (uint16_t off = kBdaShiftFlags; off < kBdaKbdBuffer + 32; ++off) bytes.push_back(PeekB(kBiosSeg, off));
    for (uint16_t off = kBdaKbdStart; off < kBdaKbdEnd + 2; ++off) bytes.push_back(PeekB(kBiosSeg, off));
    return bytes;
  }

  SimPc pc;
};

TEST_F(KeysTest, KeyReadGivesTheCharacter) {
  pc.Keys("a\n");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(KeyRead(), 'a');
  EXPECT_EQ(KeyRead(), 13);
}

TEST_F(KeysTest, KeyWithoutCharacterGivesZeroThenItsScanCode) {
  ASSERT_TRUE(BiosStoreKey(kScanF1, 0));
  ASSERT_TRUE(BiosStoreKey(kScanUp, 0));
  ASSERT_TRUE(BiosStoreKey(0x1E, 'a'));
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(KeyRead(), 0);
  EXPECT_TRUE(KeyWaiting());  // the scan code still waits
  EXPECT_EQ(KeyRead(), kScanF1);
  EXPECT_EQ(KeyRead(), 0);
  EXPECT_EQ(KeyRead(), kScanUp);
  EXPECT_EQ(KeyRead(), 'a');
  EXPECT_EQ(Word(kBdaKbdHead), Word(kBdaKbdTail));
}

TEST_F(KeysTest, ReadingWaitsForAKey) {
  // With no key ever coming the run cannot go on.
  EXPECT_EQ(ExitCodeOf([] { KeyRead(); }), kKeysExhaustedExit);
}

TEST_F(KeysTest, ScriptIsUsedUpUnitByUnit) {
  Settings.StartupCommand = "1,3,Y,#";
  ScriptStart();
  const char expected[] = {'1', '3', 'Y', '#'};
  for (char c : expected) {
    ASSERT_FALSE(ScriptEmpty());
    EXPECT_EQ(ScriptPeek(), uint8_t(c));
    ScriptAdvance();
  }
  EXPECT_TRUE(ScriptEmpty());  // the last unit had one character
  EXPECT_EQ(ScriptPeek(), 0);
  ScriptAdvance();
  EXPECT_TRUE(ScriptEmpty());
}

TEST_F(KeysTest, ScriptStartCutsTheScriptTo100Characters) {
  Settings.StartupCommand = std::string(120, '1');
  ScriptStart();
  int units = 0;
  while (!ScriptEmpty()) {
    ScriptAdvance();
    ++units;
  }
  EXPECT_EQ(units, 50);
}

TEST_F(KeysTest, NumLockIsBit5OfTheKeyboardFlags) {
  PokeB(kBiosSeg, kBdaShiftFlags, 0x43);
  EXPECT_FALSE(NumLockIsOn());
  SetNumLock(true);
  EXPECT_EQ(PeekB(kBiosSeg, kBdaShiftFlags), 0x63);
  EXPECT_TRUE(NumLockIsOn());
  SetNumLock(true);
  EXPECT_EQ(PeekB(kBiosSeg, kBdaShiftFlags), 0x63);
  SetNumLock(false);
  EXPECT_EQ(PeekB(kBiosSeg, kBdaShiftFlags), 0x43);  // the other flags stay
  EXPECT_FALSE(NumLockIsOn());
}

TEST_F(KeysTest, PushKeyStoresAtTheTail) {
  const uint16_t tail = Word(kBdaKbdTail);
  EXPECT_TRUE(PushKey(0x1E, 'a'));
  EXPECT_EQ(PeekB(kBiosSeg, tail), 'a');
  EXPECT_EQ(PeekB(kBiosSeg, uint16_t(tail + 1)), 0x1E);
  EXPECT_EQ(Word(kBdaKbdTail), tail + 2);
  EXPECT_TRUE(InterruptsEnabled());
  EXPECT_EQ(KeyRead(), 'a');
}

TEST_F(KeysTest, PushKeyWrapsAtTheBufferEnd) {
  const uint16_t start = Word(kBdaKbdStart);
  const uint16_t end = Word(kBdaKbdEnd);
  PokeW(kBiosSeg, kBdaKbdHead, uint16_t(end - 2));
  PokeW(kBiosSeg, kBdaKbdTail, uint16_t(end - 2));
  EXPECT_TRUE(PushKey(0x30, 'b'));
  EXPECT_EQ(Word(kBdaKbdTail), start);
  EXPECT_TRUE(PushKey(0x2E, 'c'));
  EXPECT_EQ(Word(kBdaKbdTail), start + 2);
  EXPECT_EQ(KeyRead(), 'b');
  EXPECT_EQ(KeyRead(), 'c');
}

TEST_F(KeysTest, PushKeyOnAFullBufferReturnsFalseAndChangesNothing) {
  // The 16-word buffer holds 15 keystrokes; the last word keeps head and
  // tail apart.
  int stored = 0;
  while (stored < 20 && PushKey(0x1E, 'a')) ++stored;
  EXPECT_EQ(stored, 15);
  const auto before = KeyboardArea();
  EXPECT_FALSE(PushKey(0x30, 'b'));
  EXPECT_EQ(KeyboardArea(), before);
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(KeysTest, PushKeyFullAcrossTheWrap) {
  const uint16_t start = Word(kBdaKbdStart);
  const uint16_t end = Word(kBdaKbdEnd);
  PokeW(kBiosSeg, kBdaKbdHead, start);
  PokeW(kBiosSeg, kBdaKbdTail, uint16_t(end - 2));
  const auto before = KeyboardArea();
  EXPECT_FALSE(PushKey(0x30, 'b'));
  EXPECT_EQ(KeyboardArea(), before);
}

}  // namespace
