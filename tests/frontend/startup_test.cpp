// Start-up and shut-down: the fatal stops with their console lines and exit
// codes, the progress lines of verbose mode, the start screen, the closing
// pause, and what shut-down leaves behind.
#include "frontend/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

#include "config/front_end_state.h"
#include "devices/displays/hd44780.h"
#include "display/lcd.h"
#include "frontend/browser.h"
#include "frontend/menu.h"
#include "library/song_list.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "remote/receiver.h"
#include "tests/support/front_end_start.h"
#include "tests/support/sim_pc.h"
#include "ui/widgets.h"

namespace {

// The quit test depends on the order: a plain Enter on the first entry runs command 80.
constexpr char kQuitMenu[] = "[Start Menu]\r\nDisp1=Options\r\nData1=80\r\nDisp2=Quit\r\nData2=Quit\r\n";

// Every different content of the display seen at a timer tick, in order:
// what the display showed while start-up paused.
std::vector<std::string> gScreens;
// Hung on the timer tick interrupt. A screen is compared only with the one stored last, so a
// standing screen is kept once but may appear again after a different one. Each line is closed by
// a bar: a 2x16 display gives "Line one        |Line two        |".
void SnapshotDisplay() {
  std::string s;
  for (uint8_t line = 1; line <= Hd44780Wiring().lines; ++line) s += Hd44780LineText(line) + "|";
  if (gScreens.empty() || gScreens.back() != s) gScreens.push_back(s);
}

// SetUp does not start the simulated PC: Files() writes the configuration and then starts it, and
// a test that leaves a file out starts it itself. Run() goes through the whole program and yields
// exit code and console text, while other tests call VelkStartUp directly to look at the state it
// leaves. Tests that need several independent starts make their own SimPc for each.
class StartupTest : public ::testing::Test {
 protected:
  // The list lives outside the fixture, so screens of an earlier test would otherwise still be in
  // it.
  void SetUp() override { gScreens.clear(); }
  // The jukebox folder: display and menu files, and VELK.CFG when given.
  void Files(const std::string& config, const LcdPanelConfig& panel = FrontEndPanel()) {
    pc.WriteFile("velklcd.cfg", LcdConfigText(panel));
    pc.WriteFile("velkmenu.cfg", kQuitMenu);
    if (!config.empty()) pc.WriteFile("VELK.CFG", config);
    pc.Start();
  }
  // Runs velk as the program does; the exit code and the console lines.
  int Run(const std::vector<std::string>& args, std::string& console) {
    testing::internal::CaptureStdout();
    // ExitCodeOf comes back both when VelkRun returns its code and when the program ends in the
    // middle, for instance for want of keys, so the capture is closed in either case.
    int code = ExitCodeOf([&] { PlatformExit(VelkRun(args)); });
    console = testing::internal::GetCapturedStdout();
    return code;
  }

  SimPc pc;
};

// Splits at line feeds. A closing line feed adds no empty entry, so "a\nb\n" gives "a" and "b",
// while "a\n\nb" keeps the empty line between them. A last line without a line feed is kept, and
// empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string::npos) j = text.size();
    lines.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return lines;
}

TEST_F(StartupTest, WithoutVelkCfgItEndsWithOneAndNothingOnTheDisplay) {
  Files("");
  std::string console;
  EXPECT_EQ(Run({}, console), 1);
  EXPECT_EQ(console, "VeLK 1.49b2 Start\nError opening VELK.CFG\n");
  // The cut lengths, 17 and 22, are those of the messages, so the rest of each screen row does not
  // matter.
  EXPECT_EQ(pc.ScreenRow(6).substr(0, 17), "VeLK 1.49b2 Start");
  EXPECT_EQ(pc.ScreenRow(7).substr(0, 22), "Error opening VELK.CFG");
  for (uint8_t line = 1; line <= 4; ++line) EXPECT_EQ(pc.DisplayLine(line), std::string(20, ' '));
  // A fatal stop at this point must not write the saved state.
  EXPECT_FALSE(pc.FileExists("velk.ini"));
}

TEST_F(StartupTest, ANamedFileThatCannotBeOpenedIsNamedInTheMessage) {
  Files(FrontEndConfig());
  std::string console;
  // VELK.CFG is present, so this also shows that a named file that is missing is not replaced by
  // the default one.
  EXPECT_EQ(Run({"JUKE.CFG"}, console), 1);
  EXPECT_EQ(console, "VeLK 1.49b2 Start\nError opening config file:JUKE.CFG\n");
  // Verbose mode names the file too.
  EXPECT_EQ(Run({"JUKE.CFG", "x"}, console), 1);
  EXPECT_EQ(console, "VeLK 1.49b2 Start\nOpen config file..\nError opening config file:JUKE.CFG\n");
}

TEST_F(StartupTest, WithoutVelklcdCfgItEndsWithOne) {
  // Files() is not used because it would write the velklcd.cfg that has to be missing.
  pc.WriteFile("VELK.CFG", FrontEndConfig());
  pc.Start();
  std::string console;
  EXPECT_EQ(Run({}, console), 1);
  EXPECT_NE(console.find("Error opening LCD config file: velklcd.cfg!"), std::string::npos) << console;
}

