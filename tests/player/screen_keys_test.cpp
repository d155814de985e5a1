// The player's screen marks and its keys, on the simulated PC with a real
// tone playing to the silent output.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/bios/keyboard.h"
#include "platform/machine/machine.h"
#include "player/vp_output.h"
#include "player/vp_player.h"
#include "tests/player/player_support.h"
#include "tests/support/sim_pc.h"

namespace {

uint8_t Ch(uint8_t col, uint8_t row) { return PeekB(kTextSeg, uint16_t((row - 1) * 160 + (col - 1) * 2)); }
uint8_t Attr(uint8_t col, uint8_t row) { return PeekB(kTextSeg, uint16_t((row - 1) * 160 + (col - 1) * 2 + 1)); }
std::string Cells(uint8_t col, uint8_t row, uint8_t n) {
  std::string s;
  for (uint8_t i = 0; i < n; ++i) s.push_back(char(Ch(uint8_t(col + i), row)));
  return s;
}

// Three songs: two 4-second tones of 1000 and 250 Hz and a file that is no audio.
class PlayerScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_.Start();
    VpReset();
    VpParseArgs(0, nullptr);
    std::string why;
    const ToneFormat& wav = ToneFormats()[4];
    if (!MakeTone(wav, pc_.HostPath("MUSIC/HIGH.WAV"), 1000, 4, why) ||
        !MakeTone(wav, pc_.HostPath("MUSIC/LOW.WAV"), 250, 4, why))
      GTEST_SKIP() << why;
    pc_.WriteFile("MUSIC/BAD.MP3", "no audio here");
    pc_.WriteFile("LIST.M3U", "C:\\MUSIC\\HIGH.WAV\r\nC:\\MUSIC\\LOW.WAV\r\nC:\\MUSIC\\BAD.MP3\r\n");
    std::string error;
    ASSERT_TRUE(VpOutputParse("null", error));
    ASSERT_TRUE(VpListBuild("C:\\LIST.M3U", why));
    ASSERT_TRUE(VpPlayEntry(1));
    Steps(10);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) VpStep(20);
  }
  void Key(uint8_t scan, char ch) {
    ASSERT_TRUE(BiosStoreKey(scan, uint8_t(ch)));
    VpStep(20);
  }
  SimPc pc_;
};

TEST_F(PlayerScreen, FieldsStandWhereTheSettingsSay) {
  using namespace vp;
  EXPECT_EQ(Cells(kMpxCol, kMpxRow, 3), "Mpx");
  EXPECT_EQ(Cells(kCodecCol, kCodecRow, 8), "WAV     ");
  EXPECT_EQ(Cells(kSampCol, kSampRow, 11), "32000 Hz St");
  EXPECT_EQ(Cells(kBrtCol, kBrtRow, 20), "16bit    32000 Hz St");
  EXPECT_EQ(Cells(kTimeStartCol, kTimeRow, 16), " 00:00.1/00:04  ");
  EXPECT_EQ(Cells(kVolCol, kVolRow, 5), "100% ");
  EXPECT_EQ(Cells(kPlCol, kPlRow, kPlLen), "1/3        ");
  EXPECT_EQ(Ch(kPauseCol, kPauseRow), ' ');
  EXPECT_EQ(Cells(1, kFileRow, 24), "----- C:\\MUSIC\\HIGH.WAV ");
  EXPECT_EQ(Cells(kInfoStartCol, kInfoRow, 9), "HIGH.WAV ");   // untagged: the file name as title
  for (uint8_t plain = kInfoStartCol; plain < kInfoStartCol + 8; ++plain) EXPECT_EQ(Attr(plain, kInfoRow), 0x0F);
  // Vertical lines between the fields.
  EXPECT_EQ(Ch(kCodecCol + 8, kCodecRow), 0xB3);
  EXPECT_EQ(Ch(kSampCol + 11, kSampRow), 0xB3);
  EXPECT_EQ(Ch(kTimeEndCol + 1, kTimeRow), 0xB3);
  EXPECT_EQ(Ch(kPlCol + kPlLen, kPlRow), 0xB3);
}

