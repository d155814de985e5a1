// The idle check: the built velk on a pseudo-terminal, on the real clock,
// left 10 s each at a menu, at the phone-pad prompt ("Artist:"), in a
// scrolling message box with no scroll pause set, and in the text entry of a
// file name. A jukebox sits in these for hours: each time
// velk may use at most 1% of a core (its user and system time, from
// /proc/<pid>/stat). Takes about 55 s; CTest label "idle".
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=30\r\n"
    "Disp2=Save\r\nData2=24\r\n"
    "Disp3=Browse\r\nData3=21\r\n"
    "Disp4=Quit\r\nData4=Quit\r\n";
constexpr char kConfig[] = "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";
// Help boxes off, so that the save goes straight to the file name.
constexpr char kState[] = "1.49b2\r\nNo Name\r\n0\r\n0\r\n0\r\n";

constexpr int kIdleSeconds = 10;
// A core's share velk may use while it waits; a sanitizer build, whose every
// instruction costs several, is given VELK_IDLE_MOST by the build.
const double kMostCpuShare = getenv("VELK_IDLE_MOST") != nullptr ? atof(getenv("VELK_IDLE_MOST")) : 0.01;

using Clock = std::chrono::steady_clock;

class IdleCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteJukebox(dir, kMenu, kConfig);
    dir.WriteFile("velk.ini", kState);
  }
  void TearDown() override {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void StartVelk() {
    const std::string binary = VelkBinary();
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // The child: velk in the jukebox folder, no machine settings but the
      // defaults (real clock, the terminal for keys and screen).
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      for (const char* v : {"VELK_CLOCK", "VELK_KEYS", "VELK_MACHINE", "VELK_DUMP", "VELK_DRIVES", "COMSPEC"})
        unsetenv(v);
      setenv("VELK_MACHINE", "private", 1);
      setenv("TERM", "xterm", 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Reads what velk shows for `ms` milliseconds (the pseudo-terminal must be
  // drained, or velk would block on a full one).
  void Pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, int(left)) > 0) {
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return;
        shown_.append(buf, size_t(n));
      }
    }
  }

  // Pumps until `text` has been shown since the last call (at most 30 s).
  // Only the cells that change are drawn, so `text` must be a word that
  // was not on the screen at that place before.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      const size_t at = shown_.find(text, from_);
      if (at != std::string::npos) {
        from_ = at + text.size();
        return true;
      }
      Pump(100);
    }
    return false;
  }

  void Type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

  // The end of what was shown, its control bytes made visible.
  std::string Tail() const {
    std::string out;
    for (char c : shown_.substr(shown_.size() > 3000 ? shown_.size() - 3000 : 0))
      out += (unsigned char)c < 0x20 ? std::string("^") + char(c + 64) : std::string(1, c);
    return out;
  }

  // velk's user and system time so far, in seconds.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    // Fields from the state on: utime and stime are the 12th and 13th.
    for (int i = 1; i <= 13 && fields >> f; ++i) {
      if (i == 12) utime = std::atol(f.c_str());
      if (i == 13) stime = std::atol(f.c_str());
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }

  // The share of a core velk uses while left alone for kIdleSeconds.
  double IdleShare() {
    Pump(1000);   // what the last key started settles
    const double before = CpuSeconds();
    const auto start = Clock::now();
    Pump(kIdleSeconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return (CpuSeconds() - before) / wall;
  }

  TempDir dir;
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string shown_;
  size_t from_ = 0;
};

TEST_F(IdleCheck, VelkSleepsAtAMenuThePhonePadPromptAMessageBoxAndTheTextEntry) {
  StartVelk();
  ASSERT_TRUE(WaitFor("Save")) << "no start menu: " << Tail();
  const double menu = IdleShare();
  EXPECT_LE(menu, kMostCpuShare) << "at the start menu";

  Type("\r");   // Artist: the phone-pad prompt
  ASSERT_TRUE(WaitFor("Artist:")) << "no phone-pad prompt: " << Tail();
  const double pad = IdleShare();
  EXPECT_LE(pad, kMostCpuShare) << "at the phone-pad prompt";

  Type("\r");    // no letters: nothing found, back at the menu
  ASSERT_TRUE(WaitFor("Loading")) << Tail();
  Pump(3000);
  Type("22\r");  // Browse with no songs: a message box that scrolls
  ASSERT_TRUE(WaitFor("[OK]")) << "no message box: " << Tail();
  const double box = IdleShare();
  EXPECT_LE(box, kMostCpuShare) << "in a message box";
  Type("\r");     // OK: back at the start menu, on its first entry
  // The box scrolled, so the letters of "Artist" that its last frame had in
  // the same cells are not drawn again: the menu's moving mark after the
  // entry (column 44) shows that the menu is back.
  ASSERT_TRUE(WaitFor("\x1b[1;44H<")) << Tail();
  Pump(3000);
  Type("2\r");   // Save: the text entry of the file name, after 2 s
  ASSERT_TRUE(WaitFor("Filename")) << "no file name entry: " << Tail();
  Pump(2500);
  const double entry = IdleShare();
  EXPECT_LE(entry, kMostCpuShare) << "in the text entry";

  // The terminal's jukebox ends on SIGTERM through its shut-down too.
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  Pump(2000);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  ended_ = true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  EXPECT_TRUE(dir.Exists("velk.ini"));
  std::printf("idle CPU share: menu %.4f, phone pad %.4f, message box %.4f, text entry %.4f\n", menu, pad, box,
              entry);
}

}  // namespace
