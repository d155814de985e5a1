// The resident program reads our player's screen: velkplay draws its screen
// on the simulated PC, velktsr's own screen readers read it through the
// velktsr.cfg shipped with the player, and every field comes out right.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bios/keyboard.h"
#include "player/vp_output.h"
#include "player/vp_player.h"
#include "tests/player/player_support.h"
#include "tests/support/sim_pc.h"
#include "tsr/tsr.h"

namespace {

// Built from the stored length, so padding blanks stay in the string and the expectations below
// must spell them out.
std::string Text(const TsrText& t) { return std::string(t.ch, t.len); }

// Cuts this source file's own path at the last "/tests/", so a checkout that itself lies under a
// folder named tests still resolves: /a/tests/velk/tests/programs/x.cpp gives
// /a/tests/velk/player/velktsr.cfg.
std::string ShippedCfg() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/")) + "/player/velktsr.cfg";
}

class TsrReadsVelkplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolThere("ffmpeg")) GTEST_SKIP() << "tool not installed: ffmpeg (tools/install-deps.sh installs it)";
    pc_.Start();
    std::ifstream cfg(ShippedCfg(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(cfg)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << ShippedCfg();
    // The shipped text has to be on the simulated PC, and the old reader state reset, before
    // TsrLoadConfig runs.
    pc_.WriteFile("velktsr.cfg", text);
    TsrResetState();
    ASSERT_TRUE(TsrLoadConfig());

    VpReset();
    VpParseArgs(0, nullptr);
    const std::string out = pc_.HostPath("MUSIC/ROCK/SONG.FLA");
    std::filesystem::create_directories(pc_.HostPath("MUSIC/ROCK"));
    const std::string cmd = std::string(kFfmpeg) +
                            "-metadata artist=Stone-Circle -metadata title='Rolling Road' -metadata album=Granite "
                            "-metadata date=1999 -metadata genre=Rock -metadata comment=Live -c:a flac -f flac " + out;
    ASSERT_EQ(std::system(Replace(Replace(Replace(cmd, "{freq}", "1000"), "{rate}", "44100"), "{dur}", "30").c_str()), 0);
    // Not real audio: this file only fills the first place in the list, so that the song is entry
    // 2 of 2.
    pc_.WriteFile("MUSIC/OTHER.MP3", "x");
    pc_.WriteFile("LIST.M3U", "C:\\MUSIC\\OTHER.MP3\r\nC:\\MUSIC\\ROCK\\SONG.FLA\r\n");
    std::string why;
    ASSERT_TRUE(VpOutputParse("null", why)) << why;
    ASSERT_TRUE(VpListBuild("C:\\LIST.M3U", why)) << why;
    ASSERT_TRUE(VpPlayEntry(2));
    // 3 * 1000 / 20 + 1 = 151 steps of 20 ms make 3020 ms, just past the third second, so the time
    // field reads 00:03.
    for (int i = 0; i < 3 * 1000 / 20 + 1; ++i) VpStep(20);   // three seconds in
  }
  SimPc pc_;
};

TEST_F(TsrReadsVelkplay, EveryFieldComesOutRight) {
  EXPECT_TRUE(PlayerDetect());
  EXPECT_TRUE(PlayerStillPlaying());
  EXPECT_FALSE(PlayerPausedMark());
  EXPECT_FALSE(PlayerPreloading());
  EXPECT_EQ(Text(PlayerFileName()), "SONG.FLA");
  EXPECT_EQ(Text(PlayerFolderName()), "ROCK");
  EXPECT_EQ(Text(PlayerTime()), "00:03/00:30");
  EXPECT_EQ(Text(PlayerVolume()), "100%");
  EXPECT_EQ(Text(PlayerPosition()), "2/2");
  EXPECT_EQ(Text(PlayerCodec()), "FLAC    ");
  EXPECT_EQ(Text(PlayerSampleRate()), "44100 Hz St");
  // Matches the uncompressed rate, 44100 x 16 bits x 2 channels = 1411200 bit/s, not that of the
  // packed file.
  EXPECT_EQ(Text(PlayerBitrate()), "1411k");
  // Must come before the tag checks: they read variables, not functions that look at the screen
  // themselves.
  PlayerInfoParse();
  EXPECT_EQ(Text(PlayerArtist), "Stone-Circle");
  EXPECT_EQ(Text(PlayerTitle), "Rolling Road");
  EXPECT_EQ(Text(PlayerAlbum), "Granite");
  EXPECT_EQ(Text(PlayerYear), "1999");
  EXPECT_EQ(Text(PlayerGenre), "Rock");
  EXPECT_EQ(Text(PlayerComment), "Live");
  EXPECT_EQ(Text(PlayerListEntry()), "SONG.FLA ");
}

TEST_F(TsrReadsVelkplay, PauseStopAndPreloadMarks) {
  VpHandleKey('p');
  // The readers see only what is on the screen, so a draw follows each change before anything is
  // checked.
  VpScreenDraw();
  EXPECT_TRUE(PlayerPausedMark());
  // An extended key: scan code in the high byte, zero in the character byte. It moves the list
  // mark from entry 2 to entry 1.
  VpHandleKey(kScanUp << 8);
  VpScreenDraw();
  EXPECT_EQ(Text(PlayerListEntry()), "OTHER.MP3 ");
  VpHandleKey('s');
  VpScreenDraw();
  EXPECT_TRUE(PlayerDetect());
  EXPECT_FALSE(PlayerStillPlaying());   // "Unk" in the codec field
  // Set by hand, so this covers the drawn mark and its reader, not a real preload.
  VpState.preloading = true;
  VpScreenDraw();
  EXPECT_TRUE(PlayerPreloading());
}

}  // namespace
