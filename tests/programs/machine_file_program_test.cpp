// The built programs of one jukebox on a shared machine file when one of them
// stops: a resident velktsr that follows the machine's virtual time and is
// stopped (SIGSTOP) holds velk up only for a look, velk runs and quits, and
// the resident copy follows again once it goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

#include "platform/machine/machine.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

extern "C" char** environ;

namespace {

constexpr char kMenu[] = "[Start Menu]\r\nDisp1=Quit\r\nData1=Quit\r\n";
constexpr char kConfig[] = "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

// Waits (sleeping) until `done` or about `ms` have passed.
template <typename Done>
bool Within(int ms, Done done) {
  for (int i = 0; i < ms / 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Whether a process is gone (or only waits to be reaped).
bool Gone(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

class MachineFileProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
    dir.WriteFile("velktsr.cfg", "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n");
  }
  void TearDown() override {
    for (pid_t p : ended_) {
      kill(p, SIGCONT);
      kill(p, SIGKILL);
      waitpid(p, nullptr, WNOHANG);
    }
    std::filesystem::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string MachinePath() const { return Scratch() + "/jukebox.machine"; }
  std::vector<std::string> Env() const { return {"VELK_CLOCK=virtual", "VELK_MACHINE=" + MachinePath()}; }

  // The followers of the machine's time as the file holds them now.
  std::vector<int32_t> Followers() const {
    std::vector<int32_t> pids;
    const int fd = open(MachinePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return pids;
    ClockStepArea area{};
    if (pread(fd, &area, sizeof area, offsetof(MachineBlock, clockStep)) == ssize_t(sizeof area))
      for (const ClockStepSlot& s : area.slot)
        if (s.pid != 0) pids.push_back(s.pid);
    close(fd);
    return pids;
  }
  bool Follows(int32_t pid) const {
    for (int32_t p : Followers())
      if (p == pid) return true;
    return false;
  }

  // Starts velk with `keys` on its standard input; its exit code, or -1
  // when it has not ended within `ms` (it is killed then).
  int VelkWithin(const std::string& keys, int ms) {
    const std::string keysPath = Scratch() + "/keys";
    std::ofstream(keysPath, std::ios::binary) << keys;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("VELK_", 0) != 0 && std::string(*e).rfind("COMSPEC=", 0) != 0) env.emplace_back(*e);
    for (const std::string& e : Env()) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = VelkBinary();
    char* argv[] = {binary.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, keysPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (Scratch() + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (Scratch() + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -2;
    int status = 0;
    if (!Within(ms, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }

  TempDir dir;
  std::vector<pid_t> ended_;   // resident copies the test ends in any case
};

TEST_F(MachineFileProgramTest, AStoppedResidentCopyHoldsVelkUpOnlyForALookAndFollowsAgainWhenItGoesOn) {
  const HostRun load = RunHostProgram(BuildDir() + "/tsr/velktsr", {}, dir.Path(), Scratch(), Env());
  ASSERT_EQ(load.exitCode, 0) << load.out << load.err;
  ASSERT_TRUE(Within(5000, [&] { return Followers().size() == 1; }));
  const pid_t resident = Followers()[0];
  ended_.push_back(resident);
  ASSERT_EQ(kill(resident, SIGSTOP), 0);
  // velk moves the machine's time from its start to its end; the stopped
  // copy is dropped from the followers at the first tick it does not take.
  // Stopped is seen at the first look, well before the 3 s a follower that
  // runs gets to answer.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VelkWithin("\n", 20000), 0) << ReadWholeFile(Scratch() + "/err.txt");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_NE(ReadWholeFile(Scratch() + "/out.txt").find("VELK Exited."), std::string::npos);
  EXPECT_FALSE(Follows(resident));
  // Going on, it takes a slot again, and velk runs with it in step.
  ASSERT_EQ(kill(resident, SIGCONT), 0);
  EXPECT_TRUE(Within(5000, [&] { return Follows(resident); }));
  EXPECT_EQ(VelkWithin("\n", 20000), 0) << ReadWholeFile(Scratch() + "/err.txt");
  EXPECT_TRUE(Follows(resident));
  ASSERT_EQ(kill(resident, SIGTERM), 0);
  EXPECT_TRUE(Within(10000, [&] { return Gone(resident); }));
}

}  // namespace
