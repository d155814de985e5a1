// The built velk program ended by a signal while it runs headless: it shuts
// down as a quit does (velk.ini saved, display off, dumps written), also
// while an outside program runs, which is ended first with all it started,
// and on a machine file whose guards another program left behind (garbage,
// or held by a stopped program). A machine file cut short under velk ends
// it with a line naming the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "tests/support/display_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

extern "C" char** environ;

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Options\r\nData1=[Options]\r\n"
    "Disp2=Run\r\nData2=SHELL REC one\r\n"
    "Disp3=Hang\r\nData3=SHELL HANG\r\n"
    "Disp4=Quit\r\nData4=Quit\r\n"
    "[Options]\r\n"
    "Disp1=Help $HELPBOXES\r\nData1=80\r\n"
    "Disp2=Back\r\nData2=[Start Menu]\r\n";

constexpr char kConfig[] =
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

// An outside program that starts one of its own and waits for it; both
// write their process ids down once they run.
constexpr char kHangScript[] =
    "#!/bin/sh\n"
    "sleep 1000 &\n"
    "echo $$ $! > \"$VELK_TEST_RECORD.tmp\"\n"
    "mv \"$VELK_TEST_RECORD.tmp\" \"$VELK_TEST_RECORD.pids\"\n"
    "wait\n";

