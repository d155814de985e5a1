// One velk a machine, with the built programs: while one velk runs on a
// machine file (named, or the jukebox's own in the runtime folder), a second
// is refused with one line naming the file and the first one's process, and
// leaves the machine alone; the tools still share it; once the first has
// gone, even killed, the next velk starts. Private machines never meet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=30\r\n"
    "Disp2=Quit\r\nData2=Quit\r\n";
constexpr char kConfig[] = "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

class OneVelkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteJukebox(dir, kMenu, kConfig);
    std::filesystem::create_directories(Scratch());
    std::filesystem::create_directories(scratch.HostPath("run"));
    std::filesystem::permissions(scratch.HostPath("run"), std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    if (first_ > 0) {
      kill(first_, SIGKILL);
      waitpid(first_, nullptr, 0);
    }
  }
  std::string Scratch() const { return scratch.HostPath("out"); }

  // The first velk, headless on the real clock with no keys but a remote's
  // (VELK_KEYS=none): it waits at its menu until the test ends it. Returns
  // once it holds its machine: the lock file in `folder` (a name ending in
  // ".velk") that holds its number, whose path it gives.
  std::string StartFirst(const std::vector<std::string>& env, const std::string& folder) {
    first_ = fork();
    if (first_ == 0) {
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      for (const char* v : {"VELK_DUMP", "VELK_DRIVES", "COMSPEC", "VELK_LCDD", "VELK_MACHINE", "VELK_CLOCK"})
        unsetenv(v);
      setenv("VELK_KEYS", "none", 1);
      for (const std::string& e : env) {
        const size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
      const int out = open((Scratch() + "/first.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(125);
      const std::string binary = VelkBinary();
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_GT(first_, 0);
    if (first_ <= 0) return "";
    const std::string mine = std::to_string(first_) + "\n";
    for (int i = 0; i < 1500; ++i) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".velk") == 0 && ReadWholeFile(path) == mine)
          return path;
      }
      int status = 0;
      if (waitpid(first_, &status, WNOHANG) != 0) {
        ADD_FAILURE() << "the first velk ended: " << ReadWholeFile(Scratch() + "/first.txt");
        first_ = -1;
        return "";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the first velk never claimed its machine: " << ReadWholeFile(Scratch() + "/first.txt");
    return "";
  }

  // The first velk killed, as a crash would end it.
  void KillFirst() {
    ASSERT_EQ(kill(first_, SIGKILL), 0);
    ASSERT_EQ(waitpid(first_, nullptr, 0), first_);
    first_ = -1;
  }

  // What velkshow shows of the machine (its display and screen).
  std::string Show(const std::string& machine) {
    HostRun show = RunHostProgram(BuildDir() + "/frontend/velkshow", {machine}, dir.Path(), Scratch(), {});
    EXPECT_EQ(show.exitCode, 0) << show.err;
    return show.out;
  }
  // The same, once the display shows the start menu (at most 30 s).
  std::string ShownOnceMenu(const std::string& machine) {
    std::string shown;
    for (int i = 0; i < 300; ++i) {
      shown = Show(machine);
      if (shown.find("Artist") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return shown;
  }

  // A velk to its end: the start menu's exit key and yes.
  HostRun Velk(const std::vector<std::string>& env) {
    return RunVelkHeadless(dir.Path(), Scratch(), {}, "-\n", false, env);
  }

  std::string Refusal(const std::string& machine) const {
    return "velk is already running on the machine file " + machine + " (process " + std::to_string(first_) +
           "); end it first or name another machine file with VELK_MACHINE\n";
  }

  TempDir dir;
  TempDir scratch;
  pid_t first_ = -1;
};

TEST_F(OneVelkTest, ASecondVelkOnANamedMachineIsRefusedUntilTheFirstHasGone) {
  const std::string machine = scratch.HostPath("MACHINE.VLK");
  ASSERT_EQ(StartFirst({"VELK_MACHINE=" + machine}, scratch.Path()), machine + ".velk");

  // The tools still look at its machine: the first velk's menu, once its
  // start-up screen has had its moment.
  const std::string shown = ShownOnceMenu(machine);
  ASSERT_NE(shown.find("Artist"), std::string::npos) << shown;

  HostRun second = Velk({"VELK_MACHINE=" + machine});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err, Refusal(machine));
  EXPECT_EQ(second.out, "");
  // The second never ran on the machine (it would have quit, clearing the
  // display): the first goes on, its menu shown (its selection marks move
  // on the real clock, its screen's clock too).
  EXPECT_EQ(waitpid(first_, nullptr, WNOHANG), 0);
  const std::string after = Show(machine);
  const std::string display = after.substr(0, after.find("\n\n"));
  EXPECT_NE(display.find("Artist"), std::string::npos) << after;
  EXPECT_NE(display.find("Quit"), std::string::npos) << after;

  KillFirst();
  HostRun next = Velk({"VELK_MACHINE=" + machine});
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_NE(next.out.find("VELK Exited."), std::string::npos) << next.out;
}

TEST_F(OneVelkTest, TwoVelksOfOneJukeboxMeetOnItsOwnMachineFile) {
  // No VELK_MACHINE: the jukebox's own machine file in the runtime folder.
  // (An empty VELK_MACHINE is no setting; the runner would make it private.)
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + scratch.HostPath("run"), "VELK_MACHINE="};
  const std::string lock = StartFirst(env, scratch.HostPath("run"));
  ASSERT_FALSE(lock.empty());
  const std::string machine = lock.substr(0, lock.size() - 5);
  EXPECT_EQ(std::filesystem::path(machine).filename().string().rfind("velk-", 0), 0u) << machine;

  HostRun second = Velk(env);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err, Refusal(machine));

  KillFirst();
  HostRun next = Velk(env);
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
}

TEST_F(OneVelkTest, VelksOnPrivateMachinesRunSideBySide) {
  const std::string machine = scratch.HostPath("MACHINE.VLK");
  ASSERT_FALSE(StartFirst({"VELK_MACHINE=" + machine}, scratch.Path()).empty());
  HostRun other = Velk({"VELK_MACHINE=private"});
  EXPECT_EQ(other.exitCode, 0) << other.out << other.err;
}

}  // namespace
