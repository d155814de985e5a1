// A program that cannot start, on a terminal: its message, drawn into the PC
// screen of the live view, stays readable on the terminal once the view has
// ended (after ESC[?1049l), once and as plain UTF-8 text; a normal end, a
// quit and a signal leave nothing there, and a headless run or a dumb
// terminal prints each line once, as before.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=30\r\n"
    "Disp2=Quit\r\nData2=Quit\r\n";
constexpr char kConfig[] = "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

const std::string kEnterView = "\x1b[?1049h";
const std::string kLeaveView = "\x1b[?1049l";

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

class FatalMessageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Starts `binary` on a pseudo-terminal of 110x30 in the jukebox folder,
  // on a private machine and the virtual clock.
  void Start(const std::string& binary, const std::string& term = "xterm") {
    winsize size{};
    size.ws_col = 110;
    size.ws_row = 30;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      for (const char* v : {"VELK_KEYS", "VELK_DUMP", "VELK_DRIVES", "COMSPEC", "VELK_KEYMAP", "VELK_LCDD"})
        unsetenv(v);
      setenv("VELK_CLOCK", "virtual", 1);
      setenv("VELK_MACHINE", "private", 1);
      setenv("TERM", term.c_str(), 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Reads what the program shows for up to 100 ms; false at the
  // terminal's end (the program and its terminal have gone).
  bool ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    shown_.append(buf, size_t(n));
    return true;
  }

  // Reads until `text` has appeared (at most 30 s).
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (shown_.find(text) != std::string::npos) return true;
      if (!ReadSome()) return shown_.find(text) != std::string::npos;
    }
    return false;
  }

  // Reads to the end and waits for the program: its exit code (128 + the
  // signal), -1 when it did not end within 30 s.
  int Finish() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until && ReadSome()) {
    }
    int status = 0;
    for (;;) {
      const pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) break;
      if (got < 0 || std::chrono::steady_clock::now() >= until) return -1;
      ReadSome();
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // What the terminal shows after the view ended.
  std::string AfterView() const {
    const size_t at = shown_.rfind(kLeaveView);
    return at == std::string::npos ? std::string("(the view never ended)") : shown_.substr(at + kLeaveView.size());
  }

  std::string Tail() const {
    std::string out;
    for (char c : shown_.substr(shown_.size() > 1500 ? shown_.size() - 1500 : 0))
      out += (unsigned char)c < 0x20 ? std::string("^") + char(c + 64) : std::string(1, c);
    return out;
  }

  TempDir dir;
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string shown_;
};

TEST_F(FatalMessageTest, WithoutVelkCfgTheTerminalShowsWhyAfterTheView) {
  Start(VelkBinary());
  EXPECT_EQ(Finish(), 1) << Tail();
  ASSERT_NE(shown_.find(kEnterView), std::string::npos) << Tail();
  // The lines the PC screen held, as plain text (the terminal's own line
  // ends), and nothing else.
  EXPECT_EQ(AfterView(), "VeLK 1.49b2 Start\r\nError opening VELK.CFG\r\n") << Tail();
}

TEST_F(FatalMessageTest, EachProgramsStartUpMessageOutlivesItsView) {
  struct Case {
    const char* what;
    std::string binary;
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
    int exitCode;
  } cases[] = {
      {"velk, a display of five lines",
       VelkBinary(),
       {{"VELK.CFG", kConfig},
        {"velkmenu.cfg", kMenu},
        {"velklcd.cfg", "[LCD Settings]\r\nlcdlines=5\r\nlcdlength=20\r\nLCD=Panel\r\n[Panel]\r\nLCDType=1\r\n"}},
       "Error in LCD config file velklcd.cfg: lcdlines must be 0 to 4!",
       1},
      // velk stops here with code 0, as on DOS: still a start-up that failed.
      {"velk, a playlist folder without its backslash",
       VelkBinary(),
       {{"VELK.CFG", "[Player Settings]\r\nPlaylistDir=C:\\LISTS\r\n"},
        {"velkmenu.cfg", kMenu},
        {"velklcd.cfg", "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Panel\r\n[Panel]\r\nLCDType=1\r\n"}},
       "PlayListDirectory must end in '\\' !",
       0},
      {"velktsr without velktsr.cfg", BuildDir() + "/tsr/velktsr", {}, "Loading config...VELKTSR.CFG not found!", 1},
      {"remchk without VELK.CFG", BuildDir() + "/remchk/remchk", {}, "Error opening VELK.CFG", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : dir.List()) dir.Remove(name);
    for (const auto& [name, text] : c.files) dir.WriteFile(name, text);
    shown_.clear();
    ended_ = false;
    if (master_ >= 0) close(master_);
    Start(c.binary);
    EXPECT_EQ(Finish(), c.exitCode) << Tail();
    const std::string after = AfterView();
    EXPECT_EQ(Count(after, c.message + "\r\n"), 1u) << Tail();
    // Plain lines: no escape sequence of the view.
    EXPECT_EQ(after.find('\x1b'), std::string::npos) << Tail();
  }
}

TEST_F(FatalMessageTest, AQuitLeavesNothingBehindTheView) {
  WriteJukebox(dir, kMenu, kConfig);
  Start(VelkBinary());
  ASSERT_TRUE(WaitFor("Artist")) << Tail();
  // The exit key on the start menu, and yes to its question.
  ASSERT_EQ(write(master_, "-", 1), 1);
  ASSERT_TRUE(WaitFor("Quit")) << Tail();
  ASSERT_EQ(write(master_, "\r", 1), 1);
  EXPECT_EQ(Finish(), 0) << Tail();
  EXPECT_EQ(AfterView(), "") << Tail();
}

TEST_F(FatalMessageTest, AnEndBySignalLeavesNothingBehindTheView) {
  WriteJukebox(dir, kMenu, kConfig);
  Start(VelkBinary());
  ASSERT_TRUE(WaitFor("Artist")) << Tail();
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(Finish(), 128 + SIGTERM) << Tail();
  EXPECT_EQ(AfterView(), "") << Tail();
}

TEST_F(FatalMessageTest, ADumbTerminalGetsEachLineOnceAsBefore) {
  Start(VelkBinary(), "dumb");
  EXPECT_EQ(Finish(), 1) << Tail();
  EXPECT_EQ(shown_.find(kEnterView), std::string::npos) << Tail();
  EXPECT_EQ(Count(shown_, "Error opening VELK.CFG"), 1u) << Tail();
}

TEST_F(FatalMessageTest, AHeadlessRunPrintsTheLinesOnStdoutOnly) {
  const std::string scratch = dir.HostPath("run");
  std::filesystem::create_directories(scratch);
  const std::string jukebox = dir.HostPath("jukebox");
  std::filesystem::create_directories(jukebox);
  HostRun r = RunHostProgram(VelkBinary(), {}, jukebox, scratch, {"VELK_CLOCK=virtual"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "VeLK 1.49b2 Start\nError opening VELK.CFG\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