TEST_F(StartupTest, PlaylistDirMustEndInABackslash) {
  struct Case {
    // Only the last character counts: a backslash followed by a slash stops the start, and a lone
    // backslash is enough to go on.
    std::string dir;
    bool stops;
  } cases[] = {{"", true}, {"C:\\LISTS", true}, {"C:\\LISTS\\/", true}, {"C:\\LISTS\\", false}, {"\\", false}};
  for (const Case& c : cases) {
    SimPc one;
    one.WriteFile("velklcd.cfg", LcdConfigText(FrontEndPanel()));
    one.WriteFile("VELK.CFG", "[Player Settings]\r\nPlaylistDir=" + c.dir + "\r\n[Startup]\r\nStartLine1=Hello\r\n");
    one.Start();
    // The state record is global and outlives each SimPc, so every case begins with a fresh one.
    FrontEndState = FrontEndStateRecord();
    testing::internal::CaptureStdout();
    int code = 0;
    const bool ok = VelkStartUp({}, code);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, !c.stops) << c.dir;
    // The exit code stays 0 even for the stops, so only the return value tells the two outcomes
    // apart; a missing configuration file ends with 1 instead.
    EXPECT_EQ(code, 0) << c.dir;
    // Compared with the expected outcome, so the message must also be absent where the start goes
    // on.
    EXPECT_EQ(console.find("PlayListDirectory must end in '\\' !") != std::string::npos, c.stops) << c.dir;
    // The display has been set up but shows nothing of the start screen.
    if (c.stops) {
      EXPECT_EQ(one.DisplayLine(1), std::string(20, ' ')) << c.dir;
    }
  }
}

TEST_F(StartupTest, VerboseModeWritesEveryProgressLineAndWaitsForEnter) {
  Files(FrontEndConfig());
  std::string console;
  // No key: the start stops waiting for Enter before the menu.
  EXPECT_EQ(Run({"VELK.CFG", "v"}, console), kKeysExhaustedExit);
  const std::vector<std::string> expected = {
      "VeLK 1.49b2 Start", "Open config file..", "Define Genres..", "Load Settings...", "Setup LCD...",
      "do logo", "Define custom LCD chars", "Clear LCD", "Draw Init", "Init Phone Pad", "Clear Playlist",
      "Init XMS", "loading songs", "done songs", "before main", "hit enter to start"};
  // The mirrored "Init." has no line feed and may stand glued to the front of a progress line:
  // "Init.Init XMS" is cut back to "Init XMS". The full stop in the pattern keeps "Init Phone Pad"
  // and "Init XMS" themselves whole.
  std::vector<std::string> lines = Lines(console);
  // The display mirror writes on the console screen from "Draw Init" on.
  for (std::string& l : lines)
    if (l.size() > 5 && l.compare(0, 5, "Init.") == 0) l = l.substr(5);
  EXPECT_EQ(lines, expected) << console;
}

TEST_F(StartupTest, QuietModeWritesOnlyTheStartLine) {
  Files(FrontEndConfig());
  std::string console;
  // Quiet mode has no Enter prompt at the start, yet the run still ends for want of keys, at a
  // later wait.
  EXPECT_EQ(Run({"VELK.CFG"}, console), kKeysExhaustedExit);
  EXPECT_EQ(Lines(console).front(), "VeLK 1.49b2 Start");
  for (const char* progress : {"Open config file..", "Load Settings...", "do logo", "hit enter to start"})
    EXPECT_EQ(console.find(progress), std::string::npos) << progress;
}

TEST_F(StartupTest, TheLogoLineIsWrittenAlsoInQuietMode) {
  Files(FrontEndConfig("[Frontend Settings]\r\nDisplayLogo=1\r\n"));
  std::string console;
  // The exit code is left unchecked, as only the message matters here.
  Run({}, console);
  EXPECT_NE(console.find("Drawing logo on LCD..\n"), std::string::npos) << console;
}

TEST_F(StartupTest, TheStartLinesFollowTheDisplaysLines) {
  struct Case {
    int lines;
    std::string screen;
  } cases[] = {
      {2, "Line one        |Line two        |"},
      {4, "Line one            |Line two            |Line three          |Line four           |"},
  };
  for (const Case& c : cases) {
    SimPc one;
    // Screens of the previous case must not count for this one.
    gScreens.clear();
    one.WriteFile("velklcd.cfg", LcdConfigText(FrontEndPanel(c.lines, c.lines == 2 ? 16 : 20)));
    // The start delay keeps the start screen up long enough for timer ticks to catch it.
    one.WriteFile("VELK.CFG", FrontEndConfig("", "StartDelay=1000\r\n"));
    one.Start();
    FrontEndState = FrontEndStateRecord();
    SetIntVec(0x1C, SnapshotDisplay);
    int code = 0;
    ASSERT_TRUE(VelkStartUp({}, code));
    // Unhooked before this case's SimPc goes away at the end of the loop body.
    SetIntVec(0x1C, nullptr);
    // The start screen stood through the start delay; then "Init.".
    std::set<std::string> seen(gScreens.begin(), gScreens.end());
    EXPECT_TRUE(seen.count(c.screen)) << c.lines << " lines";
  }
}

