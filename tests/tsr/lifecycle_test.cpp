// The resident program's start-up, its refresh step and state machine on the
// simulated PC, with a drawn player screen.
#include <gtest/gtest.h>

#include "devices/displays/hd44780.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "tests/tsr/tsr_fixture.h"

namespace {

// With DelayFactor=1 every tick that finds no step running is a refresh step, so Ticks(n) reads as
// n steps. The text ends inside [Line2], so whatever a test appends has to open a section of its
// own.
constexpr char kTsr[] =
    "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\nScrollDelay=1\r\nScrollPause=2\r\n"
    "[Line1]\r\nLineAValue=%FNM\r\n"
    "[Line2]\r\nLineAValue=%STM %M3U\r\n";

// Rows are searched one by one, so a text that wraps onto the next row is not found.
bool ScreenShows(const std::string& text) {
  for (uint8_t row = 1; row <= 25; ++row)
    if (ScreenRowText(row).find(text) != std::string::npos) return true;
  return false;
}

TEST_F(TsrTest, InstallWritesItsLinesAndHooksTheTimer) {
  ASSERT_EQ(Install(std::string(kTsr) + "[Keyboard Settings]\r\nKeyboardEnabled=1\r\n" + PlayerScreenSettings()), 0);
  EXPECT_EQ(ScreenRowText(1).substr(0, 31), "VeLK TSR for MPXPlay LCD output");
  EXPECT_EQ(ScreenRowText(2).rfind("Version 1.49b2 (04/02/2004)", 0), 0u);
  EXPECT_EQ(ScreenRowText(4).substr(0, 22), "Loading config...Done!");
  EXPECT_EQ(ScreenRowText(5).substr(0, 17), "Keyboard enabled!");
  EXPECT_EQ(ScreenRowText(6).substr(0, 16), "VeLK TSR Loaded.");
  EXPECT_EQ(GetIntVec(0x1C), &TsrTimerHandler);
  EXPECT_EQ(GetIntVec(0x09), &TsrKeyHandler);
}

TEST_F(TsrTest, WithoutKeyboardEnabledTheKeyboardIsNotHooked) {
  InstallWith(kTsr);
  EXPECT_FALSE(ScreenShows("Keyboard enabled!"));
  EXPECT_NE(GetIntVec(0x09), &TsrKeyHandler);
  EXPECT_TRUE(ScreenShows("VeLK TSR Loaded."));
}

TEST_F(TsrTest, MissingConfigurationEndsWithOneAndHooksNothing) {
  EXPECT_EQ(Install(""), 1);
  EXPECT_EQ(ScreenRowText(4).substr(0, 39), "Loading config...VELKTSR.CFG not found!");
  EXPECT_EQ(GetIntVec(0x1C), nullptr);
}

// The fixture's Install is bypassed so that velktsr.cfg is written without velklcd.cfg. The first
// file loads and the failure comes from the second.
TEST_F(TsrTest, MissingDisplayConfigurationEndsWithOne) {
  pc.WriteFile("velktsr.cfg", kTsr);
  pc.Start();
  EXPECT_EQ(ExitCodeOf([] { TsrInstall(); }), 1);
  EXPECT_TRUE(ScreenShows("Loading config...Error opening LCD config file: velklcd.cfg!"));
  EXPECT_NE(GetIntVec(0x1C), &TsrTimerHandler);
}

// Alternative times are divided by DelayFactor during installation, so 0 has to be refused before
// the division. 256 is the first value above the range.
TEST_F(TsrTest, DelayFactorZeroIsRefusedNamingTheKey) {
  for (const char* value : {"0", "256", ""}) {
    SCOPED_TRACE(value);
    const std::string cfg = std::string("[TSR Settings]\r\nDelayFactor=") + value +
                            "\r\n[Line1]\r\nLineATime=10\r\n";
    EXPECT_EQ(Install(cfg), 1);
    EXPECT_TRUE(ScreenShows("DelayFactor in [TSR Settings] must be 1 to 255"));
    EXPECT_NE(GetIntVec(0x1C), &TsrTimerHandler);
  }
}

TEST_F(TsrTest, TemplatesAreCutToFiftyCharacters) {
  const std::string longText(60, 'x');
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\n[Line1]\r\nLineAValue=" + longText + "\r\n");
  EXPECT_EQ(Text(TsrLines[0].alternatives[0].text), std::string(50, 'x'));
}

TEST_F(TsrTest, AlternativeCountsAndTimesInRefreshSteps) {
  InstallWith(
      "[TSR Settings]\r\nDelayFactor=4\r\n"
      "[Line1]\r\nLineATime=0\r\nLineBTime=50\r\n"
      "[Line2]\r\nLineATime=0\r\nLineBTime=0\r\nLineCTime=0\r\nLineDTime=0\r\n"
      "[Line3]\r\nLineATime=9\r\nLineCTime=3\r\n"
      "[Line4]\r\nLineDTime=65535\r\n");
  EXPECT_EQ(TsrLines[0].count, 2);
  EXPECT_EQ(TsrLines[0].alternatives[1].time, 12);  // 50 ticks div 4
  EXPECT_EQ(TsrLines[1].count, 1);
  EXPECT_EQ(TsrLines[2].count, 3);
  EXPECT_EQ(TsrLines[2].alternatives[0].time, 2);
  EXPECT_EQ(TsrLines[2].alternatives[2].time, 0);  // 3 div 4
  EXPECT_EQ(TsrLines[3].count, 4);
  EXPECT_EQ(TsrLines[3].alternatives[3].time, 16383);
}

// All times zero leave a count of 1, so LineBValue is never reached. AAA stands after (16 - 3) div
// 2 = 6 blanks.
TEST_F(TsrTest, OneAlternativeWithAllTimesZeroNeverRotates) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[Line1]\r\nLineAValue=AAA\r\nLineBValue=BBB\r\n");
  DrawPlayerScreen(PlayerScreen{});
  Ticks(3);
  for (int i = 0; i < 20; ++i) {
    Ticks(1);
    EXPECT_EQ(Line(1), Padded("      AAA", 16));
  }
}

