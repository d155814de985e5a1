// The built command interpreter velkcmd, run headless: its built-in commands
// through the DOS view of the drives, programs found by DOS path, in the
// current folder and on the host PATH, arguments handed over unchanged and
// never to a shell, exit codes, and the interactive prompt. And a session
// of it started by velk on a pseudo-terminal, on one shared machine: what
// the PC screen holds (each line once, in order; CLS clearing it; a menu's
// command waiting for a key).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Starts the real interpreter as a host process and judges it by its exit code, its output and a
// record of the programs it launched. SetUp puts a recording program on drive C: as REC; Cmd
// supplies input, environment and start folder, and Runs reads back the arguments, folder and
// drives REC was given. Records add up over the Cmd calls of one test, so a second launch makes
// the count 2.
class VelkCmdTest : public ::testing::Test {
 protected:
  // The scratch folder must exist before Cmd writes its input file there.
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    CopyRecordArgs(dir.HostPath("REC"));
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  // A sibling of the jukebox folder rather than a part of it, so the input and record files do not
  // turn up in listings of C:. TearDown has to remove it separately for the same reason.
  std::string Scratch() const { return dir.Path() + ".run"; }

  // velkcmd with `args`, started in `folder` (relative to the jukebox),
  // drive C: the jukebox folder unless `env` says otherwise.
  HostRun Cmd(const std::vector<std::string>& args, const std::string& input = {}, std::vector<std::string> env = {},
              const std::string& folder = {}) {
    env.push_back("VELK_CLOCK=virtual");
    env.push_back("VELK_TEST_RECORD=" + Scratch() + "/record");
    bool drives = false;
    // A match at position 0 means the variable itself is set, not merely mentioned in some other
    // value. The default is added only if the caller gave no drives, so the environment never
    // holds two settings.
    for (const std::string& e : env) drives = drives || e.rfind("VELK_DRIVES=", 0) == 0;
    if (!drives) env.push_back("VELK_DRIVES=C=" + dir.Path());
    const std::string inputFile = Scratch() + "/input";
    {
      // The inner block closes the stream, so the input is fully written before the child process
      // opens it.
      std::ofstream in(inputFile, std::ios::binary);
      in << input;
    }
    return RunHostProgram(VelkCmdBinary(), args, folder.empty() ? dir.Path() : dir.HostPath(folder), Scratch(), env,
                          inputFile);
  }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(Scratch() + "/record"); }

  TempDir dir;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelkCmdTest, EchoAndType) {
  dir.WriteFile("NOTE.TXT", "first\r\nsecond\r\n");
  // ECHO joins its arguments with single blanks, and the command substitution must come out as
  // plain text.
  HostRun r = Cmd({"/C", "ECHO", "hello", "$(touch", "X);"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "hello $(touch X);\n");
  r = Cmd({"/c", "type", "note.txt"});
  EXPECT_EQ(r.out, "first\nsecond\n");
  r = Cmd({"/C", "TYPE", "MISSING.TXT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "File not found - MISSING.TXT\n");
  EXPECT_FALSE(dir.Exists("X);"));
}

TEST_F(VelkCmdTest, DirListsTheFolderThroughTheDosView) {
  dir.WriteFile("SONG.MP3", "12345");
  dir.WriteFile("MUSIC/a", "");
  HostRun r = Cmd({"/C", "DIR"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Contains(r.out, " Directory of C:\\\n")) << r.out;
  // The name takes 8 columns, then a blank, 3 for the extension and 14 for the size,
  // right-aligned: 13 blanks and the digit 5.
  EXPECT_TRUE(Contains(r.out, "SONG     MP3" + std::string(13, ' ') + "5 ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "MUSIC        <DIR>")) << r.out;
  EXPECT_TRUE(Contains(r.out, "REC ")) << r.out;
  r = Cmd({"/C", "DIR", "C:\\MUSIC"});
  // The same columns without an extension: "A", 24 blanks and "0" again make 26 characters. The
  // host's lower-case name is shown in capitals.
  EXPECT_TRUE(Contains(r.out, "A" + std::string(24, ' ') + "0 ")) << r.out;
  EXPECT_FALSE(Contains(r.out, "SONG")) << r.out;
  r = Cmd({"/C", "DIR", "*.XYZ"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "File not found")) << r.out;
}

TEST_F(VelkCmdTest, DirNamesTheFolderItLists) {
  dir.WriteFile("MUSIC/ROCK/a", "");
  dir.WriteFile("E/TRACK01.CDW", "x");
  dir.WriteFile("E/SUB/b", "");
  const std::string drives = "VELK_DRIVES=C=" + dir.Path() + ";E=" + dir.HostPath("E");
  struct Case {
    std::string pattern, folder;
  } cases[] = {
      {"E:", "E:\\"},
      {"e:", "E:\\"},
      {"E:\\", "E:\\"},
      {"E:\\*.CDW", "E:\\"},
      {"E:*.CDW", "E:\\"},
      {"E:\\SUB", "E:\\SUB"},
      {"C:\\MUSIC", "C:\\MUSIC"},
      {"music\\rock", "C:\\MUSIC\\ROCK"},
      {"MUSIC\\..\\MUSIC\\.\\ROCK\\*.*", "C:\\MUSIC\\ROCK"},
      {"\\MUSIC", "C:\\MUSIC"},
      {"*.*", "C:\\"},
  };
  for (const Case& c : cases) {
    HostRun r = Cmd({"/C", "DIR", c.pattern}, "", {drives});
    EXPECT_EQ(r.exitCode, 0) << c.pattern << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "\n Directory of " + c.folder + "\n\n")) << c.pattern << "\n" << r.out;
  }
  HostRun r = Cmd({"/C", "DIR", "E:*.CDW"}, "", {drives});
  EXPECT_TRUE(Contains(r.out, "TRACK01  CDW")) << r.out;
  EXPECT_FALSE(Contains(r.out, "MUSIC")) << r.out;
  // A drive that is not there is named so, not listed as another.
  r = Cmd({"/C", "DIR", "Q:"}, "", {drives});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Invalid drive specification\n");
  // The current folder of another drive is where its relative paths start.
  r = Cmd({}, "E:\nCD SUB\nDIR E:\nC:\nDIR E:\nexit\n", {drives});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "E:\\SUB>DIR E:\n\n Directory of E:\\SUB\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "C:\\>DIR E:\n\n Directory of E:\\SUB\n")) << r.out;
}

TEST_F(VelkCmdTest, RunsProgramsWithTheirArgumentsUnchangedAndNeverThroughAShell) {
  // A shell would split at the semicolon, run the substitution and treat the last two words as a
  // pipe and a background mark. Here each has to reach REC as an ordinary argument.
  HostRun r = Cmd({"/C", "rec", "C:\\LISTS\\VELK.M3U", "a;touch", "PWNED", "$(touch", "PWNED2)", "'x", "y'", "|", "&"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"C:\\LISTS\\VELK.M3U", "a;touch", "PWNED", "$(touch", "PWNED2)",
                                                    "'x", "y'", "|", "&"}));
  EXPECT_FALSE(dir.Exists("PWNED"));
  EXPECT_FALSE(dir.Exists("PWNED2)"));
}

TEST_F(VelkCmdTest, FindsProgramsByDosPathOnOtherDrivesAndOnTheHostPath) {
  dir.MakeDir("D/TOOLS");
  CopyRecordArgs(dir.HostPath("D/TOOLS/PLAYER.EXE"));
  // Entries are letter=folder, separated by semicolons. Giving them here keeps Cmd from adding its
  // default C: drive.
  const std::string drives = "VELK_DRIVES=C=" + dir.Path() + ";D=" + dir.HostPath("D");
  // The command leaves out .EXE, so the interpreter has to find the extension itself.
  HostRun r = Cmd({"/C", "D:\\TOOLS\\PLAYER", "x"}, "", {drives});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The program runs in the current folder and sees the same drives.
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"x"}));
  EXPECT_EQ(runs[0].drives, "C=" + dir.Path() + ";D=" + dir.HostPath("D"));

  // The recording program lies under its own name in the build's tests folder, not in the jukebox,
  // so only the PATH search can find it.
  const std::string path = "PATH=" + BuildDir() + "/tests:/usr/bin:/bin";
  r = Cmd({"/C", "velk_record_args", "y"}, "", {path});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(VelkCmdTest, ExitCodesAndUnknownCommands) {
  // The variable makes REC end with 5, which velkcmd must pass on as its own exit code.
  HostRun r = Cmd({"/C", "REC"}, "", {"VELK_TEST_EXIT=5"});
  EXPECT_EQ(r.exitCode, 5);
  r = Cmd({"/C", "NOSUCH", "x"}, "", {"PATH=/nonexistent"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Bad command or file name\n");
  // This file is found but cannot be run, which gives a different message from a name that is not
  // found at all.
  dir.WriteFile("PLAIN.TXT", "not a program");
  r = Cmd({"/C", "PLAIN.TXT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Access denied\n");
}

TEST_F(VelkCmdTest, AProgramWordThatIsAHostPathOrClimbsIsABadCommand) {
  // Each would reach a program outside the drives, or the jukebox's own
  // stand-in by a host path; none may run.
  dir.MakeDir("MUSIC");
  const std::string hostRec = dir.HostPath("REC");
  const std::vector<std::string> cases[] = {
      {"/usr/bin/touch", "PWNED"},
      {"../../../../../../../../usr/bin/touch", "PWNED"},
      {"..\\..\\..\\..\\..\\..\\usr\\bin\\touch", "PWNED"},
      {hostRec, "x"},
      {"./REC", "x"},
      {"MUSIC/../REC", "x"},
      {"C:\\MUSIC\\..\\REC", "x"},
      {"..\\REC", "x"},
      {"C:/REC", "x"},
      {"$(touch", "PWNED)"},
      {"REC;touch", "PWNED"},
  };
  for (const std::vector<std::string>& line : cases) {
    std::vector<std::string> args = {"/C"};
    args.insert(args.end(), line.begin(), line.end());
    // Starting in MUSIC makes the climbing cases count: ..\REC would lead to the real C:\REC, so
    // its refusal is not just a missing file. PATH includes the usual host folders, so touch would
    // be within reach too.
    HostRun r = Cmd(args, "", {"PATH=/usr/bin:/bin"}, "MUSIC");
    EXPECT_EQ(r.exitCode, 1) << line[0];
    EXPECT_EQ(r.out, "Bad command or file name\n") << line[0];
  }
  EXPECT_TRUE(Runs().empty());
  EXPECT_FALSE(dir.Exists("PWNED"));
  // A relative name would be created in the current folder, MUSIC, so looking in the jukebox root
  // alone would miss it.
  EXPECT_FALSE(dir.Exists("MUSIC/PWNED"));
  EXPECT_FALSE(dir.Exists("PWNED)"));
  // Named the DOS way, the same program runs; a bare name is found on PATH.
  HostRun r = Cmd({"/C", "C:\\REC", "x"}, "", {}, "MUSIC");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  r = Cmd({"/C", "velk_record_args", "y"}, "", {"PATH=" + BuildDir() + "/tests:/usr/bin:/bin"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Just the two accepted commands are recorded; the refused ones above added nothing.
  EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(VelkCmdTest, StartsInTheDosFolderOfTheHostFolderItWasStartedIn) {
  // The file serves only to create the folder that the interpreter is started in.
  dir.WriteFile("MUSIC/ROCK/a", "");
  HostRun r = Cmd({"/C", "CD"}, "", {}, "MUSIC/ROCK");
  EXPECT_EQ(r.out, "C:\\MUSIC\\ROCK\n");
}

TEST_F(VelkCmdTest, WithoutSlashCItPromptsForLinesUntilExit) {
  dir.WriteFile("MUSIC/a", "");
  HostRun r = Cmd({}, "CD MUSIC\nC:\\REC one two\nCD..\ncd\\\nCD NOWHERE\nexit\n");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Each prompt is followed by the line read from the input file, so the output looks like a typed
  // session. The prompt changes with the folder: C:\MUSIC> after the first CD, C:\> after CD..
  EXPECT_TRUE(Contains(r.out, "C:\\>CD MUSIC\nC:\\MUSIC>C:\\REC one two\nC:\\MUSIC>CD..\nC:\\>cd\\\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Invalid directory\n")) << r.out;
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  // A folder change at the prompt also applies to the programs started after it, so REC runs in
  // the host folder behind C:\MUSIC.
  EXPECT_EQ(runs[0].cwd, dir.HostPath("MUSIC"));
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"one", "two"}));

  // Input that ends before EXIT ends the interpreter as keys running out do.
  r = Cmd({}, "ECHO hi\n");
  EXPECT_EQ(r.exitCode, 3);
}

// ---- A session started by velk on a pseudo-terminal, on one shared machine ----

std::string VelkShowBinary() { return BuildDir() + "/frontend/velkshow"; }

constexpr char kShellMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Prompt\r\nData1=SHELL\r\n"
    "Disp2=Tracks\r\nData2=SHELL DIR E:\\*.CDW\r\n"
    "Disp3=Quit\r\nData3=Quit\r\n";
constexpr char kShellConfig[] = "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

class VelkCmdOnTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteJukebox(dir, kShellMenu, kShellConfig);
    dir.WriteFile("E/TRACK01.CDW", "x");
    std::filesystem::create_directories(Scratch());
  }
  void TearDown() override {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    std::filesystem::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Machine() const { return Scratch() + "/MACHINE.VLK"; }

  void StartVelk() {
    const std::string binary = VelkBinary();
    const std::string drives = "C=" + dir.Path() + ";E=" + dir.HostPath("E");
    const std::string machine = Machine();
    winsize size{};
    size.ws_col = 110;
    size.ws_row = 30;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      for (const char* v : {"VELK_KEYS", "VELK_DUMP", "COMSPEC", "VELK_KEYMAP", "VELK_CLOCK"}) unsetenv(v);
      setenv("VELK_MACHINE", machine.c_str(), 1);
      setenv("VELK_DRIVES", drives.c_str(), 1);
      setenv("TERM", "xterm", 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // What the terminal got, read so that velk never waits on a full terminal.
  void Drain(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
      char buf[4096];
      if (read(master_, buf, sizeof buf) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
  }

  // The PC screen now, as the dump's screen.txt holds it: 25 rows.
  std::vector<std::string> Screen() {
    const HostRun show = RunHostProgram(VelkShowBinary(), {"--bytes", Machine()}, Scratch(), Scratch(), {});
    std::vector<std::string> rows;
    std::istringstream in(show.out);
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    if (rows.size() > 25) rows.erase(rows.begin(), rows.end() - 25);
    for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
    return rows;
  }

  // Waits (at most 20 s) until a screen row is `row` (or, unless `whole`,
  // holds it); the screen then.
  bool WaitForRow(const std::string& row, std::vector<std::string>& screen, bool whole = true) {
    for (int i = 0; i < 200; ++i) {
      screen = Screen();
      for (const std::string& r : screen)
        if (whole ? r == row : r.find(row) != std::string::npos) return true;
      Drain(100);
    }
    return false;
  }
  bool WaitForMenu(std::vector<std::string>& screen) { return WaitForRow("Tracks", screen, false); }

  // SIGTERM ends velk (at most 20 s).
  void EndVelk() {
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    int status = 0;
    for (int i = 0; i < 200 && !ended_; ++i) {
      ended_ = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended_) Drain(100);
    }
    EXPECT_TRUE(ended_);
  }

  void Type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

  static std::string Text(const std::vector<std::string>& screen) {
    std::string out;
    for (const std::string& r : screen) out += r + "\n";
    return out;
  }
  // The screen's rows that hold text, in order.
  static std::vector<std::string> Written(const std::vector<std::string>& screen) {
    std::vector<std::string> rows;
    for (const std::string& r : screen)
      if (!r.empty()) rows.push_back(r);
    return rows;
  }

  TempDir dir;
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
};

TEST_F(VelkCmdOnTerminalTest, EachLineReachesTheScreenOnceInOrderAndClsClearsIt) {
  StartVelk();
  std::vector<std::string> screen;
  ASSERT_TRUE(WaitForMenu(screen)) << Text(screen);
  Type("\r");
  ASSERT_TRUE(WaitForRow("C:\\>", screen)) << Text(screen);
  Type("ECHO hello\r");
  ASSERT_TRUE(WaitForRow("hello", screen)) << Text(screen);
  Type("DIR\r");
  ASSERT_TRUE(WaitForRow("C:\\>", screen) && Text(screen).find("file(s)") != std::string::npos) << Text(screen);
  for (int i = 0; i < 200 && Text(screen).find("file(s)") == std::string::npos; ++i) {
    Drain(100);
    screen = Screen();
  }
  // From the top of a cleared screen: no status panel left to write over.
  std::vector<std::string> rows = Written(screen);
  ASSERT_GE(rows.size(), 8u) << Text(screen);
  EXPECT_EQ(screen[0], "") << Text(screen);
  const std::vector<std::string> head = {"velkcmd: type EXIT to return.", "C:\\>ECHO hello", "hello", "C:\\>DIR",
                                         " Directory of C:\\"};
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5), head) << Text(screen);
  EXPECT_EQ(rows.back(), "C:\\>") << Text(screen);
  EXPECT_NE(rows[rows.size() - 2].find(" file(s) "), std::string::npos) << Text(screen);
  // Each entry of the folder once, between the heading and the count.
  for (const char* entry : {"REC ", "VELK     CFG", "VELKMENU CFG", "E            <DIR>"}) {
    size_t n = 0;
    for (const std::string& r : rows) n += r.rfind(entry, 0) == 0 ? 1 : 0;
    EXPECT_EQ(n, 1u) << entry << "\n" << Text(screen);
  }
  EXPECT_EQ(Text(screen).find('\xc4'), std::string::npos) << Text(screen);

  Type("CLS\r");
  Type("ECHO after\r");
  ASSERT_TRUE(WaitForRow("after", screen)) << Text(screen);
  for (int i = 0; i < 50 && Written(screen).size() < 3; ++i) {
    Drain(100);
    screen = Screen();
  }
  EXPECT_EQ(Written(screen), (std::vector<std::string>{"C:\\>ECHO after", "after", "C:\\>"})) << Text(screen);
  EXPECT_EQ(screen[0], "C:\\>ECHO after") << Text(screen);

  Type("EXIT\r");
  ASSERT_TRUE(WaitForMenu(screen)) << Text(screen);
  EndVelk();
}

TEST_F(VelkCmdOnTerminalTest, AMenuCommandLeavesItsOutputUntilAKeyAndDirNamesItsDrive) {
  StartVelk();
  std::vector<std::string> screen;
  ASSERT_TRUE(WaitForMenu(screen)) << Text(screen);
  Type("2\r");   // Tracks: SHELL DIR E:\*.CDW
  ASSERT_TRUE(WaitForRow("Press any key to continue . . .", screen)) << Text(screen);
  std::vector<std::string> rows = Written(screen);
  ASSERT_EQ(rows.size(), 4u) << Text(screen);
  EXPECT_EQ(rows[0], " Directory of E:\\") << Text(screen);
  EXPECT_EQ(rows[1].rfind("TRACK01  CDW", 0), 0u) << Text(screen);
  EXPECT_NE(rows[2].find("1 file(s)"), std::string::npos) << Text(screen);
  // Still there a while later: velk waits with its menu.
  for (int i = 0; i < 10; ++i) Drain(100);
  EXPECT_EQ(Written(Screen()), rows);
  Type(" ");
  ASSERT_TRUE(WaitForMenu(screen)) << Text(screen);
  EndVelk();
}

}  // namespace
