// The built velk program, run headless in a jukebox folder of its own with the
// virtual clock: what a user sees (the display and PC screen dumps, the
// console lines on stdout), the files it writes and its exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/display_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

// A jukebox: Start Menu with a submenu, a shell entry, a play entry and Quit.
// REC (the stand-in program) is the player, run by its DOS path: a host may
// have a program of its own named rec on PATH (sox has one); one play option.
constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Options\r\nData1=[Options]\r\n"
    "Disp2=Run\r\nData2=SHELL C:\\REC one $HELPBOXES;$(touch PWNED) \"q w\" &x\r\n"
    "Disp3=Play\r\nData3=PLAY $MP3PROG $PLAYOPTIONS last\r\n"
    "Disp4=Quit\r\nData4=Quit\r\n"
    "[Options]\r\n"
    "Disp1=Help $HELPBOXES\r\nData1=80\r\n"
    "Disp2=Back\r\nData2=[Start Menu]\r\n";

constexpr char kConfig[] =
    "; the jukebox of the program tests\r\n"
    "[Startup]\r\nStartLine1=Hello\r\nStartLine2=Jukebox\r\nStartLine3=three\r\nStartLine4=four\r\n"
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n"
    "[Play Options]\r\nOption1name=Fast\r\nOption1data=-fast\r\n";

class VelkProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }

  // Runs velk with the keys on its standard input (or in a VELK_KEYS file).
  HostRun Velk(const std::vector<std::string>& args, const std::string& keys, bool keyFile = false) {
    return RunVelkHeadless(dir.Path(), Scratch(), args, keys, keyFile);
  }
  std::string Display() const { return ReadWholeFile(Scratch() + "/dump/display.txt"); }
  std::string Screen() const { return ReadWholeFile(Scratch() + "/dump/screen.txt"); }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(Scratch() + "/record"); }

  TempDir dir;
};

std::string BlankLines(int lines, int length) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += std::string(size_t(length), ' ') + "\n";
  return s;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelkProgramTest, WithoutVelkCfgItSaysSoAndEndsWithOne) {
  dir.Remove("VELK.CFG");
  HostRun r = Velk({}, "");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "VeLK 1.49b2 Start\nError opening VELK.CFG\n");
  EXPECT_EQ(Display(), BlankLines(4, 20));
  EXPECT_FALSE(dir.Exists("velk.ini"));
}

TEST_F(VelkProgramTest, ANamedFileThatIsMissingIsNamed) {
  HostRun r = Velk({"NONE.CFG"}, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "VeLK 1.49b2 Start\nError opening config file:NONE.CFG\n");
}

TEST_F(VelkProgramTest, WithoutVelklcdCfgItEndsWithOne) {
  dir.Remove("velklcd.cfg");
  HostRun r = Velk({}, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "Error opening LCD config file: velklcd.cfg!\n")) << r.out;
}

TEST_F(VelkProgramTest, ADisplaySizeBeyondFourLinesOrEightyColumnsEndsWithOne) {
  // lcdlines=255 once hung velk in its first menu at full speed.
  struct Case {
    std::string size;
    std::string refusal;
  } cases[] = {
      {"lcdlines=255\r\nlcdlength=20", "lcdlines must be 0 to 4!"},
      {"lcdlines=-1\r\nlcdlength=20", "lcdlines must be 0 to 4!"},
      {"lcdlines=65535\r\nlcdlength=20", "lcdlines must be 0 to 4!"},
      {"lcdlines=4\r\nlcdlength=255", "lcdlength must be 0 to 80!"},
  };
  for (const Case& c : cases) {
    dir.WriteFile("velklcd.cfg", "[LCD Settings]\r\n" + c.size + "\r\nLCD=Panel\r\n[Panel]\r\nLCDType=1\r\n");
    HostRun r = Velk({}, "\n\n\n");
    EXPECT_EQ(r.exitCode, 1) << c.size << r.out;
    EXPECT_TRUE(Contains(r.out, "Error in LCD config file velklcd.cfg: " + c.refusal + "\n")) << c.size << r.out;
  }
}

TEST_F(VelkProgramTest, APlaylistDirWithoutItsBackslashStopsWithZero) {
  dir.WriteFile("VELK.CFG", "[Player Settings]\r\nPlaylistDir=C:\\LISTS\r\n");
  HostRun r = Velk({}, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "VeLK 1.49b2 Start\nPlayListDirectory must end in '\\' !\n");
  EXPECT_EQ(Display(), BlankLines(4, 20));
}

TEST_F(VelkProgramTest, VerboseModeWritesItsProgressAndWaitsForEnter) {
  HostRun r = Velk({"VELK.CFG", "verbose"}, "");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(Contains(r.out, "VeLK 1.49b2 Start\nOpen config file..\nDefine Genres..\nLoad Settings...\n"
                              "Setup LCD...\ndo logo\nDefine custom LCD chars\nClear LCD\nDraw Init\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "Init Phone Pad\nClear Playlist\nInit XMS\nloading songs\ndone songs\n"
                              "before main\nhit enter to start\n"))
      << r.out;

  // Enter to start, one Enter for each of the four entries the menu shows
  // (their directives are expanded), then Quit and yes.
  r = Velk({"VELK.CFG", "verbose"}, "\n\n\n\n\n-\n");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "VELK Exited.\n")) << r.out;
}

