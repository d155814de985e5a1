// Program execution: DOS paths and host paths, the command tail as separate
// arguments that no shell sees, the DOS errors, the exit code, and what the
// started program inherits.
#include "platform/dos/exec.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/dos/dos.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_pc.h"

namespace {

// Starts programs through DosExec on a simulated PC and checks what they received. The fixture
// puts a recording program at REC and names its record file in the environment; a test then calls
// DosExec and reads the arguments, folder and drive table back through Runs(). The tests of
// ExecFindProgram and ExecSplitTail start nothing and compare return values. The environment
// belongs to the whole test process, so a variable set by one test outlives its fixture.
class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Start();
    record = pc.HostPath("record.txt");
    setenv("VELK_TEST_RECORD", record.c_str(), 1);
    // GivesTheExitCode leaves 7 here; without this a later test in the same process that expects
    // code 0 would get 7.
    unsetenv("VELK_TEST_EXIT");
    CopyRecordArgs(pc.HostPath("REC"));
  }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(record); }

  SimPc pc;
  std::string record;
};

// Only blanks and tabs separate arguments; quotes, `$`, `;` and `&` are plain characters. The last
// tail therefore gives three arguments, with its quotes still in them.
TEST(ExecSplitTailTest, SplitsAtRunsOfBlanksAndKeepsEverythingElse) {
  struct Case {
    std::string tail;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" /C dir", {"/C", "dir"}},
      {"a  b\tc ", {"a", "b", "c"}},
      {"$(touch x);&'q'\" y", {"$(touch", "x);&'q'\"", "y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ExecSplitTail(c.tail), c.args) << "tail [" << c.tail << "]";
}

TEST_F(ExecTest, RunsADosPathWithTheTailAsSeparateArgumentsUnchanged) {
  // Starts at 99 so that the 0 expected below proves DosExec stored a code.
  uint8_t code = 99;
  ASSERT_EQ(DosExec("C:\\rec", " /C play C:\\LISTS\\VELK.M3U  -x", code), kDosOk);
  EXPECT_EQ(code, 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"/C", "play", "C:\\LISTS\\VELK.M3U", "-x"}));
}

TEST_F(ExecTest, NoShellSeesTheTail) {
  uint8_t code = 0;
  ASSERT_EQ(DosExec("REC", "$(touch PWNED1) `touch PWNED2`; touch PWNED3 && touch PWNED4 | x", code), kDosOk);
  EXPECT_FALSE(pc.FileExists("PWNED1"));
  EXPECT_FALSE(pc.FileExists("PWNED2"));
  EXPECT_FALSE(pc.FileExists("PWNED3"));
  EXPECT_FALSE(pc.FileExists("PWNED4"));
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args.front(), "$(touch");
  // Each blank-separated word counts, `&&` and `|` included: two for the first touch, two for the
  // second, then touch, PWNED3, &&, touch, PWNED4, | and x make 11.
  EXPECT_EQ(runs[0].args.size(), 11u);
}

TEST_F(ExecTest, GivesTheExitCode) {
  setenv("VELK_TEST_EXIT", "7", 1);
  uint8_t code = 0;
  ASSERT_EQ(DosExec(pc.HostPath("REC"), "", code), kDosOk);
  EXPECT_EQ(code, 7);
}

TEST_F(ExecTest, RunsInTheCurrentDosFolderWithTheDriveTableAndWithoutTheKeyFile) {
  pc.WriteFile("MUSIC/x", "");
  ASSERT_TRUE(DosChDir("C:\\MUSIC"));
  // Set in the parent on purpose: the "-" expected below shows that this value does not reach the
  // started program.
  setenv("VELK_KEYS", "/nonexistent/keys", 1);
  uint8_t code = 0;
  ASSERT_EQ(DosExec("C:\\REC", "", code), kDosOk);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].cwd, pc.HostPath("MUSIC"));
  EXPECT_EQ(runs[0].drives, "C=" + pc.Folder());
  EXPECT_EQ(runs[0].keys, "-");
}

TEST_F(ExecTest, ARelativeHostPathIsTakenFromTheCurrentDosFolder) {
  pc.WriteFile("MUSIC/x", "");
  CopyRecordArgs(pc.HostPath("MUSIC/rec2"));
  ASSERT_TRUE(DosChDir("C:\\MUSIC"));
  uint8_t code = 0;
  ASSERT_EQ(DosExec("./rec2", "a", code), kDosOk);
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(DosExec("./REC", "a", code), kDosFileNotFound);
}

