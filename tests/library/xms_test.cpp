// The XMS layer: driver calls and their error codes, the song store's block
// at start-up, page writes and the release at shut-down.
#include "library/xms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/song_store.h"
#include "platform/bios/console.h"
#include "platform/dos/xms.h"
#include "tests/support/front_end_start.h"

namespace {

// Checks the extended-memory calls and the song store built on them by what they leave behind:
// return values, XmsLastError, the simulated driver's memory, and text on the console and display.
// XmsLayerTest leaves Start to each test, so that settings can be changed first; SongBlockTest
// starts the PC and takes the store's block in SetUp. Its tests then fill the page buffer, write
// or flush it, and look at the block through XmsDriverMemory. Console text is compared without
// trailing blanks or empty rows.
std::vector<std::string> ConsoleLines(const SimPc& pc) {
  std::vector<std::string> lines;
  for (uint8_t row = 1; row <= kConRows; ++row) {
    std::string text = pc.ScreenRow(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) lines.push_back(text);
  }
  return lines;
}

const std::vector<std::string> kNoXmsLines = {
    "Unable to allocate XMS",
    "Make sure you have HIMEM.SYS loaded in your config.sys file.",
};

class XmsLayerTest : public ::testing::Test {
 protected:
  // Changed settings must be in place before this call. The console is cleared last, so that
  // ConsoleLines sees only what the test itself caused.
  void Start() {
    StartFrontEnd(pc, "");
    XmsReset();
    ConClear();
  }
  SimPc pc;
};

TEST_F(XmsLayerTest, NoDriverStopsTheProgramWithTwoLines) {
  pc.Settings().xmsDriver = false;
  Start();
  // ExitCodeOf gives -1 when the call simply returns, so 0 here means that the program stopped.
  EXPECT_EQ(ExitCodeOf([] { SongStoreInit(); }), 0);
  EXPECT_EQ(ConsoleLines(pc), kNoXmsLines);
}

TEST_F(XmsLayerTest, TooLittleExtendedMemoryStopsTheSameWayAndNamesTheSetting) {
  pc.Settings().xmsKb = kSongStoreKb - 1;
  Start();
  EXPECT_EQ(ExitCodeOf([] { SongStoreInit(); }), 0);
  std::vector<std::string> lines = kNoXmsLines;
  lines.push_back("VELK_XMS_KB=2929 is too small: the song store needs 2930 KB of extended memory");
  EXPECT_EQ(ConsoleLines(pc), lines);
  EXPECT_EQ(XmsLastError, kXmsErrNoMemory);
}

TEST_F(XmsLayerTest, EnoughMemoryGivesTheStoreItsBlock) {
  pc.Settings().xmsKb = kSongStoreKb;
  Start();
  EXPECT_EQ(ExitCodeOf([] { SongStoreInit(); }), -1);
  EXPECT_NE(SongStoreHandle, 0);
  // 2930 KB is 2930 * 1024 = 3,000,320 bytes; the last two of them must belong to the block.
  EXPECT_NE(XmsDriverMemory(SongStoreHandle, 3000320 - 2, 2), nullptr);
  EXPECT_TRUE(ConsoleLines(pc).empty());
}

TEST_F(XmsLayerTest, CallsWithoutADriverFailWithErrorZero) {
  pc.Settings().xmsDriver = false;
  Start();
  EXPECT_FALSE(XmsDetect());
  EXPECT_TRUE(IsNull(XmsEntry));
  EXPECT_EQ(XmsAllocate(1), 0);
  // Without a driver there is no code to report, so a caller must judge by the return value and
  // not by XmsLastError.
  EXPECT_EQ(XmsLastError, 0);
  EXPECT_FALSE(XmsFree(0x2A30));
  EXPECT_FALSE(XmsMoveToXms(ConvAlloc(2), 2, 0x2A30, 0));
  EXPECT_EQ(XmsLastError, 0);
}

TEST_F(XmsLayerTest, LastErrorIsTheDriversCodeAndClearedByTheNextCall) {
  Start();
  EXPECT_EQ(XmsAllocate(60000), 0);      // found on the first call
  EXPECT_FALSE(IsNull(XmsEntry));
  EXPECT_EQ(XmsLastError, kXmsErrNoMemory);
  const uint16_t h = XmsAllocate(1);
  EXPECT_NE(h, 0);
  EXPECT_EQ(XmsLastError, 0);
  FarPtr buf = ConvAlloc(16);
  // XMS moves need an even length, so 15 is refused although it fits the block.
  EXPECT_FALSE(XmsMoveToXms(buf, 15, h, 0));
  EXPECT_EQ(XmsLastError, kXmsErrBadLength);
  EXPECT_FALSE(XmsMoveFromXms(uint16_t(h + 1), 0, 16, buf));
  EXPECT_EQ(XmsLastError, kXmsErrBadSourceHandle);
  EXPECT_FALSE(XmsMoveToXms(buf, 16, h, 1024));
  EXPECT_EQ(XmsLastError, kXmsErrBadLength);   // the end lies beyond the block
  // The block is 1024 bytes. Offset 1024 passes as an offset and fails on the length; 1026 fails
  // as an offset; 1008 + 16 = 1024 just fits.
  EXPECT_FALSE(XmsMoveToXms(buf, 16, h, 1026));
  EXPECT_EQ(XmsLastError, kXmsErrBadDestOffset);
  EXPECT_TRUE(XmsMoveToXms(buf, 16, h, 1008));
  EXPECT_EQ(XmsLastError, 0);
  EXPECT_TRUE(XmsFree(h));
  EXPECT_FALSE(XmsFree(h));
  EXPECT_EQ(XmsLastError, kXmsErrBadHandle);
}

class SongBlockTest : public XmsLayerTest {
 protected:
  void SetUp() override {
    Start();
    SongStoreInit();
  }
  // Slot 1 of the page buffer holds `text`.
  void FillSlot1(const std::string& text) {
    uint8_t* p = SongPageBytes();
    p[0] = uint8_t(text.size());
    std::memcpy(p + 1, text.data(), text.size());
  }
  // Only the length byte of each slot counts; characters left behind it are not looked at.
  bool BufferEmpty() {
    const uint8_t* p = SongPageBytes();
    for (int s = 0; s < kSongsPerPage; ++s)
      if (p[s * kSongSlotBytes] != 0) return false;
    return true;
  }
  std::string PageSlot1(uint16_t page) {
    // Pages count from 1, so page 1 lies at offset 0.
    const uint8_t* p = XmsDriverMemory(SongStoreHandle, uint32_t(page - 1) * kSongPageBytes, kSongPageBytes);
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : "<outside>";
  }
};

TEST_F(SongBlockTest, PagesLieOneAfterAnotherFromOffsetZero) {
  FillSlot1("first page");
  SongStoreWritePage(1);
  EXPECT_TRUE(BufferEmpty());
  FillSlot1("last page");
  SongStoreWritePage(74);
  EXPECT_TRUE(BufferEmpty());
  EXPECT_EQ(PageSlot1(1), "first page");
  EXPECT_EQ(PageSlot1(74), "last page");   // at 2,934,600
  // 73 pages of 40,200 bytes come before page 74, and the byte at 2,934,600 is the length of "last
  // page".
  const uint8_t* at = XmsDriverMemory(SongStoreHandle, 2934600, 1);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at[0], 9);
  EXPECT_TRUE(ConsoleLines(pc).empty());
}

