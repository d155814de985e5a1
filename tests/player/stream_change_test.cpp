// Streams that change under the player: joined MP3 files and chained Ogg
// streams whose channels or rate change in the middle play whole, at the
// output's rate and at the right speed; a FLAC file followed by gigabytes of
// zeros ends after its audio and the list goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/machine/machine_settings.h"
#include "player/vp_player.h"
#include "tests/player/player_support.h"
#include "tests/support/sim_pc.h"

namespace {

// Makes one second of a tone as `out` (host path).
bool MakePiece(const std::string& out, const char* codec, uint32_t rate, int channels, int freq) {
  const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=" + std::to_string(freq) +
                          ":sample_rate=" + std::to_string(rate) + ":duration=1 -ac " + std::to_string(channels) +
                          " " + codec + " " + out;
  return std::system(cmd.c_str()) == 0;
}

struct Change {
  const char* label;
  const char* name;    // 8.3 name of the joined file
  const char* codec;   // ffmpeg's options for each piece
  uint32_t rate1;
  int channels1;
  uint32_t rate2;
  int channels2;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.label; }

class StreamChange : public ::testing::TestWithParam<Change> {};

// Each piece one second of its own tone (1000 Hz, then 600 Hz), the pieces
// joined byte for byte: the whole plays, two seconds at the first piece's
// rate, each half at its own pitch (a piece at the wrong rate would be
// heard faster or slower and the length would be off), the mono half on
// both channels.
TEST_P(StreamChange, PlaysWholeAtTheOutputsRateAndTheRightSpeed) {
  const Change& c = GetParam();
  if (!ToolThere("ffmpeg")) GTEST_SKIP() << "tool not installed: ffmpeg (tools/install-deps.sh installs it)";
  SimPc pc;
  pc.Start();
  ASSERT_TRUE(MakePiece(pc.HostPath("first.piece"), c.codec, c.rate1, c.channels1, 1000));
  ASSERT_TRUE(MakePiece(pc.HostPath("second.piece"), c.codec, c.rate2, c.channels2, 600));
  pc.WriteFile(c.name, pc.ReadFile("first.piece") + pc.ReadFile("second.piece"));
  const std::string path = std::string("C:\\") + c.name;
  ASSERT_EQ(RunPlayer(pc, {"/X", path.c_str()}), 0) << pc.ScreenRow(vp::kMessageRow);
  EXPECT_EQ(VpList.entries[0].state, kVpEntryPlayed) << pc.ScreenRow(vp::kMessageRow);
  const WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, c.rate1);
  // Lossy coders pad each piece by a frame or two.
  EXPECT_NEAR(w.Seconds(), 2.0, 0.12);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_NEAR(FrequencyBetween(w, 0.2, 0.8, ch), 1000.0, 15.0) << "channel " << ch;
    EXPECT_NEAR(FrequencyBetween(w, 1.25, 1.85, ch), 600.0, 15.0) << "channel " << ch;
  }
}

constexpr const char* kMp3 = "-c:a libmp3lame -b:a 128k -f mp3";
constexpr const char* kOgg = "-c:a libvorbis -f ogg";

INSTANTIATE_TEST_SUITE_P(
    Joined, StreamChange,
    ::testing::Values(Change{"Mp3StereoThenMono", "JOINED.MP3", kMp3, 44100, 2, 44100, 1},
                      Change{"Mp3RateHalved", "RATE.MP3", kMp3, 44100, 2, 22050, 2},
                      Change{"Mp3MonoLowThenStereoHigh", "UP.MP3", kMp3, 22050, 1, 48000, 2},
                      Change{"OggStereoThenMono", "CHAIN.OGG", kOgg, 44100, 2, 44100, 1},
                      Change{"OggRateHalvedAndMono", "CHAINR.OGG", kOgg, 44100, 2, 22050, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// A FLAC song with 3 GB of zeros after it (a sparse file): its second of
// audio is heard whole, the zeros are not read to their end (FFmpeg's parser
// would abort on them), a message says why the song ended there, and the
// next song plays.
TEST(StreamChangeZeros, AFlacSongFollowedByGigabytesOfZerosEndsAndTheListGoesOn) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& flac = ToneFormats()[3];   // 22050 Hz
  const ToneFormat& wav = ToneFormats()[4];    // 32000 Hz
  if (!MakeTone(flac, pc.HostPath("ZEROS.FLA"), 1000, 1.0, why) || !MakeTone(wav, pc.HostPath(wav.name), 1000, 1.0, why))
    GTEST_SKIP() << why;
  std::error_code ec;
  std::filesystem::resize_file(pc.HostPath("ZEROS.FLA"), uintmax_t(3) << 30, ec);
  ASSERT_FALSE(ec) << ec.message();
  pc.WriteFile("L.M3U", "C:\\ZEROS.FLA\r\nC:\\TONE.WAV\r\n");
  ASSERT_EQ(RunPlayer(pc, {"/X", "C:\\L.M3U"}), 0) << pc.ScreenRow(vp::kMessageRow);
  EXPECT_EQ(VpList.entries[0].state, kVpEntryPlayed);
  EXPECT_EQ(VpList.entries[1].state, kVpEntryPlayed);
  EXPECT_NE(pc.ScreenRow(vp::kMessageRow).find("Rest of ZEROS.FLA skipped: no audio in 16 MB"), std::string::npos)
      << pc.ScreenRow(vp::kMessageRow);
  const WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.rate, 22050u);
  EXPECT_NEAR(w.Seconds(), 2.0, 0.02);   // both songs whole, nothing of the zeros
  EXPECT_NEAR(FrequencyBetween(w, 0.2, 0.8, 0), 1000.0, 10.0);
  EXPECT_NEAR(FrequencyBetween(w, 1.2, 1.8, 0), 1000.0, 10.0);
  std::filesystem::remove(pc.HostPath("ZEROS.FLA"), ec);
}

}  // namespace
