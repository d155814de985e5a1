// The built velkcheck as a user runs it: the demo jukebox (set up by
// tools/demo_setup.sh) is clean, velktsr.cfg positions that miss our
// player's marks are named with what velktsr reads instead, and the exit
// codes tell clean (0), findings (1) and a folder that cannot be read (2).
// On a terminal only the findings are shown: the player it runs stays off,
// and it leaves nothing in the user's runtime folder.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Every test gets its own demo jukebox, built by the setup script in a new TempDir. Edit changes
// single configuration lines in it, the built program runs on it as a separate process, and the
// exit code and the output are compared. Expected line numbers are read back from the edited file
// by LineOf, so the demo can gain or lose lines without a change here. Most runs go through Check,
// which catches standard output and error apart; one test uses a pseudo-terminal, where both
// arrive in one stream.
std::string Repo() {
  const std::string here = __FILE__;
  // Cuts at the last "/tests/", so a checkout that itself lies below a folder named tests still
  // gives its own root: /tests/velk/tests/tools/x.cpp gives /tests/velk. This needs __FILE__ to
  // hold a folder before "/tests/"; without a match rfind gives npos and the whole path comes
  // back.
  return here.substr(0, here.rfind("/tests/"));
}

std::string CheckBinary() { return BuildDir() + "/frontend/velkcheck"; }

class VelkcheckProgram : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so edits made by one test do not reach the
  // next.
  void SetUp() override {
    // The single quotes keep blanks in either path from splitting the shell's arguments. The
    // script's own output is dropped, so a failure shows just the command, ready to be run by
    // hand.
    const std::string setup = "sh '" + Repo() + "/tools/demo_setup.sh' '" + dir.Path() + "/demo' >/dev/null 2>&1";
    // A fatal failure here makes googletest skip the test body, which would otherwise run on a
    // half-built demo.
    ASSERT_EQ(std::system(setup.c_str()), 0) << setup;
  }
  // Starts the program one folder above the demo, so a test has to name the demo in `args`.
  HostRun Check(const std::vector<std::string>& args) {
    return RunHostProgram(CheckBinary(), args, dir.Path(), dir.Path(), {});
  }
  // Replaces the line that begins with `from` in a demo file.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = dir.ReadFile("demo/" + file);
    // The newline in front ties the match to the start of a line, so a longer key that ends in the
    // same letters is passed over. The file's first line has no newline before it and cannot be
    // edited this way.
    const size_t at = text.find("\n" + from);
    // Leaves Edit alone, not the calling test, which goes on with the file unchanged and the
    // failure recorded.
    ASSERT_NE(at, std::string::npos) << from;
    // Replaces up to the first CR or LF and so keeps the line's own ending. In "\r\nMpxCol=30\r\n"
    // `at` is the first LF, the match ends at the second CR, and the 9 characters of "MpxCol=30"
    // go. On a last line without an ending the count is huge, and replace stops at the end of the
    // text.
    text.replace(at + 1, text.find_first_of("\r\n", at + 1) - at - 1, to);
    dir.WriteFile("demo/" + file, text);
  }
  // The line number of `key` in a demo file, as text.
  std::string LineOf(const std::string& file, const std::string& key) {
    const std::string text = dir.ReadFile("demo/" + file);
    const size_t at = text.find("\n" + key + "=");
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(at, std::string::npos) << key;
    // Counts the newlines up to and including the one before the key: a key on the third line has
    // two, which gives 3.
    return std::to_string(1 + std::count(text.begin(), text.begin() + long(at) + 1, '\n'));
  }
  TempDir dir;
};

