// The built velkplay, run headless as velk would start it: a folder of its
// own as drive C, the virtual clock, a wav output and the dumps; checks what
// a user would see and hear.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/player/player_support.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

std::string VelkplayBinary() { return BuildDir() + "/frontend/velkplay"; }

struct PlayRun {
  HostRun run;
  std::string screen;   // screen.txt of the dump
  WavContent wav;
};

PlayRun RunVelkplay(const TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
                    bool keyFile = true) {
  std::filesystem::create_directories(dir.HostPath("scratch/dump"));
  dir.WriteFile("scratch/keys", keys);
  std::vector<std::string> env = {"VELK_CLOCK=virtual", "VELK_DUMP=" + dir.HostPath("scratch/dump"),
                                  "VELK_AUDIO=wav:" + dir.HostPath("scratch/out.wav"),
                                  "VELK_DRIVES=C=" + dir.HostPath("c")};
  if (keyFile) env.push_back("VELK_KEYS=" + dir.HostPath("scratch/keys"));
  PlayRun r;
  r.run = RunHostProgram(VelkplayBinary(), args, dir.HostPath("c"), dir.HostPath("scratch"), env,
                         keyFile ? "" : dir.HostPath("scratch/keys"));
  r.screen = dir.ReadFile("scratch/dump/screen.txt");
  r.wav = ReadWav(dir.HostPath("scratch/out.wav"));
  return r;
}

class VelkplayProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const ToneFormat& mp3 = ToneFormats()[0];
    if (!MakeTone(mp3, dir_.HostPath("c/MUSIC/ONE.MP3"), 1000, 2, why)) GTEST_SKIP() << why;
    if (!MakeTone(mp3, dir_.HostPath("c/MUSIC/TWO.MP3"), 500, 2, why)) GTEST_SKIP() << why;
    dir_.WriteFile("c/LISTS/VELK.M3U", "C:\\MUSIC\\ONE.MP3\r\nC:\\MUSIC\\TWO.MP3\r\n");
  }
  TempDir dir_;
};

TEST_F(VelkplayProgram, PlaysTheListAndLeavesAtItsEndWithX) {
  // No keys at all: the end of the key input does not stop the music.
  const PlayRun r = RunVelkplay(dir_, {"/X", "C:\\LISTS\\VELK.M3U"}, "");
  EXPECT_EQ(r.run.exitCode, 0) << r.run.err;
  ASSERT_TRUE(r.wav.ok);
  EXPECT_EQ(r.wav.rate, 44100u);
  EXPECT_NEAR(r.wav.Seconds(), 4.0, 0.1);
  EXPECT_NE(r.screen.find("Mpx"), std::string::npos);
  EXPECT_NE(r.screen.find("C:\\MUSIC\\TWO.MP3"), std::string::npos);
  EXPECT_NE(r.screen.find("Unk"), std::string::npos);   // nothing plays any more
  EXPECT_NE(r.screen.find("2/2"), std::string::npos);
}

TEST_F(VelkplayProgram, WithoutXItStaysAtTheEndUntilItsInputHasEnded) {
  const PlayRun r = RunVelkplay(dir_, {"C:\\LISTS\\VELK.M3U"}, "");
  EXPECT_EQ(r.run.exitCode, 3);   // like every program asking for keys that never come
  EXPECT_NEAR(r.wav.Seconds(), 4.0, 0.1);
  EXPECT_NE(r.screen.find("End of the list"), std::string::npos);
}

TEST_F(VelkplayProgram, KeysFromItsStandardInput) {
  // "+" skips to the second song, Esc leaves after a while of it.
  std::string keys = "+" + std::string(50, 'x') + "\x1B";
  const PlayRun r = RunVelkplay(dir_, {"/V:50", "C:\\LISTS\\VELK.M3U"}, keys, false);
  EXPECT_EQ(r.run.exitCode, 0) << r.run.err;
  ASSERT_TRUE(r.wav.ok);
  EXPECT_LT(r.wav.Seconds(), 2.0);
  EXPECT_NE(r.screen.find("C:\\MUSIC\\TWO.MP3"), std::string::npos);
  EXPECT_NE(r.screen.find("50%"), std::string::npos);
}

TEST_F(VelkplayProgram, ADrivePatternAndAnUnknownOption) {
  const PlayRun r = RunVelkplay(dir_, {"/Q", "/X", "C:\\*.*\\*.*"}, "");
  EXPECT_EQ(r.run.exitCode, 0) << r.run.err;
  EXPECT_NEAR(r.wav.Seconds(), 4.0, 0.1);
  EXPECT_NE(r.screen.find("Unknown option ignored: /Q"), std::string::npos);
}

TEST_F(VelkplayProgram, AMissingListSaysSo) {
  const PlayRun r = RunVelkplay(dir_, {"/X", "C:\\LISTS\\GONE.M3U"}, "");
  EXPECT_EQ(r.run.exitCode, 1);
  EXPECT_NE(r.screen.find("Playlist not found: C:\\LISTS\\GONE.M3U"), std::string::npos);
  EXPECT_FALSE(r.wav.ok);
}

TEST_F(VelkplayProgram, AMalformedAudioSettingStopsThePlayerWithOneLine) {
  std::filesystem::create_directories(dir_.HostPath("scratch"));
  const HostRun run = RunHostProgram(VelkplayBinary(), {"/X", "C:\\MUSIC\\ONE.MP3"}, dir_.HostPath("c"),
                                     dir_.HostPath("scratch"),
                                     {"VELK_CLOCK=virtual", "VELK_AUDIO=loud", "VELK_KEYS=/dev/null",
                                      "VELK_DRIVES=C=" + dir_.HostPath("c")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Machine settings: VELK_AUDIO must be alsa, alsa:DEVICE, wav:FILE or null, not 'loud'\n");
}

}  // namespace
