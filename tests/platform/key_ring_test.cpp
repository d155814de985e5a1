// The scan codes the keyboard of one program of a shared machine makes, as
// the other programs of the machine see them: through two views of one
// machine file (two programs), and through this program's vector 09h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/host/host.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "tests/support/sim_pc.h"

namespace {

// Two mappings of one machine file, as two programs of the machine have it.
class TwoViews : public ::testing::Test {
 protected:
  void SetUp() override {
    bool created = false;
    std::string error;
    a = static_cast<MachineBlock*>(HostMapShared(pc.HostPath("machine"), sizeof(MachineBlock), false, created, error));
    ASSERT_NE(a, nullptr) << error;
    b = static_cast<MachineBlock*>(HostMapShared(pc.HostPath("machine"), sizeof(MachineBlock), false, created, error));
    ASSERT_NE(b, nullptr) << error;
  }
  void TearDown() override {
    if (a) HostUnmap(a, sizeof(MachineBlock));
    if (b) HostUnmap(b, sizeof(MachineBlock));
  }
  // Everything reader `id` at `next` takes from view `v` now.
  static std::vector<uint8_t> TakeAll(MachineBlock* v, uint32_t id, uint32_t& next) {
    std::vector<uint8_t> got;
    uint8_t scan = 0;
    while (KeyRingTake(v->shared, id, next, scan)) got.push_back(scan);
    return got;
  }
  SimPc pc;
  MachineBlock* a = nullptr;
  MachineBlock* b = nullptr;
};

constexpr uint32_t kVelk = 1, kTsr = 2, kPlayer = 3;

TEST_F(TwoViews, EveryCodeOfOneTickIsSeenOnceInOrderByTheOtherProgram) {
  uint32_t tsrNext = KeyRingStart(b->shared);
  // Five keys before the reader looks (all within one timer tick).
  for (uint8_t scan : {0x02, 0x03, 0x1C, 0x48, 0x50}) KeyRingPut(a->shared, kVelk, scan);
  EXPECT_EQ(TakeAll(b, kTsr, tsrNext), (std::vector<uint8_t>{0x02, 0x03, 0x1C, 0x48, 0x50}));
  EXPECT_TRUE(TakeAll(b, kTsr, tsrNext).empty());   // each once
  // The player takes the terminal over: its codes come on in the same order.
  KeyRingPut(a->shared, kPlayer, 0x01);
  KeyRingPut(a->shared, kVelk, 0x39);
  EXPECT_EQ(TakeAll(b, kTsr, tsrNext), (std::vector<uint8_t>{0x01, 0x39}));
}

TEST_F(TwoViews, AProgramDoesNotSeeItsOwnCodesAndANewOneOnlyLaterOnes) {
  KeyRingPut(a->shared, kVelk, 0x10);
  uint32_t velkNext = 0, lateNext = KeyRingStart(b->shared);
  KeyRingPut(a->shared, kTsr, 0x11);
  KeyRingPut(a->shared, kVelk, 0x12);
  EXPECT_EQ(TakeAll(b, kVelk, velkNext), (std::vector<uint8_t>{0x11}));
  EXPECT_EQ(TakeAll(b, 7, lateNext), (std::vector<uint8_t>{0x11, 0x12}));
}

TEST_F(TwoViews, AReaderThatFellBehindGoesOnFromTheOldestKept) {
  uint32_t next = KeyRingStart(b->shared);
  KeyRingPut(a->shared, kVelk, 0x01);
  uint8_t scan = 0;
  ASSERT_TRUE(KeyRingTake(b->shared, kTsr, next, scan));
  // Far more than the ring holds while the reader sleeps.
  const uint32_t burst = kKeyRingSize * 3 + 5;
  for (uint32_t i = 0; i < burst; ++i) KeyRingPut(a->shared, kVelk, uint8_t(i));
  const std::vector<uint8_t> got = TakeAll(b, kTsr, next);
  ASSERT_EQ(got.size(), kKeyRingSize);
  for (uint32_t i = 0; i < kKeyRingSize; ++i) EXPECT_EQ(got[i], uint8_t(burst - kKeyRingSize + i)) << i;
}

TEST_F(TwoViews, TheRingGoesOnAcrossTheWrapOfItsCounter) {
  a->shared.keyRingNext = 0xFFFFFFFEu;
  uint32_t next = KeyRingStart(b->shared);
  for (uint8_t scan : {0x21, 0x22, 0x23, 0x24}) KeyRingPut(a->shared, kVelk, scan);
  EXPECT_EQ(TakeAll(b, kTsr, next), (std::vector<uint8_t>{0x21, 0x22, 0x23, 0x24}));
}

// ---- Through this program's vector 09h -------------------------------------------------

std::vector<uint8_t> gSeen;
InterruptHandler gPrevious = nullptr;

void RecordingHandler() {
  gSeen.push_back(KeyboardDataPort());
  gPrevious();
}

TEST(KeyRingProgram, AHookedHandlerGetsTheOtherProgramsCodesWithoutAKeystrokeTaken) {
  SimPc pc;
  pc.Settings().machineFile = pc.HostPath("machine");
  pc.Start();
  gSeen.clear();
  gPrevious = GetIntVec(0x09);
  SetIntVec(0x09, RecordingHandler);
  // Another program's keyboard made three keys and stored them.
  const uint32_t other = MachineProgramId() + 1;
  for (uint8_t scan : {0x1E, 0x30, 0x1C}) KeyRingPut(Machine().shared, other, scan);
  ASSERT_TRUE(BiosStoreKey(0x1E, 'a'));
  ASSERT_TRUE(BiosStoreKey(0x30, 'b'));
  ASSERT_TRUE(BiosStoreKey(0x1C, 13));
  InterruptPoint();
  EXPECT_EQ(gSeen, (std::vector<uint8_t>{0x1E, 0x30, 0x1C}));
  // The keystrokes are where they were, each once.
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  EXPECT_EQ(BiosReadKey(), 0x3062);
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
  uint16_t key = 0;
  EXPECT_FALSE(BiosCheckKey(key));
  // This program's own key runs the handler once, straight from the hardware.
  gSeen.clear();
  EXPECT_TRUE(KeyboardHardwareKey(0x2C, 'z'));
  InterruptPoint();
  EXPECT_EQ(gSeen, (std::vector<uint8_t>{0x2C}));
  EXPECT_EQ(BiosReadKey(), 0x2C7A);
  SetIntVec(0x09, gPrevious);
}

TEST(KeyRingProgram, WithoutAHookTheOtherProgramsCodesAreLeftAlone) {
  SimPc pc;
  pc.Settings().machineFile = pc.HostPath("machine");
  pc.Start();
  KeyRingPut(Machine().shared, MachineProgramId() + 1, 0x1E);
  InterruptPoint();
  // Hooked later: the code from before is not run again.
  gSeen.clear();
  gPrevious = GetIntVec(0x09);
  SetIntVec(0x09, RecordingHandler);
  InterruptPoint();
  EXPECT_TRUE(gSeen.empty());
  uint16_t key = 0;
  EXPECT_FALSE(BiosCheckKey(key));
  SetIntVec(0x09, gPrevious);
}

}  // namespace
