// The whole jukebox end to end, headless on the virtual clock of one shared
// machine: velktsr resident on the demo's velktsr.cfg, velk driven by a key
// script and remote presses to play demo songs with velkplay, the display
// showing velktsr's lines while the player plays and its list view while the
// player is paused. The test follows the machine's time like a resident
// program and writes down the display at every tick; two runs leave the same
// console and dumps byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

#include "devices/displays/hd44780.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "tests/player/player_support.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Repo() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/"));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The display at each tick where it changed: the machine's time, then its
// four lines.
std::string gAccount;
std::string gLast;

void WriteDownTheDisplay() {
  std::string now;
  for (uint8_t line = 1; line <= 4; ++line) now += "|" + Hd44780LineText(line);
  if (now == gLast) return;
  gLast = now;
  const uint64_t cs = ClockNowUs() / 10000;
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%02u", unsigned(cs / 360000 % 24), unsigned(cs / 6000 % 60),
                unsigned(cs / 100 % 60), unsigned(cs % 100));
  gAccount += std::string(stamp) + now + "|\n";
}

int PidFd(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

// Starts `binary` in `folder` as RunHostProgram does (standard input
// /dev/null, output into `scratch`/out.txt and err.txt), without waiting.
pid_t SpawnHostProgram(const std::string& binary, const std::string& folder, const std::string& scratch,
                       const std::vector<std::string>& env) {
  std::vector<std::string> texts;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("VELK_", 0) != 0 && std::string(*e).rfind("PATH=", 0) != 0) texts.emplace_back(*e);
  texts.insert(texts.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& t : texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::string name = binary;
  char* argv[] = {name.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (scratch + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (scratch + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct JukeboxRun {
  std::string account;   // the display, tick by tick
  std::string out;       // velk's console
  std::string display;   // velk's dumps at its end
  std::string screen;
  int velkExit = -1;
};

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolThere("ffmpeg")) GTEST_SKIP() << "tool not installed: ffmpeg (tools/install-deps.sh installs it)";
  }
  void TearDown() override {
    MachineSettings() = MachineSettingsRecord{};
    ClockStart();
    fs::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Jukebox() const { return Scratch() + "/jukebox"; }
  std::string Machine() const { return Scratch() + "/MACHINE.VLK"; }

  // A fresh demo jukebox with a menu that plays three rock songs, velk's
  // keys (Enter on Play; then down to Quit, Enter, Yes) and the presses the
  // player gets: eight volume ups, pause, four volume downs, leave.
  void MakeJukebox() {
    fs::remove_all(Scratch());
    fs::create_directories(Scratch() + "/dump");
    ASSERT_EQ(std::system(("sh " + Repo() + "/tools/demo_setup.sh " + Jukebox() + " >/dev/null").c_str()), 0);
    std::ofstream(Jukebox() + "/velkmenu.cfg", std::ios::binary)
        << "[Start Menu]\r\nDisp1=Play\r\nData1=PLAY $MP3PROG /X C:\\LISTS\\ROCK.M3U\r\n"
           "Disp2=Quit\r\nData2=Quit\r\n";
    std::ofstream(Jukebox() + "/LISTS/ROCK.M3U", std::ios::binary)
        << "C:\\MUSIC\\ROCK\\STONE01.MP3\r\nC:\\MUSIC\\ROCK\\STONE02.MP3\r\nC:\\MUSIC\\ROCK\\QUEEN01.MP3\r\n";
    std::ofstream(Scratch() + "/keys", std::ios::binary) << "\n2\n\n";
    std::ofstream presses(Scratch() + "/presses", std::ios::binary);
    for (int i = 0; i < 8; ++i) presses << "1 000000000101\n";
    presses << "1 000000000103\n";
    for (int i = 0; i < 4; ++i) presses << "1 000000000102\n";
    presses << "1 000000000104\n";
  }

  std::vector<std::string> Env() const {
    return {"VELK_CLOCK=virtual", "VELK_MACHINE=" + Machine(), "VELK_COM1=irman", "VELK_AUDIO=null",
            "PATH=" + BuildDir() + "/frontend"};
  }

  // The followers of the machine's time (their process ids).
  static std::vector<int> Followers() {
    std::vector<int> pids;
    for (const ClockStepSlot& s : ::Machine().clockStep.slot)
      if (s.pid != 0) pids.push_back(s.pid);
    return pids;
  }

  JukeboxRun Play() {
    JukeboxRun run;
    MakeJukebox();
    if (HasFatalFailure()) return run;
    const HostRun tsr = RunHostProgram(BuildDir() + "/tsr/velktsr", {}, Jukebox(), Scratch(), Env());
    EXPECT_EQ(tsr.exitCode, 0) << tsr.out << tsr.err;
    EXPECT_TRUE(Contains(tsr.out, "VeLK TSR Loaded.\n")) << tsr.out;

    // This test follows the machine's time as the resident copy does, and
    // writes down the display at each tick it takes.
    std::string error;
    MachineSettings().virtualClock = true;
    MachineSettings().machineFile = Machine();
    EXPECT_TRUE(MachineOpenShared(Machine(), error)) << error;
    ClockStart();
    gAccount.clear();
    gLast.clear();
    SetIntVec(0x1C, WriteDownTheDisplay);
    ClockFollowStart();
    const std::vector<int> tsrCopy = Followers();
    EXPECT_EQ(tsrCopy.size(), 2u);   // the copy and this test

    std::vector<std::string> env = Env();
    env.push_back("VELK_DUMP=" + Scratch() + "/dump");
    env.push_back("VELK_KEYS=" + Scratch() + "/keys");
    env.push_back("VELK_REMOTE=" + Scratch() + "/presses");
    const pid_t velk = SpawnHostProgram(VelkBinary(), Jukebox(), Scratch(), env);
    EXPECT_GT(velk, 0);
    const int velkEnd = PidFd(velk);
    EXPECT_GE(velkEnd, 0);
    for (;;) {
      int status = 0;
      if (waitpid(velk, &status, WNOHANG) == velk) {
        run.velkExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      PlatformWaitHost(velkEnd);
    }
    close(velkEnd);
    ClockFollowStop();
    SetIntVec(0x1C, nullptr);
    run.account = gAccount;
    run.out = ReadWholeFile(Scratch() + "/out.txt");
    run.display = ReadWholeFile(Scratch() + "/dump/display.txt");
    run.screen = ReadWholeFile(Scratch() + "/dump/screen.txt");

    // Only the resident copy follows the time now; SIGTERM ends it, and it
    // leaves the machine's table of followers and its bell.
    const std::vector<int> left = Followers();
    EXPECT_EQ(left.size(), 1u);
    if (left.size() == 1) {
      const int copy = PidFd(left[0]);
      EXPECT_EQ(kill(left[0], SIGTERM), 0);
      bool ended[1] = {false};
      HostWaitEvents(&copy, 1, 10000000, ended);
      EXPECT_TRUE(ended[0]) << "velktsr did not end on SIGTERM";
      close(copy);
    }
    EXPECT_TRUE(Followers().empty());
    std::string why;
    EXPECT_TRUE(MachineBlockValid(::Machine(), why)) << why;
    for (const auto& e : fs::directory_iterator(Scratch()))
      EXPECT_FALSE(Contains(e.path().filename().string(), ".clock")) << e.path();
    return run;
  }

  TempDir dir;
};

TEST_F(EndToEndTest, TheJukeboxPlaysWithVelktsrsLinesAndTwoRunsShowTheSame) {
  const JukeboxRun first = Play();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(first.velkExit, 0) << first.out;
  EXPECT_TRUE(Contains(first.out, "velkplay /X C:\\LISTS\\ROCK.M3U\n")) << first.out;
  EXPECT_TRUE(Contains(first.out, "VELK Exited.\n")) << first.out;
  // In order: velk's menu; velktsr's lines for the first song (artist and
  // title, the time moving on, the album); after the pause press its list
  // view with the song playing marked; then, the player left by the leave
  // press, velk's display cleared at its end.
  const std::string& a = first.account;
  const size_t menu = a.find("|       >Play<       |        Quit        |");
  const size_t song = a.find("|Stone Circle - Rolli|     00:00 1/3      |    Granite 2004    |", menu);
  const size_t oneSecond = a.find("|     00:01 1/3      |", song);
  const size_t twoSeconds = a.find("|     00:02 1/3      |", oneSecond);
  const size_t listView = a.find("|   >STONE01.MP3 <   |    STONE02.MP3     |    QUEEN01.MP3     |", twoSeconds);
  EXPECT_NE(menu, std::string::npos) << a;
  EXPECT_NE(song, std::string::npos) << a;
  EXPECT_NE(oneSecond, std::string::npos) << a;
  EXPECT_NE(twoSeconds, std::string::npos) << a;
  EXPECT_NE(listView, std::string::npos) << a;
  // Paused, the list view stays until the player is left: the second song
  // never started.
  EXPECT_FALSE(Contains(a, "2/3")) << a;
  EXPECT_TRUE(a.size() > 2 && a.substr(a.rfind('\n', a.size() - 2) + 12) ==
                                  "|" + std::string(20, ' ') + "|" + std::string(20, ' ') + "|" + std::string(20, ' ') +
                                      "|" + std::string(20, ' ') + "|\n")
      << a;

  const JukeboxRun second = Play();
  ASSERT_FALSE(HasFatalFailure());
  // The tick-by-tick account of a second run is not compared: on a loaded
  // machine a display change can still be written down a tick apart, or a
  // display half drawn at a tick seen in one run only. What the run leaves
  // is the same.
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.display, first.display);
  EXPECT_EQ(second.screen, first.screen);
}

}  // namespace