TEST_F(ExecTest, DosErrors) {
  pc.WriteFile("NOTEXEC", "data");
  pc.WriteFile("BADFMT", "\x01\x02\x03 not a program");
  // BADFMT needs the execute permission to get past the access check and fail on its contents
  // instead; NOTEXEC is left without it.
  std::filesystem::permissions(pc.HostPath("BADFMT"), std::filesystem::perms(0755));
  struct Case {
    std::string program;
    uint16_t error;
  } cases[] = {
      {"C:\\MISSING", kDosFileNotFound},
      {"C:\\NOFOLDER\\REC", kDosPathNotFound},
      {"Q:\\REC", kDosPathNotFound},
      {pc.HostPath("missing"), kDosFileNotFound},
      {"C:\\NOTEXEC", kDosAccessDenied},
      {"C:\\BADFMT", kDosInvalidFormat},
      {"", kDosFileNotFound},
  };
  for (const Case& c : cases) {
    uint8_t code = 0;
    EXPECT_EQ(DosExec(c.program, "", code), c.error) << c.program;
  }
  // Two rows name REC under a wrong folder or drive; an empty record shows that neither fell back
  // to the real C:\REC.
  EXPECT_TRUE(Runs().empty());
}

TEST_F(ExecTest, FindsProgramsTheWayAnInterpreterDoes) {
  pc.WriteFile("TOOLS/x", "");
  CopyRecordArgs(pc.HostPath("TOOLS/PLAYER.EXE"));
  CopyRecordArgs(pc.HostPath("TOOLS/velkrec"));
  setenv("PATH", (pc.HostPath("TOOLS") + ":/usr/bin").c_str(), 1);
  // A program in the current DOS folder is returned as typed, whatever the case of its file name.
  EXPECT_EQ(ExecFindProgram("rec"), "rec");
  EXPECT_EQ(ExecFindProgram("C:\\TOOLS\\PLAYER"), "C:\\TOOLS\\PLAYER.EXE");
  // The current DOS folder has no velkrec, so the search goes on to the host PATH and gives a full
  // host path. The next line finds the same lower-case file from an upper-case name.
  EXPECT_EQ(ExecFindProgram("velkrec"), pc.HostPath("TOOLS") + "/velkrec");
  EXPECT_EQ(ExecFindProgram("VELKREC"), pc.HostPath("TOOLS") + "/velkrec");
  EXPECT_EQ(ExecFindProgram("C:\\TOOLS\\NONE"), "");
  // A name with a DOS path is never looked for on the host PATH.
  EXPECT_EQ(ExecFindProgram("C:\\velkrec"), "");
  EXPECT_EQ(ExecFindProgram("nosuchprogram"), "");
}

TEST_F(ExecTest, AHostPathOrAClimbIsNeverAProgram) {
  pc.WriteFile("TOOLS/x", "");
  CopyRecordArgs(pc.HostPath("TOOLS/rec2"));
  ASSERT_TRUE(DosChDir("C:\\TOOLS"));
  // Every name here holds a `/` or a `..`, which is enough for refusal even where a program stands
  // at that place. DosExec itself does accept "./rec2", so this rule belongs to the lookup.
  for (const std::string& name : {pc.HostPath("TOOLS/rec2"), std::string("./rec2"), std::string("TOOLS/rec2"),
                                  std::string("../TOOLS/REC2"), std::string("..\\TOOLS\\REC2"),
                                  std::string("C:\\TOOLS\\..\\REC"), std::string("/usr/bin/touch")})
    EXPECT_EQ(ExecFindProgram(name), "") << name;
  // The same programs named the DOS way are found.
  EXPECT_EQ(ExecFindProgram("REC2"), "REC2");
  EXPECT_EQ(ExecFindProgram("C:\\REC"), "C:\\REC");
}

// The result depends on the folder the test binary runs from; a velkcmd placed there would change
// it.
TEST(ExecDefaultInterpreterTest, IsVelkcmdBesideTheRunningProgramOrNothing) {
  // The test program does not stand beside velkcmd.
  EXPECT_EQ(ExecDefaultInterpreter(), "");
}

}  // namespace
