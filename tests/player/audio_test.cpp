// The player's real audio: a sine tone in each format, played to a wav file,
// gives the right length, sample rate and frequency; files that cannot be
// played are skipped and marked.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_settings.h"
#include "player/vp_decode.h"
#include "player/vp_output.h"
#include "player/vp_player.h"
#include "tests/player/player_support.h"
#include "tests/support/sim_pc.h"

namespace {

class ToneTest : public ::testing::TestWithParam<ToneFormat> {};

TEST_P(ToneTest, PlaysWithTheRightLengthRateAndFrequency) {
  const ToneFormat& f = GetParam();
  SimPc pc;
  pc.Start();
  std::string why;
  if (!MakeTone(f, pc.HostPath(f.name), 1000, 1.5, why)) GTEST_SKIP() << why;
  const std::string path = std::string("C:\\") + f.name;
  ASSERT_EQ(RunPlayer(pc, {"/X", path.c_str()}), 0) << pc.ScreenRow(vp::kMessageRow);
  const WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, f.rate);
  // Lossy coders pad a frame or two at the ends.
  EXPECT_NEAR(w.Seconds(), 1.5, 0.08);
  EXPECT_NEAR(MeasuredFrequency(w), 1000.0, 15.0);
  EXPECT_GT(PeakOf(w), 2000);   // the tone (an eighth of full scale), not silence
  EXPECT_EQ(VpList.entries[0].state, kVpEntryPlayed);
}

INSTANTIATE_TEST_SUITE_P(Formats, ToneTest, ::testing::ValuesIn(ToneFormats()),
                         [](const auto& info) { return std::string(info.param.codec); });

TEST(PlayerAudio, ShowsTheCodecOfEachFormat) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& flac = ToneFormats()[3];
  if (!MakeTone(flac, pc.HostPath(flac.name), 440, 1.0, why)) GTEST_SKIP() << why;
  MachineSettings().audio = "null";
  const char* args[] = {"velkplay", "C:\\TONE.FLA"};
  VpParseArgs(2, args);
  ASSERT_EQ(VpListBuild("C:\\TONE.FLA", why), true);
  ASSERT_TRUE(VpPlayEntry(1));
  VpScreenDraw();
  EXPECT_EQ(pc.ScreenRow(vp::kCodecRow).substr(vp::kCodecCol - 1, 8), "FLAC    ");
  EXPECT_EQ(VpState.sampleRate, 22050u);
}

TEST(PlayerAudio, VolumeScalesTheSamples) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& wav = ToneFormats()[4];
  if (!MakeTone(wav, pc.HostPath(wav.name), 1000, 0.5, why)) GTEST_SKIP() << why;
  ASSERT_EQ(RunPlayer(pc, {"/X", "C:\\TONE.WAV"}), 0);
  const int full = PeakOf(ReadWav(pc.HostPath("out.wav")));
  ASSERT_EQ(RunPlayer(pc, {"/X", "/V:50", "C:\\TONE.WAV"}), 0);
  const int half = PeakOf(ReadWav(pc.HostPath("out.wav")));
  EXPECT_NEAR(double(half) / full, 0.5, 0.02);
}

TEST(PlayerAudio, CutAndNonAudioFilesAreSkippedAndMarked) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& flac = ToneFormats()[3];
  if (!MakeTone(flac, pc.HostPath(flac.name), 1000, 1.0, why)) GTEST_SKIP() << why;
  // A cut file: the first 200 bytes of the song (its header and no audio).
  pc.WriteFile("CUT.FLA", pc.ReadFile("TONE.FLA").substr(0, 200));
  pc.WriteFile("TEXT.MP3", "This is no audio file, just some words.\r\n");
  pc.WriteFile("LIST.M3U", "C:\\CUT.FLA\r\nC:\\TEXT.MP3\r\nC:\\GONE.MP3\r\nC:\\TONE.FLA\r\n");
  ASSERT_EQ(RunPlayer(pc, {"/X", "C:\\LIST.M3U"}), 0);
  EXPECT_EQ(VpList.entries[0].state, kVpEntryBad);
  EXPECT_EQ(VpList.entries[1].state, kVpEntryBad);
  EXPECT_EQ(VpList.entries[2].state, kVpEntryBad);
  EXPECT_EQ(VpList.entries[3].state, kVpEntryPlayed);
  const WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_NEAR(w.Seconds(), 1.0, 0.02);   // only the good song was heard
  for (uint8_t row = vp::kListFirstRow; row < vp::kListFirstRow + 3; ++row)
    EXPECT_NE(pc.ScreenRow(row).find("cannot play"), std::string::npos) << pc.ScreenRow(row);
}