TEST_F(PlayerScreen, SpectrumAndMeterAreLitFromTheSound) {
  // BAh cells only in columns 1 to 28 of rows 1 to 16 and on the meter row.
  int lit = 0;
  for (uint8_t row = 1; row <= 25; ++row)
    for (uint8_t col = 1; col <= 80; ++col)
      if (Ch(col, row) == 0xBA) {
        const bool spectrum = col <= 28 && row <= 16;
        const bool meter = row == vp::kMeterRow && col >= 59 && col <= 79;
        EXPECT_TRUE(spectrum || meter) << int(col) << "," << int(row);
        lit += spectrum;
      }
  EXPECT_GT(lit, 0);
  // Bars grow from row 16: each lit column is lit without gaps down to it.
  auto height = [](uint8_t col) {
    uint8_t h = 0;
    for (uint8_t row = 16; row >= 1 && Ch(col, row) == 0xBA; --row) ++h;
    return h;
  };
  uint8_t tallestHigh = 1;
  for (uint8_t col = 1; col <= 28; ++col)
    if (height(col) > height(tallestHigh)) tallestHigh = col;
  // A tone at an eighth of full scale (-18 dB) reaches well up its band.
  EXPECT_GE(height(tallestHigh), 8);
  EXPECT_LE(height(tallestHigh), 13);
  EXPECT_EQ(Ch(59, vp::kMeterRow), 0xBA);
  EXPECT_NE(Ch(79, vp::kMeterRow), 0xBA);   // -18 dB does not reach the top of the meter
  // The lower tone's band lies left of the higher one's.
  ASSERT_TRUE(BiosStoreKey(0, '+'));
  Steps(10);
  uint8_t tallestLow = 1;
  for (uint8_t col = 1; col <= 28; ++col)
    if (height(col) > height(tallestLow)) tallestLow = col;
  EXPECT_LT(tallestLow, tallestHigh);
}

TEST_F(PlayerScreen, PauseMarkAndIndicatorsInLightCyan) {
  using namespace vp;
  EXPECT_EQ(Attr(kStat2Col, kStat2Row) & 0x0F, 0x08);   // "PA" not active
  Key(0, 'p');
  EXPECT_TRUE(VpState.paused);
  EXPECT_EQ(Ch(kPauseCol, kPauseRow), 'P');
  EXPECT_EQ(Cells(kStat2Col, kStat2Row, 2), "PA");
  EXPECT_EQ(Attr(kStat2Col, kStat2Row) & 0x0F, 11);
  const uint32_t at = VpState.elapsedMs;
  Steps(50);
  EXPECT_LE(VpState.elapsedMs, at + 250);   // a paused song stands (what was queued is heard)
  Key(0, ' ');
  EXPECT_FALSE(VpState.paused);
  EXPECT_EQ(Ch(kPauseCol, kPauseRow), ' ');
}

TEST_F(PlayerScreen, PrelStandsAtColumns34To37WhileTheNextFileOpens) {
  VpState.preloading = true;
  VpScreenDraw();
  EXPECT_EQ(Cells(34, vp::kInfoRow, 4), "Prel");
  VpState.preloading = false;
  VpScreenDraw();
  EXPECT_NE(Cells(34, vp::kInfoRow, 4), "Prel");
}

TEST_F(PlayerScreen, TheListHasColumnsAndAHighlightBarAtColumn20) {
  using namespace vp;
  for (uint8_t i = 0; i < 3; ++i) {
    const uint8_t row = uint8_t(kListFirstRow + i);
    EXPECT_EQ(Ch(6, row), 0xB3);
    EXPECT_EQ(Ch(63, row), 0xB3);
    EXPECT_EQ(Attr(20, row) > 15, i == 0) << int(i);
  }
  EXPECT_EQ(Cells(7, kListFirstRow, 9), "HIGH.WAV ");
  Key(kScanDown, 0);
  Key(kScanDown, 0);
  EXPECT_LE(Attr(20, kListFirstRow), 15);
  EXPECT_GT(Attr(20, kListFirstRow + 2), 15);
  // Rows below the list and the file row carry no bar.
  EXPECT_LE(Attr(20, kFileRow), 15);
  EXPECT_LE(Attr(20, kListFirstRow + 3), 15);
}

