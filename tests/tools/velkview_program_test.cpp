// The built velkview beside a running jukebox, each on a pseudo-terminal of
// its own and sharing one machine file: it draws the jukebox's glass and
// screen, its keys press the emulated remote's buttons (and the jukebox
// follows them), q leaves and gives the terminal back; --snapshot writes the
// glass a finished run left in its machine file as a PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/displays/hd44780_font.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=[Start Menu]\r\n"
    "Disp2=Quit\r\nData2=Quit\r\n";
constexpr char kConfig[] =
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n"
    "[IR Settings]\r\nUseIR=1\r\nComport=1\r\nOBRI=OBRI.MAP\r\nMPXPlay=MPX.MAP\r\n";

std::string VelkViewBinary() { return BuildDir() + "/frontend/velkview"; }

// One program on a pseudo-terminal of its own.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  bool ended = false;
  int status = 0;
  std::string shown;
  size_t from = 0;

  void Start(const std::string& binary, const std::vector<std::string>& args, const std::string& folder,
             const std::vector<std::pair<std::string, std::string>>& env, unsigned short columns,
             unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      for (const char* v : {"VELK_KEYS", "VELK_MACHINE", "VELK_DUMP", "VELK_DRIVES", "COMSPEC", "VELK_KEYMAP",
                            "VELK_COM1", "VELK_REMOTE"})
        unsetenv(v);
      setenv("TERM", "xterm", 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }

  // Reads what the program shows until `text` appears after what was found
  // last (at most 30 s).
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      const size_t at = shown.find(text, from);
      if (at != std::string::npos) {
        from = at + text.size();
        return true;
      }
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        shown.append(buf, size_t(n));
      }
    }
    return false;
  }

  // Waits for the end of the program (at most 30 s), reading what it shows.
  bool WaitEnd() {
    for (int i = 0; i < 300 && !ended; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        // What it wrote before it ended may still wait in the terminal.
        for (;;) {
          pollfd p{master, POLLIN, 0};
          char buf[4096];
          const ssize_t n = poll(&p, 1, 0) > 0 ? read(master, buf, sizeof buf) : 0;
          if (n <= 0) break;
          shown.append(buf, size_t(n));
        }
        break;
      }
      pollfd p{master, POLLIN, 0};
      char buf[4096];
      // Once the program has closed its terminal the master reads nothing
      // more at once: then only the end is waited for.
      const ssize_t n = poll(&p, 1, 100) > 0 ? read(master, buf, sizeof buf) : 0;
      if (n > 0) {
        shown.append(buf, size_t(n));
      } else if (n < 0) {
        poll(nullptr, 0, 100);
      }
    }
    return ended;
  }

  void Type(const std::string& keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  bool Raw() const {
    termios t{};
    if (tcgetattr(master, &t) != 0) return false;
    return (t.c_lflag & (ICANON | ECHO)) == 0;
  }

  std::string Tail() const {
    std::string out;
    for (char c : shown.substr(shown.size() > 1500 ? shown.size() - 1500 : 0))
      out += (unsigned char)c < 0x20 ? std::string("^") + char(c + 64) : std::string(1, c);
    return out;
  }

  ~PtyRun() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
};

class VelkViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteJukebox(dir, kMenu, kConfig);
    // The remote's buttons "down" (it types 2) and "up" (8).
    dir.WriteFile("OBRI.MAP", "3,50=258\r\n9,56=257\r\n");
    std::filesystem::create_directories(Scratch());
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Machine() const { return Scratch() + "/MACHINE.VLK"; }

  TempDir dir;
};

TEST_F(VelkViewTest, DrawsTheRunningJukeboxPressesItsRemoteAndLeavesOnQ) {
  PtyRun velk;
  velk.Start(VelkBinary(), {}, dir.Path(),
             {{"VELK_MACHINE", Machine()}, {"VELK_COM1", "irman"}}, 110, 30);
  ASSERT_TRUE(velk.WaitFor(">Artist<")) << velk.Tail();

  PtyRun view;
  view.Start(VelkViewBinary(), {Machine()}, Scratch(), {}, 110, 32);
  ASSERT_TRUE(view.WaitFor("\x1b[?1049h")) << view.Tail();
  // The glass framed beside the PC screen, in the column after it and a
  // blank one, as the jukebox's own view draws it; the menu on it.
  ASSERT_TRUE(view.WaitFor("HD44780 4x20")) << view.Tail();
  EXPECT_NE(view.shown.find("\x1b[1;82H\xe2\x94\x8c"), std::string::npos) << view.Tail();
  EXPECT_NE(view.shown.find(">Artist<"), std::string::npos) << view.Tail();
  EXPECT_NE(view.shown.find("q or Esc"), std::string::npos) << view.Tail();
  EXPECT_TRUE(view.Raw());

  // Down presses the button that types 2: the jukebox moves to Quit, and
  // the view shows it.
  view.Type("\x1b[B");
  ASSERT_TRUE(view.WaitFor("Pressed 000000000102")) << view.Tail();
  ASSERT_TRUE(velk.WaitFor(">Quit<")) << velk.Tail();
  ASSERT_TRUE(view.WaitFor(">Quit<")) << view.Tail();
  // And 8 the button that types 8: back up.
  view.Type("8");
  ASSERT_TRUE(view.WaitFor(">Artist<")) << view.Tail();

  view.Type("q");
  ASSERT_TRUE(view.WaitEnd()) << view.Tail();
  ASSERT_TRUE(WIFEXITED(view.status));
  EXPECT_EQ(WEXITSTATUS(view.status), 0);
  EXPECT_NE(view.shown.find("\x1b[?1049l", view.from), std::string::npos) << view.Tail();
  EXPECT_FALSE(view.Raw());
  // The jukebox runs on.
  EXPECT_EQ(waitpid(velk.pid, nullptr, WNOHANG), 0);
}

