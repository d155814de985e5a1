// The built velk mirroring its display to a real LCDd (Debian's lcdproc):
// LCDd runs in the foreground on a free local port with its text driver, the
// test reads the frames LCDd prints, and velk's menus appear on them as on
// the emulated glass. Skipped, with the reason, where LCDd cannot start.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Options\r\nData1=[Options]\r\n"
    "Disp2=Play\r\nData2=80\r\n"
    "Disp3=Quit\r\nData3=Quit\r\n"
    "[Options]\r\n"
    "Disp1=Help {x}\r\nData1=80\r\n"
    "Disp2=Back\r\nData2=[Start Menu]\r\n";
constexpr char kConfig[] = "[Startup]\r\nStartLine1=Hello\r\n[Player Settings]\r\nPlaylistDir=C:\\LISTS\\\r\n";

std::string FindLcdd() {
  for (const char* p : {"/usr/sbin/LCDd", "/usr/local/sbin/LCDd", "/usr/bin/LCDd"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// The folder of LCDd's drivers that holds the text driver.
std::string FindTextDriver() {
  std::vector<std::string> folders = {"/usr/lib/lcdproc", "/usr/local/lib/lcdproc"};
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib", ec))
    if (e.is_directory(ec)) folders.push_back(e.path().string() + "/lcdproc");
  for (const std::string& f : folders)
    if (fs::exists(f + "/text.so", ec)) return f;
  return "";
}

uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// A program this test started, ended by it at the latest when the test goes.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      Wait();
    }
  }
  // Its exit code (128 + the signal).
  int Wait() {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// Starts `argv` in `folder` with `env` over the environment without VELK_
// settings; stdin from `in` (-1: /dev/null), stdout into `out`, stderr into
// the file `errFile`.
bool Spawn(Child& child, const std::vector<std::string>& argv, const std::string& folder,
           const std::vector<std::string>& env, int in, int out, const std::string& errFile) {
  std::vector<std::string> envTexts;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("VELK_", 0) != 0 && std::string(*e).rfind("PATH=", 0) != 0) envTexts.push_back(*e);
  envTexts.insert(envTexts.end(), env.begin(), env.end());
  std::vector<std::string> args = argv;
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> a = pointers(args);
  std::vector<char*> e = pointers(envTexts);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const int rc = posix_spawn(&child.pid, args[0].c_str(), &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) child.pid = -1;
  return rc == 0;
}

// The whole frames LCDd's text driver printed: the rows between the "|"
// marks, each frame closed by its lower border (a frame still being
// printed is left for the next look).
std::vector<std::vector<std::string>> Frames(const std::string& output) {
  std::vector<std::vector<std::string>> frames;
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t nl; (nl = output.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = output.substr(start, nl - start);
    if (line.size() >= 2 && line.front() == '|' && line.back() == '|') {
      rows.push_back(line.substr(1, line.size() - 2));
    } else {
      if (!rows.empty() && line.rfind("+-", 0) == 0) frames.push_back(rows);
      rows.clear();
    }
  }
  return frames;
}

bool FrameHas(const std::vector<std::string>& frame, const std::string& part) {
  for (const std::string& row : frame)
    if (row.find(part) != std::string::npos) return true;
  return false;
}

class LcddProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Scratch());
    fs::create_directories(Scratch() + "/path");
    fs::create_directories(Scratch() + "/dump");
    WriteJukebox(dir, kMenu, kConfig);
  }
  void TearDown() override {
    if (lcddOut >= 0) close(lcddOut);
    fs::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }

  // LCDd in the foreground on a free port; false (with `why`) when it
  // cannot be started here.
  bool StartLcdd(std::string& why) {
    const std::string lcddBinary = FindLcdd();
    const std::string drivers = FindTextDriver();
    if (lcddBinary.empty() || drivers.empty()) {
      why = "LCDd with its text driver is not installed (Debian's lcdproc package; tools/install-deps.sh installs it)";
      return false;
    }
    port = FreePort();
    const std::string conf = Scratch() + "/LCDd.conf";
    {
      std::ofstream c(conf);
      c << "[server]\nDriverPath=" << drivers << "/\nDriver=text\nBind=127.0.0.1\nPort=" << port
        << "\nReportLevel=2\nReportToSyslog=no\nForeground=yes\nServerScreen=no\nWaitTime=5\n"
        << "[text]\nSize=20x4\n";
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      why = "no pipe";
      return false;
    }
    // Line-buffered, so that each frame comes as LCDd draws it.
    std::vector<std::string> argv = {lcddBinary, "-f", "-c", conf};
    if (access("/usr/bin/stdbuf", X_OK) == 0) argv.insert(argv.begin(), {"/usr/bin/stdbuf", "-oL"});
    const bool started = Spawn(lcdd, argv, Scratch(), {"PATH=/usr/bin:/bin"}, -1, fds[1], Scratch() + "/lcdd.err");
    close(fds[1]);
    lcddOut = fds[0];
    if (!started) {
      why = "LCDd could not be started";
      return false;
    }
    // Up once it draws its first frame (its port is open by then).
    if (!ReadUntil([](const std::vector<std::vector<std::string>>& f) { return !f.empty(); })) {
      why = "LCDd did not start: " + ReadWholeFile(Scratch() + "/lcdd.err");
      return false;
    }
    return true;
  }

  // Reads LCDd's output until `done` says so for its frames; false when
  // LCDd ended first or nothing came for a long while.
  template <typename Done>
  bool ReadUntil(Done done) {
    for (;;) {
      if (done(Frames(output))) return true;
      pollfd p{lcddOut, POLLIN, 0};
      if (poll(&p, 1, 30000) != 1) return false;
      char buf[4096];
      const ssize_t got = read(lcddOut, buf, sizeof buf);
      if (got <= 0) return false;
      output.append(buf, size_t(got));
    }
  }

  TempDir dir;
  Child lcdd;
  int lcddOut = -1;
  uint16_t port = 0;
  std::string output;
};

