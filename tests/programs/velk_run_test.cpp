// The runner tools/velk-run, started the way the README's headless example
// starts it: from a folder that is not a jukebox, with the keys on its
// standard input, velk not on PATH and a dump folder that does not exist yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

class VelkRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    ASSERT_TRUE(std::filesystem::exists(Runner())) << Runner();
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Runner() const { return SourceDir() + "/tools/velk-run"; }

  // Runs the runner in `dir` with the keys on its standard input; the demo
  // jukebox goes to `dir`/jukebox, not into the build folder.
  HostRun Run(const std::string& keys, std::vector<std::string> env = {}) {
    const std::string keysPath = Scratch() + "/keys";
    std::ofstream(keysPath, std::ios::binary) << keys;
    env.push_back("BUILD=" + BuildDir());
    env.push_back("JUKEBOX=" + dir.HostPath("jukebox"));
    env.push_back("VELK_CLOCK=virtual");
    env.push_back("VELK_DUMP=out");
    return RunHostProgram("/bin/sh", {Runner()}, dir.Path(), Scratch(), env, keysPath);
  }

  TempDir dir;
};

TEST_F(VelkRunTest, TheHeadlessExampleShowsTheDemoSongs) {
  // Enter chooses "Find a song", three downs and Enter "Browse all songs";
  // then the keys have ended.
  HostRun r = Run("\n222\n");
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  // The demo's remote receiver is looked for (none hangs on COM1 here).
  EXPECT_EQ(r.out, "VeLK 1.49b2 Start\nSearching for IR device on comport 1\n");
  EXPECT_EQ(r.err, "");
  const std::string display = dir.ReadFile("out/display.txt");
  EXPECT_EQ(display.substr(0, 21), "  1|Rolling Road    \n") << display;
  EXPECT_NE(dir.ReadFile("out/screen.txt"), "");
  // The demo jukebox was set up where it was asked for.
  EXPECT_TRUE(dir.Exists("jukebox/VELK.CFG"));
  EXPECT_TRUE(dir.Exists("jukebox/MUSIC/ROCK/STONE01.MP3"));
}

TEST_F(VelkRunTest, QuittingEndsWithZeroAndTheJukeboxKeepsItsState) {
  HostRun r = Run("-\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "VeLK 1.49b2 Start\nSearching for IR device on comport 1\nExiting...\nIR device shut off.\nVELK Exited.\n");
  EXPECT_TRUE(dir.Exists("jukebox/velk.ini"));
  // A second run finds the same jukebox again.
  r = Run("\n222\n");
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_EQ(dir.ReadFile("out/display.txt").substr(0, 21), "  1|Rolling Road    \n");
}

TEST_F(VelkRunTest, TheUsersOwnDrivesAreKept) {
  dir.WriteFile("mine/VELK.CFG", "[Startup]\r\nStartLine1=Mine\r\n");
  HostRun r = Run("", {"VELK_DRIVES=C=" + dir.HostPath("mine")});
  // No velklcd.cfg in that jukebox: velk says so; no demo was set up.
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Error opening LCD config file: velklcd.cfg!"), std::string::npos) << r.out;
  EXPECT_FALSE(dir.Exists("jukebox"));
}

// make demo on each display kind: the same start menu on every emulated
// device, the kind's section written into LCD= of the demo's velklcd.cfg, and
// the demo's resident copy stopped when velk ends.
TEST_F(VelkRunTest, TheDemoShowsTheSameMenusOnEveryDisplayKind) {
  const struct {
    const char* kind;
    const char* section;
  } kinds[] = {{"parallel", "Parallel LCD"}, {"serial", "Serial LCD"}, {"serpar", "Serial-Parallel LCD"},
               {"vfd", "VFD"}, {"gameboy", "Gameboy"}};
  const std::string keysPath = Scratch() + "/keys";
  std::ofstream(keysPath, std::ios::binary) << "";
  std::string first;
  for (const auto& k : kinds) {
    const std::string out = std::string("out-") + k.kind;
    const HostRun r = RunHostProgram(
        "/bin/sh", {SourceDir() + "/tools/demo.sh", BuildDir()}, dir.Path(), Scratch(),
        {"VELK_DEMO_FOLDER=" + dir.HostPath("jukebox"), std::string("VELK_DEMO_DISPLAY=") + k.kind,
         "VELK_CLOCK=virtual", "VELK_DUMP=" + out, "VELK_MACHINE=", "VELK_COM1=none"},
        keysPath);
    EXPECT_EQ(r.exitCode, 3) << k.kind << r.out << r.err;
    EXPECT_EQ(r.err, "") << k.kind;
    const std::string display = dir.ReadFile("jukebox/" + out + "/display.txt");
    EXPECT_NE(display.find(">Find a song<"), std::string::npos) << k.kind << "\n" << display;
    if (first.empty()) first = display;
    EXPECT_EQ(display, first) << k.kind;
    EXPECT_NE(dir.ReadFile("jukebox/velklcd.cfg").find(std::string("\nLCD=") + k.section + "\n"), std::string::npos)
        << k.kind;
  }
  // No resident copy of the demo is left: none has the demo's folder as its own.
  std::error_code ec;
  const std::filesystem::path jukebox = std::filesystem::canonical(dir.HostPath("jukebox"), ec);
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::error_code ec2;
    if (std::filesystem::read_symlink(e.path() / "cwd", ec2) == jukebox)
      ADD_FAILURE() << "a program is left in the demo folder: " << e.path();
  }
  // A kind the demo does not know is one line and nothing run.
  const HostRun bad = RunHostProgram("/bin/sh", {SourceDir() + "/tools/demo.sh", BuildDir()}, dir.Path(), Scratch(),
                                     {"VELK_DEMO_FOLDER=" + dir.HostPath("jukebox"), "VELK_DEMO_DISPLAY=oled"},
                                     keysPath);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "VELK_DEMO_DISPLAY must be parallel, serial, serpar, vfd or gameboy, not 'oled'\n");
}

}  // namespace
