// The refresh step and the keyboard handler run at interrupt level and must
// not allocate: every allocation of this test program is counted while they
// run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/bios/keyboard.h"
#include "tests/tsr/tsr_fixture.h"

namespace {
bool gCounting = false;
long gAllocations = 0;
}  // namespace

// The replacement pair is malloc and free; GCC takes the inlined free for a
// mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

TEST_F(TsrTest, RefreshStepsAndKeysAllocateNothing) {
  InstallWith(
      "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\nScrollDelay=1\r\nScrollPause=1\r\n"
      "[LCD Output]\r\nShowNumLock=1\r\n"
      "[Keyboard Settings]\r\nKeyboardEnabled=1\r\nPlayViewToggle=68\r\nChangeLineValue=67\r\nScrollingValue=70\r\n"
      "[Line1]\r\nLineAValue=%FNM in %DIR\r\nLineATime=3\r\nLineBValue=%TIM %EDA %DOW\r\nLineBTime=2\r\n"
      "[Line2]\r\nLineAValue=%IAL\r\nLineAScroll=1\r\n"
      "[Line3]\r\nLineAValue=%E41\r\nLineBValue=5\r\nLineBTime=4\r\n"
      "[Line4]\r\nLineAValue=%M3U %FTM %VLM %BRT %ST1\r\n",
      4, 20);
  PlayerScreen screen;
  screen.spectrumHeight = 6;
  DrawPlayerScreen(screen);
  Ticks(5);
  ASSERT_NE(Line(1).find("SONG.MP3"), std::string::npos);
  // The count sees what is allocated.
  gCounting = true;
  void* volatile probe = ::operator new(8);
  ::operator delete(probe);
  ASSERT_EQ(gAllocations, 1);
  gAllocations = 0;
  Ticks(50);
  KeyboardHardwareKey(70, 0);  // scrolling of line 1
  KeyboardHardwareKey(67, 0);  // next layout
  Ticks(10);
  KeyboardHardwareKey(68, 0);  // list view
  Ticks(10);
  gCounting = false;
  EXPECT_EQ(gAllocations, 0);
}

}  // namespace
