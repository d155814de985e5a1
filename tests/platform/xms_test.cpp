// The XMS driver: detection through interrupt 2Fh, allocation, freeing and
// the move function with its error codes.
#include "platform/dos/xms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine/machine.h"
#include "tests/support/sim_pc.h"

namespace {

// Drives the XMS driver as a DOS program would: interrupt 2Fh yields the entry point, and requests
// are far calls to it with registers in and out. SetUp sets the memory size, starts the machine,
// then the driver, and fetches the entry last, since each step builds on the one before.
// Allocating, freeing and moving report 1 in AX for success, or 0 with an error code in the low
// byte of BX.
class XmsDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Settings().xmsKb = 4096;
    pc.Start();
    XmsDriverStart();
    entry = Entry();
  }

  static FarPtr Entry() {
    XmsRegs r;
    r.ax = 0x4310;
    XmsInt2F(r);
    return FarPtr{r.es, r.bx};
  }

  // The function number is the high byte of AX, so 0x0900 asks for function 09h. DX carries a size
  // in KB or a handle.
  XmsRegs Call(uint16_t ax, uint16_t dx = 0) {
    XmsRegs r;
    r.ax = ax;
    r.dx = dx;
    XmsFarCall(entry, r);
    return r;
  }

  uint16_t Allocate(uint16_t kb) {
    XmsRegs r = Call(0x0900, kb);
    // EXPECT and not ASSERT, since a fatal assertion cannot stand in a function that returns a
    // value.
    EXPECT_EQ(r.ax, 1);
    return r.dx;
  }

  uint32_t FreeKb() { return Call(0x0800).dx; }

  // Function 0Bh with the move structure placed in conventional memory.
  XmsRegs Move(const XmsMoveRecord& m) {
    // The driver finds the record through DS:SI, so it must lie in the machine's memory and not on
    // the test's own stack.
    FarPtr home = ConvAlloc(sizeof m);
    std::memcpy(MemAt(home, sizeof m), &m, sizeof m);
    XmsRegs r;
    r.ax = 0x0B00;
    r.ds = home.seg;
    r.si = home.off;
    XmsFarCall(entry, r);
    ConvFree(home);
    return r;
  }

  SimPc pc;
  FarPtr entry;
};

TEST_F(XmsDriverTest, InstallationCheckAndEntryPoint) {
  XmsRegs r;
  r.ax = 0x4300;
  XmsInt2F(r);
  EXPECT_EQ(r.ax & 0xFF, 0x80);
  EXPECT_NE(entry.seg, 0);
  XmsRegs v = Call(0x0000);
  EXPECT_GE(v.ax, 0x0200);   // XMS 2.0 or later
  // Other multiplex numbers are not the driver's.
  XmsRegs other;
  other.ax = 0x1500;
  XmsInt2F(other);
  EXPECT_EQ(other.ax, 0x1500);
}

TEST(XmsDriverSettings, VelkXms0LeavesTheDriverOut) {
  SimPc pc;
  pc.Settings().xmsDriver = false;
  pc.Start();
  XmsDriverStart();
  XmsRegs r;
  r.ax = 0x4300;
  XmsInt2F(r);
  EXPECT_EQ(r.ax, 0x4300);
  r.ax = 0x4310;
  XmsInt2F(r);
  // Nothing fills in ES:BX, so the entry point stays 0:0.
  EXPECT_EQ(r.es, 0);
  EXPECT_EQ(r.bx, 0);
}

TEST_F(XmsDriverTest, AllocateAndFreeKeepTheFreeMemory) {
  EXPECT_EQ(FreeKb(), 4096u);
  const uint16_t a = Allocate(2930);
  EXPECT_NE(a, 0);
  EXPECT_EQ(FreeKb(), 4096u - 2930);
  // The block has 3000320 bytes: two bytes at 3000318 just fit, two at 3000319 need one more.
  EXPECT_NE(XmsDriverMemory(a, 2930u * 1024 - 2, 2), nullptr);
  EXPECT_EQ(XmsDriverMemory(a, 2930u * 1024 - 1, 2), nullptr);

  // More than is left: all extended memory is allocated.
  XmsRegs r = Call(0x0900, 2000);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx & 0xFF, kXmsErrNoMemory);

  EXPECT_EQ(Call(0x0A00, a).ax, 1);
  EXPECT_EQ(FreeKb(), 4096u);
  // Freed once: the handle is no longer valid.
  r = Call(0x0A00, a);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx & 0xFF, kXmsErrBadHandle);
  r = Call(0x0A00, 0x1234);
  EXPECT_EQ(r.bx & 0xFF, kXmsErrBadHandle);
}