TEST_F(VelkProgramTest, QuitAnsweredYesShutsDownAndWritesVelkIni) {
  // Options, help boxes off, back, then the exit key (Quit) and yes.
  HostRun r = Velk({}, "\n\n--\n", true);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Exiting...\n")) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 13), "VELK Exited.\n");
  EXPECT_EQ(dir.ReadFile("velk.ini"), "1.49b2\r\nNo Name\r\n0\r\n0\r\n0\r\n0\r\n");
  // The display is cleared and switched off.
  EXPECT_EQ(Display(), BlankLines(4, 20));
  EXPECT_TRUE(Runs().empty());
}

TEST_F(VelkProgramTest, ShellAndPlayRunTheProgramThroughTheInterpreterWithTheDirectivesExpanded) {
  // The play option tagged in the saved state.
  dir.WriteFile("velk.ini", "1.49b2\r\nNo Name\r\n1\r\n0\r\n1\r\n0\r\n");
  // Run (the shell entry), then Play, which ends the walk and velk with it.
  HostRun r = Velk({}, "2\n22\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u) << r.out << r.err;
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"one", "Yes;$(touch", "PWNED)", "\"q", "w\"", "&x"}));
  EXPECT_EQ(runs[1].args, (std::vector<std::string>{"-fast", "last"}));
  EXPECT_EQ(runs[0].cwd, dir.Path());
  EXPECT_EQ(runs[0].drives, "C=" + dir.Path());
  EXPECT_EQ(runs[0].keys, "-");
  EXPECT_FALSE(dir.Exists("PWNED"));
  // The console lines before the player: empty, FileInfo (empty), the play
  // options and the command line.
  EXPECT_TRUE(Contains(r.out, "\n\n\n -fast\nC:\\REC  -fast last\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "VELK Exited.\n")) << r.out;
}

TEST_F(VelkProgramTest, AProgramThatCannotBeFoundLeavesTheMenuGoingOn) {
  dir.Remove("REC");
  // A PATH of its own, an empty folder: whatever the host has installed
  // (sox has a "rec"), the command interpreter finds no such program.
  const std::string emptyBin = Scratch() + "/empty-bin";
  std::filesystem::create_directories(emptyBin);
  // Run (no program there), then Quit and yes.
  HostRun r = RunVelkHeadless(dir.Path(), Scratch(), {}, "2\n-\n", false, {"PATH=" + emptyBin});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Bad command or file name\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "VELK Exited.\n")) << r.out;
}

TEST_F(VelkProgramTest, AMissingMenuSectionIsReportedAndEndsTheFrontEnd) {
  dir.WriteFile("velkmenu.cfg", "[Start Menu]\r\nDisp1=Music\r\nData1=[Nowhere]\r\n");
  HostRun r = Velk({}, "");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Error in Menu config file!\nSee Nowhere section!\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "VELK Exited.\n")) << r.out;
  EXPECT_TRUE(dir.Exists("velk.ini"));
}

TEST_F(VelkProgramTest, AMissingMenuFileEndsWithZero) {
  dir.Remove("velkmenu.cfg");
  HostRun r = Velk({}, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Contains(r.out, "Cannot open VELK Menu config!\n")) << r.out;
}

TEST_F(VelkProgramTest, KeysRunningOutEndTheRunWithThree) {
  HostRun r = Velk({}, "");
  EXPECT_EQ(r.exitCode, 3);
  // The start menu is on the display, the first entry chosen.
  EXPECT_TRUE(Contains(Display(), "Options")) << Display();
  EXPECT_TRUE(Contains(Display(), "Run")) << Display();
}

TEST_F(VelkProgramTest, ATwoLineDisplayShowsTwoEntries) {
  LcdPanelConfig panel;
  panel.lines = 2;
  panel.length = 16;
  dir.WriteFile("velklcd.cfg", LcdConfigText(panel));
  HostRun r = Velk({}, "22");  // down to Play
  EXPECT_EQ(r.exitCode, 3);
  const std::string display = Display();
  ASSERT_EQ(display.size(), 2u * 17u) << display;
  EXPECT_TRUE(Contains(display.substr(0, 16), "Play")) << display;
  EXPECT_TRUE(Contains(display.substr(17, 16), "Quit")) << display;
}

TEST_F(VelkProgramTest, ARunIsTheSameEveryTime) {
  HostRun first = Velk({}, "2\n2\n");
  const std::string display = Display();
  const std::string screen = Screen();
  dir.Remove("velk.ini");
  HostRun second = Velk({}, "2\n2\n");
  EXPECT_EQ(first.exitCode, 3);
  EXPECT_EQ(second.exitCode, 3);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(Display(), display);
  EXPECT_EQ(Screen(), screen);
  EXPECT_EQ(Runs().size(), 4u);
}

}  // namespace