// It takes three steps to get from a newly drawn player to its song lines: recognise it, read the
// file name, write the lines. Other tests rely on this when they begin with Ticks(3).
TEST_F(TsrTest, PlayingViewShowsTheTemplatedLines) {
  InstallWith(kTsr);
  DrawPlayerScreen(PlayerScreen{});
  Ticks(1);  // recognised: the list view
  EXPECT_TRUE(PlayerSeen);
  EXPECT_EQ(Line(1), " >Second song < ");
  Ticks(1);  // playing: a new file name, the lines start afresh
  EXPECT_EQ(Text(LastFileName), "SONG.MP3");
  Ticks(1);
  EXPECT_EQ(Line(1), "    SONG.MP3    ");
  EXPECT_EQ(Line(2), "   01:23 7/12   ");
}

TEST_F(TsrTest, NothingIsWrittenWhileNoPlayerIsOnTheScreen) {
  InstallWith(kTsr);
  PlayerScreen s;
  s.shown = false;
  DrawPlayerScreen(s);
  Ticks(10);
  EXPECT_FALSE(PlayerSeen);
  EXPECT_EQ(Line(1), std::string(16, ' '));
  EXPECT_EQ(Text(LastFileName), "Nothing");
}

TEST_F(TsrTest, PauseShowsTheListAndResumingStartsTheLinesAfresh) {
  InstallWith(kTsr);
  PlayerScreen s;
  DrawPlayerScreen(s);
  Ticks(3);
  ASSERT_EQ(Line(1), "    SONG.MP3    ");
  s.paused = true;
  DrawPlayerScreen(s);
  Ticks(1);  // the mark is seen at the end of this step
  EXPECT_TRUE(Paused);
  Ticks(1);
  EXPECT_EQ(Line(1), " >Second song < ");
  // Falling back to "Nothing" makes the unchanged SONG.MP3 count as a new name after the pause,
  // which is what starts the lines afresh.
  EXPECT_EQ(Text(LastFileName), "Nothing");
  s.paused = false;
  DrawPlayerScreen(s);
  Ticks(3);
  EXPECT_EQ(Line(1), "    SONG.MP3    ");
}