TEST_F(XmsDriverTest, HandlesRunOut) {
  // With 1 KB each, the handles run out before the memory does, as long as kXmsHandles is below
  // 4096.
  for (int i = 0; i < kXmsHandles; ++i) Allocate(1);
  XmsRegs r = Call(0x0900, 1);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx & 0xFF, kXmsErrNoHandles);
}

TEST_F(XmsDriverTest, UnknownFunctionsAndOtherAddressesAreNotImplemented) {
  EXPECT_EQ(Call(0x0C00).bx & 0xFF, kXmsErrNotImplemented);   // lock: not offered
  XmsRegs r;
  r.ax = 0x0900;
  r.dx = 1;
  XmsFarCall(FarPtr{entry.seg, uint16_t(entry.off + 1)}, r);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx & 0xFF, kXmsErrNotImplemented);
}

TEST_F(XmsDriverTest, MovesBetweenConventionalMemoryAndABlock) {
  const uint16_t h = Allocate(64);
  FarPtr buf = ConvAlloc(1000);
  // The values repeat only every 256 bytes, so a copy that is off by a few bytes fails the
  // comparison.
  for (int i = 0; i < 1000; ++i) MemAt(buf, 1000)[i] = uint8_t(i * 7);
  // Handle 0: the offset is a far pointer, offset word first.
  FarPtr shifted{uint16_t(buf.seg - 1), 16};   // the same bytes by another segment:offset
  XmsRegs r = Move(XmsMoveRecord{1000, 0, XmsFarOffset(shifted), h, 5000});
  ASSERT_EQ(r.ax, 1);
  EXPECT_EQ(std::memcmp(XmsDriverMemory(h, 5000, 1000), MemAt(buf, 1000), 1000), 0);

  FarPtr back = ConvAlloc(1000);
  r = Move(XmsMoveRecord{1000, h, 5000, 0, XmsFarOffset(back)});
  ASSERT_EQ(r.ax, 1);
  EXPECT_EQ(std::memcmp(MemAt(back, 1000), MemAt(buf, 1000), 1000), 0);
  EXPECT_EQ(XmsDriverMoves(), 2u);
}

TEST_F(XmsDriverTest, MoveErrorsNameTheFaultyField) {
  const uint16_t h = Allocate(4);   // 4096 bytes
  const uint16_t other = Allocate(4);
  const uint32_t conv = XmsFarOffset(ConvAlloc(64));
  struct Case {
    const char* what;
    XmsMoveRecord m;
    uint8_t error;
  } cases[] = {
      {"unknown source handle", {64, 0x1111, 0, h, 0}, kXmsErrBadSourceHandle},
      {"source offset beyond the block", {64, h, 4098, 0, conv}, kXmsErrBadSourceOffset},
      {"unknown destination handle", {64, 0, conv, 0x1111, 0}, kXmsErrBadDestHandle},
      {"destination offset beyond the block", {64, 0, conv, h, 5000}, kXmsErrBadDestOffset},
      {"odd length", {63, 0, conv, h, 0}, kXmsErrBadLength},
      {"past the end of the destination", {64, 0, conv, h, 4096 - 62}, kXmsErrBadLength},
      {"past the end of the source", {64, h, 4096 - 32, other, 0}, kXmsErrBadLength},
      {"overlapping downwards", {64, h, 100, h, 90}, kXmsErrBadOverlap},
      {"conventional pointer beyond memory", {64, 0, 0xFFFFFFFFu, h, 0}, kXmsErrBadLength},
  };
  // With blocks of 4096 bytes, 64 bytes at 4034 would end at 4098, two past the end. Copying from
  // 100 to 90 overlaps with the destination below the source, which is refused. 0xFFFFFFFF is
  // FFFF:FFFF, from where 64 bytes run off addressable memory.
  for (const Case& c : cases) {
    XmsRegs r = Move(c.m);
    EXPECT_EQ(r.ax, 0) << c.what;
    EXPECT_EQ(r.bx & 0xFF, c.error) << c.what;
  }
  // Refused moves are not counted.
  EXPECT_EQ(XmsDriverMoves(), 0u);
  // The last whole word, and an overlap upwards, are fine.
  EXPECT_EQ(Move(XmsMoveRecord{64, 0, conv, h, 4096 - 64}).ax, 1);
  EXPECT_EQ(Move(XmsMoveRecord{64, h, 90, h, 100}).ax, 1);
}

}  // namespace