TEST_F(LcddProgramTest, VelksMenusAppearOnLcddsDisplay) {
  std::string why;
  if (!StartLcdd(why)) GTEST_SKIP() << why;
  int keys[2];
  ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
  Child velk;
  const int velkOut = open((Scratch() + "/velk.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_TRUE(Spawn(velk, {VelkBinary()}, dir.Path(),
                    {"VELK_CLOCK=virtual", "VELK_DUMP=" + Scratch() + "/dump", "PATH=" + Scratch() + "/path",
                     "VELK_LCDD=127.0.0.1:" + std::to_string(port)},
                    keys[0], velkOut, Scratch() + "/velk.err"));
  close(keys[0]);
  close(velkOut);

  // The start menu, its first entry chosen, as the glass shows it.
  ASSERT_TRUE(ReadUntil([](const auto& frames) { return !frames.empty() && FrameHas(frames.back(), "[Options]"); }))
      << output;
  EXPECT_TRUE(FrameHas(Frames(output).back(), "Play"));
  EXPECT_TRUE(FrameHas(Frames(output).back(), "Quit"));

  // Enter: the submenu, with the braces of its entry text kept.
  ASSERT_EQ(write(keys[1], "\n", 1), 1);
  ASSERT_TRUE(ReadUntil([](const auto& frames) { return !frames.empty() && FrameHas(frames.back(), "Back"); }))
      << output;
  const std::vector<std::string> shown = Frames(output).back();
  EXPECT_TRUE(FrameHas(shown, "Help {x}")) << output;

  // The keys run out: velk ends as it does headless. Its glass is what LCDd
  // showed, row for row (the chosen entry's marks change as it waits).
  close(keys[1]);
  EXPECT_EQ(velk.Wait(), 3) << ReadWholeFile(Scratch() + "/velk.err");
  const std::string glass = ReadWholeFile(Scratch() + "/dump/display.txt");
  std::vector<std::string> rows;
  for (size_t start = 0, nl; (nl = glass.find('\n', start)) != std::string::npos; start = nl + 1)
    rows.push_back(glass.substr(start, nl - start));
  ASSERT_EQ(rows.size(), shown.size()) << glass;
  EXPECT_NE(rows[0].find("Help {x}"), std::string::npos) << glass;
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], shown[i]) << i;
  EXPECT_EQ(ReadWholeFile(Scratch() + "/velk.out").find("LCDd"), std::string::npos)
      << ReadWholeFile(Scratch() + "/velk.out");

  kill(lcdd.pid, SIGTERM);
  lcdd.Wait();
}

// LCDd going away while velk runs: one line on velk's console, and velk goes
// on to the end of its keys.
TEST_F(LcddProgramTest, LcddGoingAwayLeavesOneLineAndVelkGoesOn) {
  std::string why;
  if (!StartLcdd(why)) GTEST_SKIP() << why;
  int keys[2];
  ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
  Child velk;
  const int velkOut = open((Scratch() + "/velk.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_TRUE(Spawn(velk, {VelkBinary()}, dir.Path(),
                    {"VELK_CLOCK=virtual", "VELK_DUMP=" + Scratch() + "/dump", "PATH=" + Scratch() + "/path",
                     "VELK_LCDD=127.0.0.1:" + std::to_string(port)},
                    keys[0], velkOut, Scratch() + "/velk.err"));
  close(keys[0]);
  close(velkOut);
  ASSERT_TRUE(ReadUntil([](const auto& frames) { return !frames.empty() && FrameHas(frames.back(), "[Options]"); }))
      << output;
  kill(lcdd.pid, SIGTERM);
  lcdd.Wait();
  // Down, Enter: the glass changes with no LCDd to tell.
  ASSERT_EQ(write(keys[1], "2\n", 2), 2);
  close(keys[1]);
  EXPECT_EQ(velk.Wait(), 3) << ReadWholeFile(Scratch() + "/velk.err");
  const std::string out = ReadWholeFile(Scratch() + "/velk.out");
  const std::string line = "LCDd at 127.0.0.1:" + std::to_string(port) + " has gone away";
  const size_t at = out.find(line);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
}

}  // namespace