TEST_F(StartupTest, AKeyScriptSkipsTheClosingPause) {
  // Gives the microseconds VelkStartUp takes on a fresh PC. The two starts differ only in the key
  // script, so the time they have in common cancels out.
  auto startTime = [](const std::string& script) {
    SimPc one;
    one.WriteFile("velklcd.cfg", LcdConfigText(FrontEndPanel()));
    one.WriteFile("VELK.CFG", FrontEndConfig("", "StartupCommand=" + script + "\r\n"));
    one.Start();
    FrontEndState = FrontEndStateRecord();
    const uint64_t before = ClockNowUs();
    int code = 0;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function returning void and
    // this one returns the time.
    EXPECT_TRUE(VelkStartUp({}, code));
    return ClockNowUs() - before;
  };
  // Made signed before subtracting, so a script that lengthened the start would give a negative
  // number instead of a huge wrapped one.
  const int64_t saved = int64_t(startTime("")) - int64_t(startTime("1,"));
  // The pause is 2500e3 microseconds, or 2.5 seconds, with one millisecond allowed either way.
  EXPECT_NEAR(double(saved), 2500e3, 1e3);
}

TEST_F(StartupTest, TheStartStateAndTheSavedStateOverIt) {
  Files(FrontEndConfig("[Genres]\r\nGenre1name=Rock\r\nGenre1data=17\r\n"));
  // The second line is the database name, which is taken over below although no such database
  // exists.
  pc.WriteFile("velk.ini", "1.49b2\r\nMy Songs\r\n0\r\n1\r\n0\r\n1\r\n");
  // Both flags begin as true, so finding them false afterwards proves that start-up resets them.
  FrontEndState.QuitRequested = true;
  FrontEndState.Verbose = true;
  // The saved database is not there: its message box is confirmed.
  pc.Keys("\n");
  int code = 0;
  ASSERT_TRUE(VelkStartUp({}, code));
  EXPECT_FALSE(FrontEndState.Verbose);
  EXPECT_FALSE(FrontEndState.QuitRequested);
  EXPECT_EQ(FrontEndState.DatabaseName, "My Songs");
  EXPECT_FALSE(FrontEndState.HelpBoxes);
  EXPECT_TRUE(FrontEndState.UseGenres);
  EXPECT_TRUE(FrontEndState.LoopPlay);
  EXPECT_TRUE(FrontEndState.ScrollMode);
  EXPECT_TRUE(ScreenEcho);
}

TEST_F(StartupTest, QuitLeadsToTheShutDownWhichWritesTheSavedState) {
  Files(FrontEndConfig());
  pc.Keys("\n" "-\n");  // command 80 (help boxes off), then Quit and yes
  std::string console;
  EXPECT_EQ(Run({}, console), 0);
  const std::vector<std::string> lines = Lines(console);
  // Guards the index of the last line but one below.
  ASSERT_GE(lines.size(), 2u);
  // Searched for within the line, so text standing before it on the same line does no harm.
  EXPECT_NE(lines[lines.size() - 2].find("Exiting..."), std::string::npos) << console;
  EXPECT_EQ(lines.back(), "VELK Exited.");
  // No velk.ini existed before the run, so "No Name" is the name held when none was loaded. The
  // comparison covers the whole file, including its CR LF line ends.
  EXPECT_EQ(pc.ReadFile("velk.ini"), "1.49b2\r\nNo Name\r\n0\r\n0\r\n0\r\n");
  for (uint8_t line = 1; line <= 4; ++line) EXPECT_EQ(pc.DisplayLine(line), std::string(20, ' '));
}

// Start-up hands the repeat delay to the receiver, with or without a
// receiver, and sets the hooks the widgets and the library reach up through.
TEST_F(StartupTest, StartUpHandsOnTheRepeatDelayAndSetsTheHooks) {
  for (const char* flags : {"UseIR=0\r\n", "UseIR=1\r\n"}) {
    // The second pass overwrites VELK.CFG on the same PC and starts it again.
    Files(FrontEndConfig(std::string("[IR Settings]\r\n") + flags + "Delay=7\r\n"));
    // Delay and hooks are emptied in each pass, or the second would succeed on values left by the
    // first.
    IrRepeatDelay = 0;
    UiHooks = UiHooksRecord();
    LibraryHooks = LibraryHooksRecord();
    int code = 0;
    ASSERT_TRUE(VelkStartUp({}, code)) << flags;
    EXPECT_EQ(IrRepeatDelay, 7) << flags;
    // The hooks are compared by address and not called.
    EXPECT_EQ(UiHooks.ExpandDirectives, &MenuExpandDirectives);
    EXPECT_EQ(LibraryHooks.BrowseSongs, &SongListBrowse);
  }
}

}  // namespace
