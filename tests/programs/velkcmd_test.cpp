// The built command interpreter velkcmd, run headless: its built-in commands
// through the DOS view of the drives, programs found by DOS path, in the
// current folder and on the host PATH, arguments handed over unchanged and
// never to a shell, exit codes, and the interactive prompt.
#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