TEST(PlayerAudio, AListWithNothingPlayableEndsWithAMessage) {
  SimPc pc;
  pc.Start();
  pc.WriteFile("A.MP3", "not audio");
  pc.WriteFile("B.OGG", "");
  pc.WriteFile("LIST.M3U", "C:\\A.MP3\r\nC:\\B.OGG\r\n");
  EXPECT_EQ(RunPlayer(pc, {"C:\\LIST.M3U"}), 1);
  EXPECT_NE(pc.ScreenRow(vp::kMessageRow).find("No playable file in the list"), std::string::npos);
  EXPECT_NE(pc.ScreenRow(vp::kCodecRow).find("Unk"), std::string::npos);
}

TEST(PlayerAudio, RepeatOnePlaysTheSongAgainUntilStopped) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& wav = ToneFormats()[4];
  if (!MakeTone(wav, pc.HostPath(wav.name), 1000, 0.5, why)) GTEST_SKIP() << why;
  MachineSettings().audio = "wav:" + pc.HostPath("out.wav");
  const char* args[] = {"velkplay", "/1", "C:\\TONE.WAV"};
  VpParseArgs(3, args);
  // Esc after the song has gone round three times: the keys come once the
  // buffer is empty, and the player asks for keys on each step.
  std::string keys(3 * 1000 / 20, 'x');
  keys += '\x1B';
  pc.Keys(keys);
  EXPECT_EQ(VpRun(), 0);
  const WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_GT(w.Seconds(), 1.4);   // more than two rounds of a half-second song
}

}  // namespace

namespace {

TEST(PlayerAudio, ALaterSongOfAnotherRateIsResampledToTheFirstOnesRate) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& wav = ToneFormats()[4];    // 32000 Hz
  const ToneFormat& flac = ToneFormats()[3];   // 22050 Hz
  if (!MakeTone(wav, pc.HostPath(wav.name), 1000, 1.0, why) || !MakeTone(flac, pc.HostPath(flac.name), 1000, 1.0, why))
    GTEST_SKIP() << why;
  pc.WriteFile("L.M3U", "C:\\TONE.WAV\r\nC:\\TONE.FLA\r\n");
  ASSERT_EQ(RunPlayer(pc, {"/X", "C:\\L.M3U"}), 0);
  const WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.rate, 32000u);
  EXPECT_NEAR(w.Seconds(), 2.0, 0.02);
  EXPECT_NEAR(MeasuredFrequency(w), 1000.0, 10.0);   // the second song neither faster nor slower
}

