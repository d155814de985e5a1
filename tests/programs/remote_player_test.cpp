// The remote while the player runs: velk, driven by the presses of an
// emulated receiver on a shared machine, starts our player on a song, and
// the next presses, decoded by velk's receiver while it waits for the
// player, reach the player through the shared keyboard buffer.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Options\r\nData1=[Options]\r\n"
    "Disp2=Play\r\nData2=PLAY $MP3PROG C:\\SONG.WAV\r\n"
    "Disp3=Quit\r\nData3=Quit\r\n"
    "[Options]\r\nDisp1=Back\r\nData1=[Start Menu]\r\n";

constexpr char kConfig[] =
    "[Startup]\r\nStartLine1=Hello\r\n"
    "[Player Settings]\r\nPlayer=velkplay\r\nPlaylistDir=C:\\LISTS\\\r\n"
    "[IR Settings]\r\nUseIR=1\r\nComport=1\r\nOBRI=OBRI.MAP\r\nMPXPlay=MPX.MAP\r\n";

// A silent 16-bit mono wav file of `seconds` at 8000 Hz.
std::string SilentWav(uint32_t seconds) {
  const uint32_t data = seconds * 8000 * 2;
  std::string w;
  auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w += char(v >> (8 * i)); };
  auto u16 = [&w](uint16_t v) { w += char(v); w += char(v >> 8); };
  w += "RIFF"; u32(36 + data); w += "WAVEfmt "; u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
  w += "data"; u32(data);
  w.append(data, '\0');
  return w;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RemotePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch() + "/dump");
    WriteJukebox(dir, kMenu, kConfig);
    // Down and Enter in the menus; Esc and "+" (next) in the player.
    dir.WriteFile("OBRI.MAP", "3,50=258\r\n28,13=772\r\n");
    dir.WriteFile("MPX.MAP", "1,27=1029\r\n13,43=1286\r\n");
    dir.WriteFile("SONG.WAV", SilentWav(600));
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }

  HostRun Run(const std::string& presses) {
    const std::string pressPath = Scratch() + "/presses";
    {
      std::ofstream p(pressPath, std::ios::binary);
      p << presses;
    }
    const std::vector<std::string> env = {
        "VELK_CLOCK=virtual", "VELK_DUMP=" + Scratch() + "/dump", "VELK_KEYS=" + Scratch() + "/nokeys",
        "VELK_MACHINE=" + Scratch() + "/MACHINE.VLK", "VELK_COM1=irman", "VELK_REMOTE=" + pressPath,
        "VELK_AUDIO=wav:" + Heard(), "PATH=" + BuildDir() + "/frontend"};
    std::ofstream(Scratch() + "/nokeys").close();
    return RunHostProgram(VelkBinary(), {}, dir.Path(), Scratch(), env);
  }
  std::string Screen() const { return ReadWholeFile(Scratch() + "/dump/screen.txt"); }
  // What the player played, as a wav file (8000 Hz stereo, 16 bits).
  std::string Heard() const { return Scratch() + "/heard.wav"; }
  double SecondsHeard() const { return double(std::filesystem::file_size(Heard()) - 44) / 32000; }

  TempDir dir;
};

TEST_F(RemotePlayerTest, APressMappedToEscEndsThePlayerThatTheRemoteStarted) {
  // Down to Play and Enter start the ten-minute song; the third press, after
  // the last key of the (empty) key script, is decoded by velk's receiver
  // while the player runs and ends it with Esc.
  HostRun r = Run("0 000000000102\n0 000000000304\n0 000000000405\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Searching for IR device on comport 1\n")) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "velkplay C:\\SONG.WAV\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "IR device shut off.\n")) << r.out << r.err;
  EXPECT_LT(SecondsHeard(), 5.0);
  // The machine's clock (in the status row of velk's screen) moved with the
  // player: a few seconds.
  EXPECT_TRUE(Contains(Screen(), "12:00:0")) << Screen();
}

TEST_F(RemotePlayerTest, WithoutThePressTheSongPlaysToItsEndOnTheMachinesClock) {
  HostRun r = Run("0 000000000102\n0 000000000304\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NEAR(SecondsHeard(), 600.0, 0.01);
  // velk followed the player's time while it waited: ten minutes on.
  EXPECT_TRUE(Contains(Screen(), "12:10:")) << Screen();
  // Nobody follows the machine's time any more: no bell is left beside it.
  for (const auto& e : std::filesystem::directory_iterator(Scratch()))
    EXPECT_EQ(e.path().filename().string().find("MACHINE.VLK.clock"), std::string::npos) << e.path();
}

}  // namespace