TEST_F(VelkViewTest, EscLeavesToo) {
  PtyRun velk;
  velk.Start(VelkBinary(), {}, dir.Path(), {{"VELK_MACHINE", Machine()}}, 110, 30);
  ASSERT_TRUE(velk.WaitFor(">Artist<")) << velk.Tail();
  PtyRun view;
  view.Start(VelkViewBinary(), {}, Scratch(), {{"VELK_MACHINE", Machine()}}, 110, 32);
  ASSERT_TRUE(view.WaitFor(">Artist<")) << view.Tail();
  // Without an emulated receiver a key says so and presses nothing.
  view.Type("2");
  ASSERT_TRUE(view.WaitFor("No emulated remote")) << view.Tail();
  view.Type("\x1b");
  ASSERT_TRUE(view.WaitEnd()) << view.Tail();
  ASSERT_TRUE(WIFEXITED(view.status));
  EXPECT_EQ(WEXITSTATUS(view.status), 0);
}

TEST_F(VelkViewTest, AResizeDrawsTheNewLayout) {
  PtyRun velk;
  velk.Start(VelkBinary(), {}, dir.Path(), {{"VELK_MACHINE", Machine()}}, 110, 30);
  ASSERT_TRUE(velk.WaitFor(">Artist<")) << velk.Tail();
  PtyRun view;
  view.Start(VelkViewBinary(), {Machine()}, Scratch(), {}, 110, 32);
  ASSERT_TRUE(view.WaitFor("HD44780 4x20")) << view.Tail();
  // 80 columns: the glass goes under the PC screen, its help under it.
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 40;
  ASSERT_EQ(ioctl(view.master, TIOCSWINSZ, &size), 0);
  ASSERT_TRUE(view.WaitFor("\x1b[26;1H\xe2\x94\x8c\xe2\x94\x80HD44780 4x20")) << view.Tail();
  ASSERT_TRUE(view.WaitFor("\x1b[32;1HKeys press the remote")) << view.Tail();
  view.Type("q");
  ASSERT_TRUE(view.WaitEnd()) << view.Tail();
}

// The live view of the same case: the module's frame only, and with --all
// the HD44780's above it.
TEST_F(VelkViewTest, TheLiveViewDrawsTheDisplayDrivenAndWithAllEvery) {
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::string lcd = ReadWholeFile((source / "tools/demo/velklcd.cfg").string());
  const size_t at = lcd.find("LCD=Parallel LCD");
  ASSERT_NE(at, std::string::npos) << "the example velklcd.cfg has no LCD= line";
  dir.WriteFile("velklcd.cfg", lcd.replace(at, 16, "LCD=Serial LCD"));
  const HostRun velk =
      RunVelkHeadless(dir.Path(), Scratch(), {}, "", false, {"VELK_MACHINE=" + Machine(), "VELK_COM2=lcd-serial"});
  ASSERT_EQ(velk.exitCode, 3) << velk.err;
  for (const bool all : {false, true}) {
    PtyRun view;
    std::vector<std::string> args;
    if (all) args.push_back("--all");
    args.push_back(Machine());
    view.Start(VelkViewBinary(), args, Scratch(), {}, 110, 40);
    if (all) ASSERT_TRUE(view.WaitFor("HD44780 4x20")) << view.Tail();
    ASSERT_TRUE(view.WaitFor("Serial 4x20")) << view.Tail();
    ASSERT_TRUE(view.WaitFor(">Artist<")) << view.Tail();
    ASSERT_TRUE(view.WaitFor("Keys press the remote")) << view.Tail();
    view.Type("q");
    ASSERT_TRUE(view.WaitEnd()) << view.Tail();
    EXPECT_EQ(view.shown.find("HD44780") != std::string::npos, all) << view.Tail();
  }
}

