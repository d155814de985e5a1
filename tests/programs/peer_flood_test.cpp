// The built velk against peers that flood: a server on LCDd's port (the
// test's own listener on a free port) that greets and then sends endless
// empty lines or bytes without a line end, and a lircd socket that sends a
// burst of short lines. velk stays responsive (its keys go on, its dump
// shows the next menu), its memory stays bounded, SIGTERM ends it within a
// few seconds, and the peer is dropped with one console line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    "Disp2=Quit\r\nData2=Quit\r\n"
    "[Options]\r\n"
    "Disp1=Help\r\nData1=80\r\n"
    "Disp2=Back\r\nData2=[Start Menu]\r\n";
constexpr char kConfig[] = "[Startup]\r\nStartLine1=Hello\r\n[Player Settings]\r\nPlaylistDir=C:\\LISTS\\\r\n";
constexpr char kGreeting[] = "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n";

uint64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

// A descriptor closed when the test goes.
struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// velk as this test started it: killed at the latest when the test goes.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  // Its exit code (128 + the signal) within `ms`; -1 when it still runs.
  int WaitFor(int ms) {
    for (const uint64_t end = NowMs() + uint64_t(ms); NowMs() < end;) {
      int status = 0;
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }
  // Its resident memory in kB (VmRSS), 0 when unknown.
  long RssKb() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }
};

class PeerFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Scratch() + "/path");
    fs::create_directories(Scratch() + "/dump");
    WriteJukebox(dir, kMenu, kConfig);
  }
  void TearDown() override { fs::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }

  // velk with its keys on a pipe (`keys` the write end) and `env` over the
  // environment without VELK_ settings.
  void StartVelk(const std::vector<std::string>& env) {
    int k[2];
    ASSERT_EQ(pipe2(k, O_CLOEXEC), 0);
    keys.fd = k[1];
    std::vector<std::string> envTexts;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("VELK_", 0) != 0 && std::string(*e).rfind("PATH=", 0) != 0) envTexts.push_back(*e);
    envTexts.insert(envTexts.end(), {"VELK_CLOCK=virtual", "VELK_MACHINE=private", "VELK_DUMP=" + Scratch() + "/dump",
                                     "PATH=" + Scratch() + "/path"});
    envTexts.insert(envTexts.end(), env.begin(), env.end());
    std::vector<std::string> args = {VelkBinary()};
    auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> p;
      for (std::string& t : texts) p.push_back(t.data());
      p.push_back(nullptr);
      return p;
    };
    std::vector<char*> a = pointers(args), e = pointers(envTexts);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, k[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, (Scratch() + "/velk.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (Scratch() + "/velk.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    const int rc = posix_spawn(&velk.pid, args[0].c_str(), &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    close(k[0]);
    ASSERT_EQ(rc, 0);
  }

  // Sends `chunk` on `fd` as fast as it is taken for `ms` or until velk
  // drops the connection; true when it did. With `term`, SIGTERM goes to
  // velk once the first chunk is out.
  bool FloodUntilDropped(int fd, const std::string& chunk, int ms, bool term = false) {
    for (const uint64_t end = NowMs() + uint64_t(ms); NowMs() < end;) {
      if (term && sent > 0) {
        term = false;
        kill(velk.pid, SIGTERM);
      }
      pollfd p{fd, POLLOUT | POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (p.revents & POLLIN) {
        char buf[4096];
        if (recv(fd, buf, sizeof buf, MSG_DONTWAIT) == 0) return true;
      }
      if (p.revents & (POLLHUP | POLLERR)) return true;
      if (!(p.revents & POLLOUT)) continue;
      const ssize_t put = send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put > 0) sent += size_t(put);
      if (put < 0 && errno != EAGAIN) return true;
    }
    return false;
  }

  // After the flood: velk stayed small, and its console has `line` once;
  // it takes Enter (the Options menu) and ends when its keys run out, or
  // (`term`) SIGTERM, sent while it was flooded, ended it within a few
  // seconds.
  void VelkWentOn(long rssBefore, const std::string& line, bool term) {
    const long rss = velk.RssKb();
    EXPECT_LT(rss, rssBefore + 16 * 1024) << "VmRSS grew from " << rssBefore << " kB to " << rss << " kB";
    if (term) {
      EXPECT_EQ(velk.WaitFor(5000), 128 + SIGTERM) << ReadWholeFile(Scratch() + "/velk.err");
    } else {
      ASSERT_EQ(write(keys.fd, "\n", 1), 1);
      keys.Close();
      EXPECT_EQ(velk.WaitFor(10000), 3) << ReadWholeFile(Scratch() + "/velk.err");
      const std::string glass = ReadWholeFile(Scratch() + "/dump/display.txt");
      EXPECT_NE(glass.find("Help"), std::string::npos) << glass;
      EXPECT_NE(glass.find("Back"), std::string::npos) << glass;
    }
    // (SIGTERM may end it before it has found out.)
    const std::string out = ReadWholeFile(Scratch() + "/velk.out");
    const size_t at = out.find(line);
    if (!term) {
      EXPECT_NE(at, std::string::npos) << out;
    }
    if (at != std::string::npos) {
      EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
    }
  }

  TempDir dir;
  Child velk;
  Fd keys;
  size_t sent = 0;  // bytes of the flood sent
};

TEST_F(PeerFloodTest, AnLcddThatFloodsIsDroppedAndVelkGoesOn) {
  // Empty lines, velk ended by its keys; bytes without a line end, velk
  // ended by SIGTERM in the middle of the flood.
  for (const bool term : {false, true}) {
    const std::string chunk(65536, term ? 'x' : '\n');
    SCOPED_TRACE(term ? "no line end" : "empty lines");
    sent = 0;
    Fd listener;
    listener.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener.fd, 4), 0);
    ASSERT_EQ(getsockname(listener.fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const std::string port = std::to_string(ntohs(a.sin_port));
    StartVelk({"VELK_LCDD=127.0.0.1:" + port});
    pollfd p{listener.fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "velk did not connect";
    Fd peer;
    peer.fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer.fd, 0);
    // Its hello answered as LCDd does, then the flood.
    char hello[64];
    p = pollfd{peer.fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_GT(read(peer.fd, hello, sizeof hello), 0);
    ASSERT_EQ(write(peer.fd, kGreeting, sizeof kGreeting - 1), ssize_t(sizeof kGreeting - 1));
    usleep(200000);
    const long rssBefore = velk.RssKb();
    EXPECT_TRUE(FloodUntilDropped(peer.fd, chunk, 5000, term)) << "velk kept reading the flood";
    VelkWentOn(rssBefore, "LCDd at 127.0.0.1:" + port + " sends more than LCDd would", term);
    keys.Close();
  }
}

TEST_F(PeerFloodTest, ALircdThatFloodsIsDroppedAndVelkGoesOn) {
  const std::string path = Scratch() + "/lircd";
  Fd listener;
  listener.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener.fd, 1), 0);
  StartVelk({"VELK_COM1=lirc:" + path});
  pollfd p{listener.fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1) << "velk did not connect";
  Fd peer;
  peer.fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(peer.fd, 0);
  usleep(200000);
  const long rssBefore = velk.RssKb();
  std::string burst;
  while (burst.size() < 60000) burst += "0000000000f40bf0 00 KEY_UP myremote\n";
  EXPECT_TRUE(FloodUntilDropped(peer.fd, burst, 5000)) << "velk kept reading the flood";
  VelkWentOn(rssBefore, "COM1: lircd at " + path + " sends more than a remote would", false);
}

}  // namespace