TEST_F(TsrTest, APlayerThatGoesAwayClearsTheDisplayOnce) {
  InstallWith(kTsr);
  PlayerScreen s;
  DrawPlayerScreen(s);
  Ticks(3);
  ASSERT_EQ(Line(1), "    SONG.MP3    ");
  s.shown = false;
  DrawPlayerScreen(s);
  Ticks(1);
  EXPECT_FALSE(PlayerSeen);
  EXPECT_EQ(Line(1), std::string(16, ' '));
  EXPECT_TRUE(PlayerArtist.len == 0 && PlayerTitle.len == 0);
}

// The codec "Unk" fails the still-playing test, so each step detects the player again. Detection
// succeeds and PlayerSeen stays true, but the song lines are never reached and the list remains.
TEST_F(TsrTest, UnknownCodecWithoutPauseMarkRedetectsEveryStep) {
  InstallWith(kTsr);
  PlayerScreen s;
  s.codec = "Unk";
  DrawPlayerScreen(s);
  for (int i = 0; i < 4; ++i) {
    Ticks(1);
    EXPECT_TRUE(PlayerSeen);
    EXPECT_EQ(Line(1), " >Second song < ");
  }
}

// TickCount runs 1, 2 and returns to 0 on the third tick, the one that runs the step.
TEST_F(TsrTest, DelayFactorSpacesTheRefreshSteps) {
  InstallWith("[TSR Settings]\r\nDelayFactor=3\r\nRefreshDelay=1\r\n");
  DrawPlayerScreen(PlayerScreen{});
  Ticks(2);
  EXPECT_FALSE(PlayerSeen);
  EXPECT_EQ(TickCount, 2);
  Ticks(1);
  EXPECT_TRUE(PlayerSeen);
  EXPECT_EQ(TickCount, 0);
}

TEST_F(TsrTest, ATickDuringARunningStepOnlyChains) {
  InstallWith(kTsr);
  DrawPlayerScreen(PlayerScreen{});
  // TimerBusy stands for a step still in progress. The ticks that arrive meanwhile are neither
  // counted nor made up later. With DelayFactor=1 a finished step would leave TickCount at 0 as
  // well, so PlayerSeen is the proof that none ran.
  TimerBusy = true;
  Ticks(5);
  EXPECT_FALSE(PlayerSeen);
  EXPECT_EQ(TickCount, 0);
  TimerBusy = false;
  Ticks(1);
  EXPECT_TRUE(PlayerSeen);
}

TEST_F(TsrTest, RefreshDelayOneReadsTheFileNameEveryStep) {
  InstallWith(kTsr);
  PlayerScreen s;
  DrawPlayerScreen(s);
  Ticks(3);
  s.path = "C:\\MP3\\NEXT.OGG";
  DrawPlayerScreen(s);
  // The step that finds the new name restarts the lines, and the one after it writes them, so the
  // display follows a song change one step late.
  Ticks(1);
  EXPECT_EQ(Text(LastFileName), "NEXT.OGG");
  Ticks(1);
  EXPECT_EQ(Line(1), "    NEXT.OGG    ");
}

// RefreshDelay is left out and counts as 0. The 16-bit count wraps from there, so a full 65536
// calls pass between two reads of the screen.
TEST_F(TsrTest, RefreshDelayZeroReadsOnlyEvery65536Steps) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\n[Line1]\r\nLineAValue=%FNM\r\n");
  PlayerScreen s;
  DrawPlayerScreen(s);
  Ticks(2);  // recognised, then the first playing step reads the name
  ASSERT_EQ(Text(LastFileName), "SONG.MP3");
  s.path = "C:\\MP3\\NEXT.OGG";
  DrawPlayerScreen(s);
  // FileNameIfDue is called directly, without the rest of the step. The first 65535 calls return
  // the held name although the screen has changed, and the next one reads it.
  for (int i = 0; i < 65535; ++i) ASSERT_EQ(Text(FileNameIfDue()), "SONG.MP3") << i;
  EXPECT_EQ(Text(FileNameIfDue()), "NEXT.OGG");
}