TEST_F(VelkViewTest, TheLiveViewNeedsATerminalAndAMachineFile) {
  HostRun run = RunHostProgram(VelkViewBinary(), {Machine()}, Scratch(), Scratch(), {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "velkview: no running jukebox's machine file at " + Machine() + "\n");
  EXPECT_FALSE(std::filesystem::exists(Machine()));
  ASSERT_EQ(RunVelkHeadless(dir.Path(), Scratch(), {}, "", false, {"VELK_MACHINE=" + Machine()}).exitCode, 3);
  run = RunHostProgram(VelkViewBinary(), {Machine()}, Scratch(), Scratch(), {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("the live view needs a terminal"), std::string::npos) << run.err;
}

bool DecodePng(const std::string& png, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  image.format = PNG_FORMAT_RGB;
  width = int(image.width);
  height = int(image.height);
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// The lines of a dump file.
std::vector<std::string> DumpLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  return lines;
}

// The dots of a 4x20 glass whose top edge is `top` pixels down a picture at
// 2 pixels a dot that are not lit as the ROM pattern of `lines` there.
int WrongDots(const std::vector<uint8_t>& rgb, int width, int top, const std::vector<std::string>& lines) {
  int wrong = 0;
  for (int line = 0; line < 4; ++line) {
    for (int column = 0; column < 20; ++column) {
      uint8_t rows[8];
      if (!Hd44780FontRows(uint8_t(lines[size_t(line)][size_t(column)]), rows)) return -1;
      for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 5; ++c) {
          const int x = (2 + column * 6 + c) * 2, y = top + (2 + line * 9 + r) * 2;
          const bool lit = rgb[size_t(y * width + x) * 3] < 0x40;
          if (lit != bool(rows[r] & (0x10 >> c))) ++wrong;
        }
      }
    }
  }
  return wrong;
}

// 4x20 cells of 5x8 dots, a dot between them, two around; 2 pixels a dot.
constexpr int kGlassWidth = (4 + 20 * 6 - 1) * 2;
constexpr int kGlassHeight = (4 + 4 * 9 - 1) * 2;

TEST_F(VelkViewTest, ASnapshotOfAFinishedRunShowsTheTextOfItsDump) {
  const HostRun velk = RunVelkHeadless(dir.Path(), Scratch(), {}, "", false, {"VELK_MACHINE=" + Machine()});
  ASSERT_EQ(velk.exitCode, 3) << velk.err;
  const std::string text = ReadWholeFile(Scratch() + "/dump/display.txt");
  const std::string png = Scratch() + "/glass.png";
  const HostRun run = RunHostProgram(VelkViewBinary(), {"--snapshot", png, "--scale", "2", Machine()}, Scratch(),
                                     Scratch(), {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePng(ReadWholeFile(png), width, height, rgb));
  ASSERT_EQ(width, kGlassWidth);
  ASSERT_EQ(height, kGlassHeight);
  // Each cell's dots are lit as the ROM pattern of the dump's byte there.
  const std::vector<std::string> lines = DumpLines(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(WrongDots(rgb, width, 0, lines), 0);
}

// LCD= names the serial display, VELK_COM2 hangs the emulated module there
// and VELK_LPT1 keeps its default HD44780, which nothing drives: the
// picture is the module's glass; with --all the blank HD44780's is above it.
TEST_F(VelkViewTest, TheSnapshotIsOfTheDisplayDrivenAndWithAllOfEvery) {
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::string lcd = ReadWholeFile((source / "tools/demo/velklcd.cfg").string());
  const size_t at = lcd.find("LCD=Parallel LCD");
  ASSERT_NE(at, std::string::npos) << "the example velklcd.cfg has no LCD= line";
  dir.WriteFile("velklcd.cfg", lcd.replace(at, 16, "LCD=Serial LCD"));
  const HostRun velk =
      RunVelkHeadless(dir.Path(), Scratch(), {}, "", false, {"VELK_MACHINE=" + Machine(), "VELK_COM2=lcd-serial"});
  ASSERT_EQ(velk.exitCode, 3) << velk.err;
  const std::vector<std::string> lines = DumpLines(ReadWholeFile(Scratch() + "/dump/display.txt"));
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_NE(lines[0].find("Artist"), std::string::npos) << lines[0];
  const std::string png = Scratch() + "/glass.png";
  HostRun run = RunHostProgram(VelkViewBinary(), {"--snapshot", png, "--scale", "2", Machine()}, Scratch(),
                               Scratch(), {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePng(ReadWholeFile(png), width, height, rgb));
  ASSERT_EQ(width, kGlassWidth);
  ASSERT_EQ(height, kGlassHeight);
  EXPECT_EQ(WrongDots(rgb, width, 0, lines), 0);
  // Every glass, in the glass order: LPT1's blank one, a band, the module's.
  run = RunHostProgram(VelkViewBinary(), {"--snapshot", png, "--scale", "2", "--all", Machine()}, Scratch(),
                       Scratch(), {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(DecodePng(ReadWholeFile(png), width, height, rgb));
  ASSERT_EQ(width, kGlassWidth);
  const int band = 2 * 2;
  ASSERT_EQ(height, 2 * kGlassHeight + band);
  EXPECT_EQ(WrongDots(rgb, width, 0, std::vector<std::string>(4, std::string(20, ' '))), 0);
  EXPECT_EQ(WrongDots(rgb, width, kGlassHeight + band, lines), 0);
  EXPECT_EQ(rgb[size_t(kGlassHeight * width) * 3], 0x20);  // the bezel between them
}

}  // namespace