TEST_F(SongBlockTest, Page75LiesBeyondTheBlock) {
  FillSlot1("lost");
  // Page 75 would run from 2,974,800 to 3,015,000, past the block's end at 3,000,320. The buffer
  // is emptied even though the move fails.
  SongStoreWritePage(75);
  EXPECT_EQ(ConsoleLines(pc), std::vector<std::string>{"Error on Move to XMS: 75 Error: 167"});
  EXPECT_TRUE(BufferEmpty());
}

TEST_F(SongBlockTest, FlushWritesThePageAfterTheStoredOnes) {
  PagesStored = 3;
  FillSlot1("partial");
  SongStoreFlushPage();
  // A flush leaves the count alone, so the partial page 4 is not counted as stored.
  EXPECT_EQ(PagesStored, 3);
  EXPECT_EQ(PageSlot1(4), "partial");
  EXPECT_TRUE(BufferEmpty());
}

TEST_F(SongBlockTest, FlushOfAFullStoreWritesNothing) {
  PagesStored = kSongStorePages;
  FillSlot1("nothing");
  // An unchanged move count proves that the driver was not asked at all, which a silent console
  // alone would not show.
  const uint32_t moves = XmsDriverMoves();
  SongStoreFlushPage();
  EXPECT_EQ(XmsDriverMoves(), moves);
  EXPECT_TRUE(BufferEmpty());
  EXPECT_TRUE(ConsoleLines(pc).empty());
}

TEST_F(SongBlockTest, ReleaseFreesTheBlockAndReportsAFailure) {
  const uint16_t h = SongStoreHandle;
  SongStoreRelease();
  EXPECT_EQ(XmsDriverMemory(h, 0, 2), nullptr);
  EXPECT_TRUE(ConsoleLines(pc).empty());

  SongStoreRelease();   // the handle is gone now
  EXPECT_EQ(ConsoleLines(pc), std::vector<std::string>{"Error Releasing!"});
  EXPECT_EQ(pc.DisplayLine(1), "Error Releasing     ");
  EXPECT_EQ(pc.DisplayLine(2), "  Memory!           ");
}

}  // namespace
