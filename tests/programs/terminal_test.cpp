// velk on a pseudo-terminal: the display drawn beside the PC screen, raw
// mode and a full redraw after a stop (SIGSTOP then SIGCONT, and the stop
// key), and a new layout when the window changes size.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=30\r\n"
    "Disp2=Quit\r\nData2=Quit\r\n"
    "Disp3=Hello\r\nData3=SHELL ECHO Hello from outside\r\n";
constexpr char kConfig[] = "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

const std::string kEnterView = "\x1b[?1049h";
const std::string kLeaveView = "\x1b[?1049l";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteJukebox(dir, kMenu, kConfig); }
  void TearDown() override {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void StartVelk(unsigned short columns, unsigned short rows) {
    const std::string binary = VelkBinary();
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      for (const char* v : {"VELK_KEYS", "VELK_MACHINE", "VELK_DUMP", "VELK_DRIVES", "COMSPEC", "VELK_KEYMAP"})
        unsetenv(v);
      setenv("VELK_CLOCK", "virtual", 1);
      setenv("VELK_MACHINE", "private", 1);
      if (!dump_.empty()) setenv("VELK_DUMP", dump_.c_str(), 1);
      if (!keymap_.empty()) setenv("VELK_KEYMAP", keymap_.c_str(), 1);
      setenv("TERM", term_.c_str(), 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Reads what velk shows until `text` appears after what was found last
  // (at most 30 s: a velk that never shows it fails the test, not hangs it).
  bool WaitFor(const std::string& text, int tries = 300) {
    for (int i = 0; i < tries; ++i) {
      const size_t at = shown_.find(text, from_);
      if (at != std::string::npos) {
        from_ = at + text.size();
        return true;
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        shown_.append(buf, size_t(n));
      }
    }
    return false;
  }

  void Type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

  bool Raw() {
    termios t{};
    EXPECT_EQ(tcgetattr(master_, &t), 0);
    return (t.c_lflag & (ICANON | ECHO)) == 0;
  }

  // As a shell does when a job stops: its own (cooked) mode back.
  void Cooked() {
    termios t{};
    ASSERT_EQ(tcgetattr(master_, &t), 0);
    t.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(master_, TCSANOW, &t), 0);
  }

  std::string Tail() const {
    std::string out;
    for (char c : shown_.substr(shown_.size() > 2000 ? shown_.size() - 2000 : 0))
      out += (unsigned char)c < 0x20 ? std::string("^") + char(c + 64) : std::string(1, c);
    return out;
  }

  TempDir dir;
  std::string dump_;
  std::string term_ = "xterm";
  std::string keymap_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string shown_;
  size_t from_ = 0;
};

TEST_F(TerminalTest, TheDisplayIsFramedBesideTheScreen) {
  StartVelk(110, 30);
  ASSERT_TRUE(WaitFor("HD44780 4x20")) << Tail();
  // Its frame starts in the column after the screen and a blank one.
  EXPECT_NE(shown_.find("\x1b[1;82H\xe2\x94\x8c"), std::string::npos) << Tail();
  ASSERT_TRUE(WaitFor("Artist")) << Tail();
  EXPECT_TRUE(Raw());
}

// On a terminal the arrow keys move in the menus by themselves: Down goes
// from "Artist" to "Quit", whose Enter asks. With VELK_KEYMAP=scan the
// arrow is the PC's own key, which the menus do not know, and Enter opens
// the artist search.
TEST_F(TerminalTest, TheArrowKeysMoveInTheMenusUnlessTheScanKeymapIsAsked) {
  struct Case {
    const char* keymap;
    const char* shown;
  } cases[] = {{"", "Quit Player?"}, {"scan", "Artist:"}};
  for (const Case& c : cases) {
    keymap_ = c.keymap;
    shown_.clear();
    from_ = 0;
    StartVelk(110, 30);
    ASSERT_TRUE(WaitFor("Artist")) << Tail();
    Type("\x1b[B");
    Type("\r");
    EXPECT_TRUE(WaitFor(c.shown)) << c.keymap << Tail();
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
    master_ = -1;
  }
  ended_ = true;
}

TEST_F(TerminalTest, ContinuingAfterAStopTakesRawModeAgainAndRedrawsAll) {
  StartVelk(110, 30);
  ASSERT_TRUE(WaitFor("Artist")) << Tail();
  ASSERT_EQ(kill(pid_, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
  ASSERT_TRUE(WIFSTOPPED(status));
  Cooked();
  ASSERT_FALSE(Raw());
  ASSERT_EQ(kill(pid_, SIGCONT), 0);
  ASSERT_TRUE(WaitFor(kEnterView)) << Tail();
  // Drawn whole again: the display's frame and the menu.
  ASSERT_TRUE(WaitFor("HD44780 4x20")) << Tail();
  EXPECT_TRUE(Raw());
}

TEST_F(TerminalTest, TheStopKeyGivesTheTerminalBackFirst) {
  StartVelk(110, 30);
  ASSERT_TRUE(WaitFor("Artist")) << Tail();
  // Ctrl-Z: velk leaves its screen and gives the old mode back. With no
  // shell here to continue it, the system drops the stop, and velk takes
  // the terminal again at once.
  ASSERT_EQ(write(master_, "\x1a", 1), 1);
  ASSERT_TRUE(WaitFor(kLeaveView)) << Tail();
  ASSERT_TRUE(WaitFor(kEnterView)) << Tail();
  ASSERT_TRUE(WaitFor("HD44780 4x20")) << Tail();
  EXPECT_TRUE(Raw());
}

TEST_F(TerminalTest, AResizeRedrawsInTheNewLayout) {
  StartVelk(110, 30);
  ASSERT_TRUE(WaitFor("Artist")) << Tail();
  winsize small{};
  small.ws_col = 80;
  small.ws_row = 24;
  // The system sends SIGWINCH to velk, the terminal's foreground.
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &small), 0);
  ASSERT_TRUE(WaitFor("Terminal 80x24 is too small")) << Tail();
  ASSERT_TRUE(WaitFor("HD44780 4x20")) << Tail();
  // Still running: a resize is no end.
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(WaitFor(kLeaveView)) << Tail();
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  ended_ = true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
}

TEST_F(TerminalTest, AnOutsideProgramWritesIntoThePcScreenAndIsLogged) {
  dump_ = dir.HostPath("dump");
  StartVelk(110, 30);
  ASSERT_TRUE(WaitFor("Artist")) << Tail();
  Type("22\r");   // down twice: Hello, which runs ECHO through the interpreter
  // Drawn into the PC screen as it came; only the cells that change are
  // drawn, and the blanks between the words were blank before.
  ASSERT_TRUE(WaitFor("Hello")) << Tail();
  ASSERT_TRUE(WaitFor("from")) << Tail();
  ASSERT_TRUE(WaitFor("outside")) << Tail();
  // The terminal never left the jukebox's screen.
  EXPECT_EQ(shown_.find(kLeaveView), std::string::npos) << Tail();
  // The interpreter's own output stays until a key.
  ASSERT_TRUE(WaitFor("continue")) << Tail();
  Type(" ");
  // The log is written once the program has ended.
  for (int i = 0; i < 300 && !std::filesystem::exists(dump_ + "/velkcmd.log"); ++i) WaitFor("\x01never", 1);
  const std::string log = ReadWholeFile(dump_ + "/velkcmd.log");
  EXPECT_NE(log.find("/C ECHO Hello from outside\n"), std::string::npos) << log;
  EXPECT_NE(log.find("exit code: 0"), std::string::npos) << log;
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  ASSERT_TRUE(WaitFor(kLeaveView)) << Tail();
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  ended_ = true;
}

TEST_F(TerminalTest, ADumbTerminalStillGivesTheKeysAsTheyAreTyped) {
  // The terminal velk gives an outside program says TERM=dumb: plain lines
  // instead of the drawn screen, but a key is still a key at once (a player's
  // Esc), not the end of a line.
  term_ = "dumb";
  StartVelk(80, 25);
  ASSERT_TRUE(WaitFor("VeLK 1.49b2 Start")) << Tail();
  EXPECT_EQ(shown_.find(kEnterView), std::string::npos) << Tail();
  EXPECT_TRUE(Raw());
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  ended_ = true;
  EXPECT_FALSE(Raw());   // given back as it was
}

}  // namespace