TEST_F(TsrTest, PreloadingReadsAsTheEqualsSign) {
  InstallWith(kTsr);
  PlayerScreen s;
  DrawPlayerScreen(s);
  Ticks(3);
  // Written over the drawn information row. The path on the file row is unchanged, yet the name
  // becomes "=".
  ScreenPut(34, kInfoRow, "Prel", 0x0F);
  Ticks(1);
  EXPECT_EQ(Text(LastFileName), "=");
}

TEST_F(TsrTest, ShowNumLockKeepsTheLastCellForTheIndicator) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[LCD Output]\r\nShowNumLock=1\r\n"
              "[Line2]\r\nLineAValue=ABCDEFGHIJKLMNOPQRS\r\n");
  SetNumLock(true);
  DrawPlayerScreen(PlayerScreen{});
  Ticks(4);
  // 15 characters of the line, then the dot while NumLock is on.
  EXPECT_EQ(Line(2).substr(0, 15), "ABCDEFGHIJKLMNO");
  // The cast is needed where char is signed: A5h would otherwise compare as -91, not 165.
  EXPECT_EQ(uint8_t(Line(2)[15]), 0xA5);
  SetNumLock(false);
  Ticks(1);
  EXPECT_EQ(Line(2)[15], ' ');
  EXPECT_EQ(Line(2).substr(0, 15), "ABCDEFGHIJKLMNO");
}

TEST_F(TsrTest, WithoutShowNumLockTheLastLineIsWhole) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[Line2]\r\nLineAValue=ABCDEFGHIJKLMNOPQRS\r\n");
  SetNumLock(true);
  DrawPlayerScreen(PlayerScreen{});
  Ticks(4);
  EXPECT_EQ(Line(2), "ABCDEFGHIJKLMNOP");
}

TEST_F(TsrTest, TsrDelayFormsItsCountIn16Bits) {
  InstallWith(kTsr);
  // Many pauses, so that the counting loop's rounding to microseconds evens out.
  auto cost = [](auto pause) {
    const uint64_t before = ClockNowUs();
    for (int i = 0; i < 1000; ++i) pause();
    return double(ClockNowUs() - before);
  };
  // The count is n * 4000 kept to 16 bits. 10 gives 40000, but 50 gives 200000 - 3 * 65536 = 3392
  // and 17 gives 68000 - 65536 = 2464. A larger n can therefore pause for less time, as the last
  // check shows with 50 against 10.
  struct Case {
    uint16_t n;
    uint32_t loops;
  } cases[] = {{4, 16000}, {8, 32000}, {10, 40000}, {50, 3392}, {17, 2464}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_NEAR(cost([&] { TsrDelay(c.n); }), cost([&] { BusyLoop(c.loops); }), 1.0);
  }
  EXPECT_LT(cost([] { TsrDelay(50); }), cost([] { TsrDelay(10); }));
}

TEST_F(TsrTest, BarGlyphsAreDefinedAtStartUp) {
  InstallWith(kTsr);
  for (uint8_t n = 0; n < 8; ++n) {
    uint8_t rows[8];
    Hd44780CustomChar(n, rows);
    // Glyph n has n empty rows above full ones, 31 being all five dots of a row. Glyph 0 is a
    // solid block and glyph 7 just the bottom row, so a higher code means a lower bar.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(rows[r], r < n ? 0 : 31) << int(n) << " row " << r;
  }
}

// Both texts are eight characters wide and fill the box exactly, leaving six asterisks on either
// side of a 20-column line.
TEST_F(TsrTest, TheLogoEndsWithTheFramedBox) {
  InstallWith("[TSR Settings]\r\nDelayFactor=1\r\nDisplayLogo=1\r\n", 2, 20);
  // c = 20 div 2 - 3 = 7: the box is columns 7 to 14.
  EXPECT_EQ(Line(1), "******VeLK TSR******");
  EXPECT_EQ(Line(2), "****** Loaded ******");
}

}  // namespace
