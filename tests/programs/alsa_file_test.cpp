// The built velkplay through the real ALSA code path, without a sound card:
// alsa-lib's own file plugin over its null pcm, defined in a private
// .asoundrc of the run's HOME, catches every frame the player hands to ALSA.
// The raw samples are measured as the wav output's are (length at the rate
// the player asked for, frequency by zero crossings); an unknown device is
// named on the message row with alsa-lib's own reason.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/player/player_support.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

std::string VelkplayBinary() { return BuildDir() + "/frontend/velkplay"; }

// A raw capture of 16-bit little-endian stereo frames at `rate`, in the
// record the tone measures take.
WavContent RawStereo(const std::string& bytes, uint32_t rate) {
  WavContent w;
  w.ok = bytes.size() % 4 == 0;
  w.channels = 2;
  w.rate = rate;
  w.samples.resize(bytes.size() / 2);
  for (size_t i = 0; i < w.samples.size(); ++i)
    w.samples[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  return w;
}

// Whether alsa-lib here has its null pcm (the file plugin is always built in).
bool NullPcmThere(std::string& why) {
  snd_pcm_t* pcm = nullptr;
  const int rc = snd_pcm_open(&pcm, "null", SND_PCM_STREAM_PLAYBACK, 0);
  if (rc < 0) {
    why = std::string("alsa-lib has no null pcm: ") + snd_strerror(rc);
    return false;
  }
  snd_pcm_close(pcm);
  return true;
}

class AlsaFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!NullPcmThere(why)) GTEST_SKIP() << why;
    // Our own HOME and config home: no user's own ALSA settings are read.
    dir_.WriteFile("home/.asoundrc", "pcm.velktest {\n  type file\n  slave.pcm null\n  file \"" +
                                         dir_.HostPath("scratch/out.raw") + "\"\n  format raw\n}\n");
    dir_.MakeDir("home/.config");
    dir_.MakeDir("scratch/dump");
    dir_.MakeDir("c");
  }

  HostRun Play(const std::string& audio, const std::vector<std::string>& args) {
    std::vector<std::string> env = {"VELK_CLOCK=virtual", "VELK_DUMP=" + dir_.HostPath("scratch/dump"),
                                    "VELK_AUDIO=" + audio, "VELK_KEYS=/dev/null",
                                    "VELK_DRIVES=C=" + dir_.HostPath("c"), "HOME=" + dir_.HostPath("home"),
                                    "XDG_CONFIG_HOME=" + dir_.HostPath("home/.config")};
    // A config path of the caller's would keep alsa-lib from the standard
    // one, which reads the .asoundrc.
    const std::string top = std::string(snd_config_topdir()) + "/alsa.conf";
    if (std::filesystem::exists(top)) env.push_back("ALSA_CONFIG_PATH=" + top);
    return RunHostProgram(VelkplayBinary(), args, dir_.HostPath("c"), dir_.HostPath("scratch"), env);
  }
  std::string Screen() const { return dir_.ReadFile("scratch/dump/screen.txt"); }

  TempDir dir_;
};

TEST_F(AlsaFileTest, ATonePlaysThroughAlsaAtItsRateAndALaterSongIsResampledToIt) {
  std::string why;
  const ToneFormat& wav = ToneFormats()[4];    // 32000 Hz
  const ToneFormat& flac = ToneFormats()[3];   // 22050 Hz
  if (!MakeTone(wav, dir_.HostPath("c/TONE.WAV"), 1000, 1.5, why) ||
      !MakeTone(flac, dir_.HostPath("c/TONE.FLA"), 500, 1.0, why))
    GTEST_SKIP() << why;
  dir_.WriteFile("c/L.M3U", "C:\\TONE.WAV\r\nC:\\TONE.FLA\r\n");
  const HostRun r = Play("alsa:velktest", {"/X", "C:\\L.M3U"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The device opened: no fallback to the clock, no complaint of ALSA's.
  EXPECT_EQ(Screen().find("Cannot open ALSA device"), std::string::npos) << Screen();
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(dir_.Exists("scratch/out.raw"));
  const std::string raw = dir_.ReadFile("scratch/out.raw");
  const WavContent all = RawStereo(raw, 32000);
  ASSERT_TRUE(all.ok) << raw.size() << " bytes: not whole frames";
  // 1.5 s at 32000 Hz, then 1 s of the 22050 Hz song resampled to 32000 Hz.
  EXPECT_NEAR(all.Seconds(), 2.5, 0.02);
  const size_t firstFrames = 48000;
  ASSERT_GT(all.samples.size(), firstFrames * 2);
  WavContent first = all, second = all;
  first.samples.assign(all.samples.begin(), all.samples.begin() + firstFrames * 2);
  second.samples.assign(all.samples.begin() + firstFrames * 2, all.samples.end());
  EXPECT_NEAR(MeasuredFrequency(first), 1000.0, 10.0);
  EXPECT_NEAR(MeasuredFrequency(second), 500.0, 10.0);   // neither faster nor slower
  EXPECT_GT(PeakOf(first), 2000);   // the tone (an eighth of full scale), not silence
  EXPECT_GT(PeakOf(second), 2000);
  // Both channels carry the tone.
  int right = 0;
  for (size_t i = 1; i < first.samples.size(); i += 2) right = std::max(right, std::abs(int(first.samples[i])));
  EXPECT_GT(right, 2000);
}

TEST_F(AlsaFileTest, AnUnknownDeviceIsNamedWithAlsasReasonAndTheSongPlaysByTheClock) {
  std::string why;
  const ToneFormat& wav = ToneFormats()[4];
  if (!MakeTone(wav, dir_.HostPath("c/TONE.WAV"), 1000, 1.0, why)) GTEST_SKIP() << why;
  const HostRun r = Play("alsa:velk_missing", {"/X", "C:\\TONE.WAV"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // alsa-lib's words for a pcm no configuration defines ("No such file or
  // directory", cut at the screen's edge); its own complaint on stderr is
  // kept off the player's screen.
  EXPECT_NE(Screen().find("Cannot open ALSA device velk_missing: No such file"), std::string::npos) << Screen();
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir_.Exists("scratch/out.raw"));
}

}  // namespace