TEST_F(PlayerScreen, KeysActOnTheList) {
  struct Step {
    uint8_t scan;
    char ch;
    uint16_t current, selected;
    bool playing;
    const char* what;
  };
  const Step steps[] = {
      {0, '+', 2, 2, true, "next"},
      {0, 'n', 1, 1, false, "next past a bad last song: the end of the list"},
      {0, 'p', 1, 1, true, "play again from where it stands"},
      {0, '+', 2, 2, true, "next"},
      {0, '-', 1, 1, true, "previous"},
      {0, '-', 1, 1, true, "previous at the first song starts it again"},
      {kScanDown, 0, 1, 2, true, "list down"},
      {0, 'd', 1, 3, true, "list down"},
      {kScanDown, 0, 1, 3, true, "list down stops at the end"},
      {kScanUp, 0, 1, 2, true, "list up"},
      {kScanEnter, '\r', 2, 2, true, "play the highlighted entry"},
      {0, 's', 2, 2, false, "stop"},
      {0, 'b', 1, 1, true, "previous"},
  };
  for (const Step& s : steps) {
    Key(s.scan, s.ch);
    SCOPED_TRACE(s.what);
    EXPECT_EQ(VpState.current, s.current);
    EXPECT_EQ(VpState.selected, s.selected);
    EXPECT_EQ(VpState.playing, s.playing);
  }
  EXPECT_EQ(pc_.ScreenRow(vp::kCodecRow).substr(vp::kCodecCol - 1, 3), "WAV");
  Key(0, 's');
  EXPECT_EQ(pc_.ScreenRow(vp::kCodecRow).substr(vp::kCodecCol - 1, 3), "Unk");
  EXPECT_TRUE(VpState.stopped);
  Key(kScanEsc, 27);
  EXPECT_TRUE(VpState.leave);
}

TEST_F(PlayerScreen, SeekAndVolumeKeys) {
  Steps(40);
  const uint32_t at = VpState.elapsedMs;
  Key(kScanRight, 0);
  EXPECT_NEAR(double(VpState.elapsedMs), at + 5000.0 > 3000 ? 3000.0 : at + 5000.0, 200.0);
  Key(0, ',');
  EXPECT_LT(VpState.elapsedMs, 200u);   // back to the start, not below it
  Key(0, '*');
  EXPECT_EQ(VpState.volume, 100);        // at most 100
  for (int i = 0; i < 3; ++i) Key(0, '/');
  EXPECT_EQ(VpState.volume, 85);
  EXPECT_EQ(pc_.ScreenRow(vp::kVolRow).substr(vp::kVolCol - 1, 3), "85%") << pc_.ScreenRow(vp::kVolRow);
  for (int i = 0; i < 30; ++i) Key(0, '[');
  EXPECT_EQ(VpState.volume, 0);
  Key(0, ']');
  EXPECT_EQ(VpState.volume, 5);
}

TEST_F(PlayerScreen, TheSongsFollowEachOtherAndTheBadOneIsMarked) {
  // 8 seconds of music and a little more: both tones, then the end of the
  // list. Stopped there with its key input ended, the run ends as any other.
  EXPECT_EQ(ExitCodeOf([this] { Steps(8500 / 20 + 300); }), kKeysExhaustedExit);
  EXPECT_EQ(VpList.entries[0].state, kVpEntryPlayed);
  EXPECT_EQ(VpList.entries[1].state, kVpEntryPlayed);
  EXPECT_EQ(VpList.entries[2].state, kVpEntryBad);
  EXPECT_FALSE(VpState.playing);
  EXPECT_TRUE(VpState.stopped);
  EXPECT_NE(pc_.ScreenRow(vp::kListFirstRow + 2).find("cannot play"), std::string::npos);
  EXPECT_NE(pc_.ScreenRow(vp::kMessageRow).find("End of the list"), std::string::npos);
}

}  // namespace