// A 16-bit stereo PCM wav file of `frames` frames of a square wave of
// rate / 32 Hz whose header claims `rate`.
std::string SquareWav(uint32_t rate, uint32_t frames) {
  auto le = [](uint32_t v, int bytes) {
    std::string b;
    for (int i = 0; i < bytes; ++i) b.push_back(char(v >> (8 * i)));
    return b;
  };
  std::string data;
  for (uint32_t i = 0; i < frames; ++i) data += le(uint16_t(i % 32 < 16 ? 8000 : -8000), 2) + le(0, 2);
  return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(rate, 4) +
         le(rate * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(uint32_t(data.size()), 4) + data;
}

TEST(PlayerAudio, AFileClaimingARateNoSoundHasIsMarkedAndTheOthersPlay) {
  SimPc pc;
  pc.Start();
  // A damaged header's rate would have the resampler build filters for
  // many seconds (a gigahertz) or a song of a few bytes last for minutes.
  pc.WriteFile("GOOD.WAV", SquareWav(32000, 16000));
  pc.WriteFile("HUGE.WAV", SquareWav(1180388950, 4000));
  pc.WriteFile("SLOW.WAV", SquareWav(1, 200));
  pc.WriteFile("LOW.WAV", SquareWav(3999, 2000));
  pc.WriteFile("HIGH.WAV", SquareWav(768000, 192000));
  pc.WriteFile("L.M3U", "C:\\GOOD.WAV\r\nC:\\HUGE.WAV\r\nC:\\SLOW.WAV\r\nC:\\LOW.WAV\r\nC:\\HIGH.WAV\r\n");
  ASSERT_EQ(RunPlayer(pc, {"/X", "C:\\L.M3U"}), 0);
  const uint8_t expected[] = {kVpEntryPlayed, kVpEntryBad, kVpEntryBad, kVpEntryBad, kVpEntryPlayed};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(VpList.entries[i].state, expected[i]) << VpList.entries[i].path;
  const WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.rate, 32000u);
  EXPECT_NEAR(w.Seconds(), 0.75, 0.02);   // the good song and the 768 kHz one, resampled
  // The reason names the rate.
  VpTrackInfo info;
  std::string error;
  EXPECT_FALSE(VpDecodeOpen("C:\\HUGE.WAV", 0, info, error));
  EXPECT_EQ(error, "sample rate out of range: 1180388950 Hz");
  VpDecodeClose();
}

TEST(PlayerAudio, WithoutASoundDeviceItNamesItOnceAndPlaysByTheClock) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& wav = ToneFormats()[4];
  if (!MakeTone(wav, pc.HostPath(wav.name), 1000, 1.0, why)) GTEST_SKIP() << why;
  MachineSettings().audio = "alsa:velk_no_such_device";
  const char* args[] = {"velkplay", "/X", "C:\\TONE.WAV"};
  VpParseArgs(3, args);
  const uint32_t before = BiosTicks();
  EXPECT_EQ(VpRun(), 0);
  // The device named, with ALSA's own reason after it.
  EXPECT_NE(pc.ScreenRow(vp::kMessageRow).find("Cannot open ALSA device velk_no_such_device: "), std::string::npos)
      << pc.ScreenRow(vp::kMessageRow);
  // The reason is alsa-lib's own for a pcm no configuration defines (the
  // screen row cuts it at its edge).
  EXPECT_EQ(VpOutput.fallbackWhy, "Cannot open ALSA device velk_no_such_device: No such file or directory");
  EXPECT_NEAR(double(BiosTicks() - before), 18.2, 2.0);   // one second of the clock
}

}  // namespace

namespace {

TEST(PlayerAudio, StartPausedPlaysNothingUntilAKeyAndRepeatListGoesRound) {
  SimPc pc;
  pc.Start();
  std::string why;
  const ToneFormat& wav = ToneFormats()[4];
  if (!MakeTone(wav, pc.HostPath(wav.name), 1000, 0.5, why)) GTEST_SKIP() << why;
  // Paused with no keys to come: nothing is heard and the run ends as any
  // program waiting for keys that never come.
  EXPECT_EQ(RunPlayer(pc, {"/P", "C:\\TONE.WAV"}), kKeysExhaustedExit);
  EXPECT_EQ(pc.ScreenRow(vp::kPauseRow)[vp::kPauseCol - 1], 'P');
  WavContent w = ReadWav(pc.HostPath("out.wav"));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.samples.size(), 0u);
  // Paused, then played on with "p": the list goes round until Esc, 2 s later.
  pc.Keys("p" + std::string(100, 'x') + "\x1B");
  EXPECT_EQ(RunPlayer(pc, {"/P", "/R", "C:\\TONE.WAV"}), 0);
  w = ReadWav(pc.HostPath("out.wav"));
  EXPECT_NEAR(w.Seconds(), 2.0, 0.3);
}

}  // namespace