// Whether a process is gone (or only waits to be reaped). Read with plain
// calls: a process that ends while its stat file is read fails the read
// (ESRCH), which counts as gone.
bool ProcessEnded(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return true;
  const std::string text(buf, size_t(n));
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Waits (sleeping) until `done` or about 30 s have passed.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class VelkSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch() + "/dump");
    WriteJukebox(dir, kMenu, kConfig);
    dir.WriteFile("HANG", kHangScript);
    std::filesystem::permissions(dir.HostPath("HANG"), std::filesystem::perms(0755));
  }
  void TearDown() override {
    if (keys_ >= 0) close(keys_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Record() const { return Scratch() + "/record"; }

  // Starts velk headless on the virtual clock, its keys from a pipe that
  // stays open, so that it waits for more once these are used.
  void Start(const std::string& keys, const std::string& machine = "private") {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("VELK_", 0) != 0 && std::string(*e).rfind("COMSPEC=", 0) != 0) env.emplace_back(*e);
    env.push_back("VELK_CLOCK=virtual");
    env.push_back("VELK_MACHINE=" + machine);
    env.push_back("VELK_DUMP=" + Scratch() + "/dump");
    env.push_back("VELK_TEST_RECORD=" + Record());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = VelkBinary();
    char* argv[] = {binary.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, p[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, (Scratch() + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (Scratch() + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    ASSERT_EQ(posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(p[0]);
    keys_ = p[1];
    ASSERT_EQ(write(keys_, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // Sends `sig` and gives the exit code (128 + a signal that killed it).
  int EndWith(int sig) {
    EXPECT_EQ(kill(pid_, sig), 0);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }

  // The same with a deadline: a velk that does not end within 10 s is
  // killed, and -1 given.
  int EndWithin(int sig) {
    EXPECT_EQ(kill(pid_, sig), 0);
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // Waits up to 10 s for velk to end by itself: its exit code, -1 if not.
  int EndedWithin() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  std::string Out() const { return ReadWholeFile(Scratch() + "/out.txt"); }

  TempDir dir;
  pid_t pid_ = -1;
  int keys_ = -1;
  bool ended_ = false;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelkSignalTest, SigtermAtAMenuShutsDownAsAQuitDoes) {
  // Options, help boxes off, back, then Run: once the stand-in has run,
  // velk is back at the menu waiting for keys.
  Start("\n\n-2\n");
  ASSERT_TRUE(Eventually([&] { return ReadRecordedRuns(Record()).size() == 1; }));
  EXPECT_EQ(EndWith(SIGTERM), 128 + SIGTERM) << ReadWholeFile(Scratch() + "/err.txt");
  const std::string out = Out();
  EXPECT_TRUE(Contains(out, "Exiting...\n")) << out;
  EXPECT_TRUE(Contains(out, "VELK Exited.\n")) << out;
  // The toggled help boxes are saved, as on a normal quit.
  EXPECT_EQ(dir.ReadFile("velk.ini"), "1.49b2\r\nNo Name\r\n0\r\n0\r\n0\r\n");
  // The dumps: the display cleared and off, the shut-down on the screen.
  std::string blank;
  for (int i = 0; i < 4; ++i) blank += std::string(20, ' ') + "\n";
  EXPECT_EQ(ReadWholeFile(Scratch() + "/dump/display.txt"), blank);
  EXPECT_TRUE(Contains(ReadWholeFile(Scratch() + "/dump/screen.txt"), "VELK Exited."));
}

TEST_F(VelkSignalTest, SighupWhileAnOutsideProgramRunsEndsItAndAllItStartedFirst) {
  Start("22\n");   // Hang
  const std::string pidFile = Record() + ".pids";
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(pidFile); }));
  std::istringstream pids(ReadWholeFile(pidFile));
  pid_t program = 0, started = 0;
  pids >> program >> started;
  ASSERT_GT(program, 0);
  ASSERT_GT(started, 0);
  EXPECT_EQ(EndWith(SIGHUP), 128 + SIGHUP) << ReadWholeFile(Scratch() + "/err.txt");
  // velk waited for the program it started; what that one started is
  // ended too, not left behind.
  EXPECT_TRUE(ProcessEnded(program));
  EXPECT_TRUE(Eventually([&] { return ProcessEnded(started); }));
  if (!ProcessEnded(started)) kill(started, SIGKILL);
  EXPECT_TRUE(Contains(Out(), "VELK Exited.\n")) << Out();
  EXPECT_TRUE(dir.Exists("velk.ini"));
}

// velk killed outright cannot end what it started: the command interpreter
// it ran ends by itself when velk is gone, and ends its own program (and
// what that started) first.
TEST_F(VelkSignalTest, AnOutsideProgramIsNotLeftRunningWhenVelkIsKilledOutright) {
  Start("22\n");   // Hang
  const std::string pidFile = Record() + ".pids";
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(pidFile); }));
  std::istringstream pids(ReadWholeFile(pidFile));
  pid_t program = 0, started = 0;
  pids >> program >> started;
  ASSERT_GT(program, 0);
  ASSERT_GT(started, 0);
  EXPECT_EQ(EndWith(SIGKILL), 1000 + SIGKILL);
  EXPECT_TRUE(Eventually([&] { return ProcessEnded(program); })) << "the outside program runs on";
  EXPECT_TRUE(Eventually([&] { return ProcessEnded(started); })) << "what it started runs on";
  if (!ProcessEnded(program)) kill(program, SIGKILL);
  if (!ProcessEnded(started)) kill(started, SIGKILL);
}

// A guard of the machine file as another program left it.
struct GuardLeft {
  const char* name;
  size_t offset;   // of the guard in the machine block
  bool stoppedHolder;
  uint8_t fill;    // every byte of the guard, when no holder is stopped
};

const GuardLeft kGuardsLeft[] = {
    {"the machine's guard of garbage", offsetof(MachineBlock, hostLock), false, 0xA5},
    {"the machine's guard with every bit set", offsetof(MachineBlock, hostLock), false, 0xFF},
    {"the machine's guard held by a stopped program", offsetof(MachineBlock, hostLock), true, 0},
    {"the panel's guard of garbage", offsetof(MachineBlock, shared) + offsetof(MachineShared, panelLock), false, 0x5A},
    {"the panel's guard held by a stopped program", offsetof(MachineBlock, shared) + offsetof(MachineShared, panelLock),
     true, 0},
};

TEST_F(VelkSignalTest, AGuardLeftBehindInTheMachineFileNeitherHangsVelkNorKeepsSigtermOut) {
  for (const GuardLeft& c : kGuardsLeft) {
    SCOPED_TRACE(c.name);
    const std::string machine = Scratch() + "/MACHINE.VLK";
    std::filesystem::remove(machine);
    std::filesystem::remove(Record());
    std::string error;
    ASSERT_TRUE(MachineOpenShared(machine, error)) << error;
    uint8_t* guard = reinterpret_cast<uint8_t*>(&Machine()) + c.offset;
    pid_t holder = -1;
    if (c.stoppedHolder) {
      holder = fork();
      if (holder == 0) {
        HostGuardEnter(guard);
        raise(SIGSTOP);
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
      ASSERT_TRUE(WIFSTOPPED(status));
    } else {
      std::memset(guard, c.fill, 64);
    }
    MachineOpenPrivate();
    pid_ = -1;
    ended_ = false;
    Start("\n\n-2\n", machine);
    const bool ran = Eventually([&] { return ReadRecordedRuns(Record()).size() == 1; });
    EXPECT_TRUE(ran) << ReadWholeFile(Scratch() + "/err.txt");
    EXPECT_EQ(EndWithin(SIGTERM), 128 + SIGTERM) << ReadWholeFile(Scratch() + "/err.txt");
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
    }
    EXPECT_TRUE(Contains(Out(), "VELK Exited.\n")) << Out();
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    close(keys_);
    keys_ = -1;
  }
}

TEST_F(VelkSignalTest, AMachineFileCutShortUnderVelkEndsItWithALineNamingTheFile) {
  const std::string machine = Scratch() + "/MACHINE.VLK";
  Start("\n\n-2\n", machine);
  ASSERT_TRUE(Eventually([&] { return ReadRecordedRuns(Record()).size() == 1; }));
  std::filesystem::resize_file(machine, 64);
  // The next key goes into the keyboard buffer, past the cut.
  ASSERT_EQ(write(keys_, "2", 1), 1);
  EXPECT_EQ(EndedWithin(), 70);
  // velk says so; so may the command interpreter that ran the program, when
  // it still had the file open as it was cut (it writes to the same stream).
  const std::string line = "velk platform: the machine file " + machine +
                           " was cut short while this program had it open (something other than the programs of "
                           "this machine changed it); ending\n";
  const std::string err = ReadWholeFile(Scratch() + "/err.txt");
  EXPECT_TRUE(err == line || err == line + line) << err;
}

}  // namespace