TEST_F(VelkcheckProgram, TheDemoJukeboxIsClean) {
  const HostRun run = Check({dir.Path() + "/demo"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  // The player's screen was drawn, so the positions were checked too.
  EXPECT_EQ(run.err, "");
}

TEST_F(VelkcheckProgram, TheCurrentFolderIsTheDefault) {
  // The third argument is the folder the program starts in; here it is the demo itself, and no
  // argument names it.
  const HostRun run = RunHostProgram(CheckBinary(), {}, dir.Path() + "/demo", dir.Path(), {});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

// Most of these edits move a mark by one, so the text read shows the shift: "Mpx" stands at column
// 30, and reading from 31 gives "px". A start one column early, as for Stat1Col, takes in a blank
// and loses the last letter.
TEST_F(VelkcheckProgram, PositionsThatMissThePlayersMarksAreNamed) {
  Edit("velktsr.cfg", "MpxCol=", "MpxCol=31");
  Edit("velktsr.cfg", "PauseCol=", "PauseCol=73");
  Edit("velktsr.cfg", "PLLen=", "PLLen=3");
  Edit("velktsr.cfg", "Stat1Col=", "Stat1Col=35");
  Edit("velktsr.cfg", "InfoStartCol=", "InfoStartCol=29");
  Edit("velktsr.cfg", "FileLine=", "FileLine=16");
  Edit("velktsr.cfg", "MeterLine=", "MeterLine=7");
  // Called after the last edit; Edit swaps text within a line, so the numbers are those the
  // program sees.
  auto lineOf = [&](const std::string& key) { return LineOf("velktsr.cfg", key); };
  const HostRun run = Check({dir.Path() + "/demo"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string expected =
      "velktsr.cfg:" + lineOf("MpxCol") +
      ": MpxLine/MpxCol miss velkplay's \"Mpx\" mark (it stands at row 1, column 30): velktsr reads \"px\"; velktsr "
      "never sees the player and shows nothing of it\n"
      "velktsr.cfg:" + lineOf("PLLen") + ": PLLen 3 is shorter than velkplay's widest list position (9 cells, "
      "2000/2000); longer positions are cut\n"
      "velktsr.cfg:" + lineOf("PauseCol") +
      ": PauseLine/PauseCol miss velkplay's pause mark: the cell holds \"\" while paused, not \"P\"; velktsr never "
      "sees the player paused\n"
      "velktsr.cfg:" + lineOf("Stat1Col") + ": Stat1Line/Stat1Col miss velkplay's first status row (RP R1 SH EX) "
      "(it stands at row 4, column 36): velktsr reads \" RPR1SHE\" as its letters; the status token ST1 shows the "
      "wrong indicators or none\n"
      "velktsr.cfg:" + lineOf("MeterLine") + ": MeterLine 7 misses velkplay's level meter (row 6); the meter token "
      "shows other cells\n"
      "velktsr.cfg:" + lineOf("InfoStartCol") + ": InfoLine/InfoStartCol miss velkplay's song information rows (it "
      "stands at row 8, column 30): velktsr reads \"?SONG.WAV\" as the title; the song information tokens show that\n"
      "velktsr.cfg:" + lineOf("FileLine") + ": FileLine 16 misses velkplay's file row (it stands at row 17, column "
      "1): velktsr reads \"                            ?+/- next/pr\"; the file name, the folder and the list view "
      "read other rows\n";
  // Compares the whole output, so the order of the findings counts too, and one missed mark must
  // not hide the others.
  EXPECT_EQ(run.out, expected);
}

TEST_F(VelkcheckProgram, BrokenLinesAreNamedWithTheirFileAndLine) {
  Edit("VELK.CFG", "StartDelay=", "StartDelay=1500ms");
  Edit("VELK.CFG", "PlaylistDir=", "PlaylistDir=C:\\LISTS");
  const HostRun run = Check({dir.Path() + "/demo"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  auto lineOf = [&](const std::string& key) { return LineOf("VELK.CFG", key); };
  EXPECT_EQ(run.out, "VELK.CFG:" + lineOf("StartDelay") +
                         ": StartDelay=1500ms has text after the number; it reads as 0\n"
                         "VELK.CFG:" + lineOf("PlaylistDir") +
                         ": PlaylistDir=C:\\LISTS does not end in a backslash; velk stops at start-up "
                         "(\"PlayListDirectory must end in '\\' !\")\n");
}

// The player velkcheck runs for the screen check leaves nothing in the
// user's runtime folder: no machine file, no press box beside one.
TEST_F(VelkcheckProgram, TheCheckLeavesNothingInTheRuntimeFolder) {
  dir.MakeDir("run");
  // Sets the mode to exactly 0700, which the XDG rules ask of a runtime folder.
  std::filesystem::permissions(dir.Path() + "/run", std::filesystem::perms::owner_all);
  const HostRun run =
      RunHostProgram(CheckBinary(), {dir.Path() + "/demo"}, dir.Path(), dir.Path(), {"XDG_RUNTIME_DIR=" + dir.Path() + "/run"});
  // Had the player not run, an empty folder would prove nothing.
  EXPECT_EQ(run.err, "") << "the player's screen was not drawn";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/run")) left.push_back(entry.path().string());
  // The message is built only when the check fails, and then `left` has a first element for
  // front().
  EXPECT_TRUE(left.empty()) << left.front();
}

// Play options that velkplay, the demo's player, does not know are named
// with the switches it knows.
TEST_F(VelkcheckProgram, PlayOptionsVelkplayDoesNotKnowAreNamed) {
  Edit("VELK.CFG", "Option1data=", "Option1data=-shuffle");
  const HostRun run = Check({dir.Path() + "/demo"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "VELK.CFG:" + LineOf("VELK.CFG", "Option1data") +
                         ": Option1data=-shuffle: \"-shuffle\" is no switch of velkplay (its switches: /Z shuffle, /R "
                         "repeat the list, /1 repeat one song, /X leave at the end, /P start paused, /V:n volume 0 to "
                         "100); velkplay takes it for the song or list to play, and the list velk gives after it is "
                         "ignored\n");
}

TEST_F(VelkcheckProgram, OnATerminalOnlyTheFindingsAreShown) {
  Edit("VELK.CFG", "StartDelay=", "StartDelay=1500ms");
  // Both strings are built before the fork, so the child has little to do before it becomes the
  // program.
  const std::string binary = CheckBinary(), folder = dir.Path() + "/demo";
  int master = -1;
  // The child gets the new terminal as its standard input, output and error; `master` is the
  // parent's end of it.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execl(binary.c_str(), binary.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. Without it the child would go on as a second copy of the test
    // run; _exit also skips the exit handlers and buffered output inherited from the parent.
    _exit(127);
  }
  std::string shown;
  for (int i = 0; i < 600; ++i) {   // at most 60 s
    pollfd p{master, POLLIN, 0};
    // A quiet 100 ms or an interrupted poll uses up one of the 600 rounds, and the loop tries
    // again.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    // Once the child has closed its side, Linux gives an error here rather than 0; both mean the
    // end of the output.
    if (n <= 0) break;
    shown.append(buf, size_t(n));
  }
  int status = 0;
  // Collected before `master` is closed: closing it first would hang up the terminal, and a child
  // still running could end by a signal instead of with its exit code.
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // No escape sequence: nothing drew a screen on the terminal.
  EXPECT_EQ(shown, "VELK.CFG:" + LineOf("VELK.CFG", "StartDelay") +
                       ": StartDelay=1500ms has text after the number; it reads as 0\r\n");
}

TEST_F(VelkcheckProgram, AFolderThatCannotBeReadIsRefused) {
  HostRun run = Check({dir.Path() + "/missing"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "velkcheck: cannot read the folder " + dir.Path() + "/missing\n");
  // A folder that exists but lacks the default main file gets another message than a missing one,
  // with the same exit code.
  dir.MakeDir("empty");
  run = Check({dir.Path() + "/empty"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "velkcheck: " + dir.Path() + "/empty holds no VELK.CFG (the main configuration file)\n");
  run = Check({dir.Path() + "/demo", "MYJUKE.CFG"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "velkcheck: " + dir.Path() + "/demo holds no MYJUKE.CFG (the main configuration file)\n");
  // None of the three names exists, yet the usage line is expected: the number of arguments is
  // judged before any folder is looked at.
  run = Check({"a", "b", "c"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "usage: velkcheck [folder [main configuration file]]\n");
}

}  // namespace
