// The built velkweb beside a running jukebox (velk headless, its emulated
// receiver on COM1, one machine file), over HTTP on a loopback port of its
// choosing: the page with its script under the policy's nonce, the glass in
// the stream after a menu change, a POST press that moves the menu, and each
// refused request (no token, a wrong one, a wrong Host, a GET press, a press
// from another site, an oversized request, a 17th stream, a 21st press in a
// second) with its status and nothing pressed; a stopped jukebox in the
// stream, and the token a wildcard address needs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/background_program.h"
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
constexpr char kToken[] = "Tok3n-of-the-test-0123456789";

using Clock = std::chrono::steady_clock;

// One connection to the server, read with deadlines.
struct Connection {
  int fd = -1;
  std::string got;

  bool Open(uint16_t port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  bool Send(const std::string& text) const {
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
  }
  // Reads until `text` is in what came, the peer closes or `ms` pass.
  bool ReadUntil(const std::string& text, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (text.empty() || got.find(text) == std::string::npos) {
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return !text.empty() && got.find(text) != std::string::npos;
      got.append(buf, size_t(n));
    }
    return true;
  }
  ~Connection() {
    if (fd >= 0) close(fd);
  }
};

struct Answer {
  int status = 0;
  std::string head, body;
  bool Has(const std::string& header) const { return head.find("\r\n" + header) != std::string::npos; }
};

Answer Parse(const std::string& raw) {
  Answer a;
  const size_t end = raw.find("\r\n\r\n");
  a.head = raw.substr(0, end);
  if (end != std::string::npos) a.body = raw.substr(end + 4);
  if (raw.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(raw.c_str() + 9);
  return a;
}

class VelkWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteJukebox(dir, kMenu, kConfig);
    // The remote's buttons "down" (it types 2) and "up" (8).
    dir.WriteFile("OBRI.MAP", "3,50=258\r\n9,56=257\r\n");
    std::filesystem::create_directories(Scratch());
    dir.WriteFile("token.txt", std::string(kToken) + "\n");
  }
  void TearDown() override {
    web.Stop();
    velk.Stop();
    std::filesystem::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Machine() const { return Scratch() + "/MACHINE.VLK"; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

  void StartVelk() {
    ASSERT_TRUE(velk.Start(VelkBinary(), {}, dir.Path(), Scratch(), "velk",
               {"VELK_MACHINE=" + Machine(), "VELK_COM1=irman", "VELK_KEYS=none"}));
    // Its press box is there once its receiver listens.
    for (int i = 0; i < 200 && !std::filesystem::exists(Machine() + ".press"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(Machine() + ".press")) << ReadWholeFile(velk.err);
    // And its menu is up once its start is done.
    for (int i = 0; i < 300 && Shown().find("Artist") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(Shown().find("Artist"), std::string::npos) << Shown();
  }

  // velkweb on a free loopback port (or `listen`), the port read from the
  // URL it prints.
  void StartWeb(std::vector<std::string> args = {}, const std::string& listen = "127.0.0.1:0") {
    args.insert(args.begin(), {Machine(), "--listen", listen});
    ASSERT_TRUE(web.Start(BuildDir() + "/frontend/velkweb", args, Scratch(), Scratch(), "web", {}));
    for (int i = 0; i < 200; ++i) {
      const std::string out = ReadWholeFile(web.out);
      const size_t at = out.find(":", out.find("http://") + 7);
      if (out.find('\n') != std::string::npos && at != std::string::npos) {
        url = out.substr(out.find("http://"), out.find('\n') - out.find("http://"));
        port = uint16_t(std::atoi(out.c_str() + at + 1));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "velkweb printed no URL: " << ReadWholeFile(web.out) << ReadWholeFile(web.err);
  }

  Answer Ask(const std::string& request) {
    Connection c;
    if (!c.Open(port) || !c.Send(request)) return {};
    c.ReadUntil("", 5000);
    return Parse(c.got);
  }
  std::string Get(const std::string& path, const std::string& extra = "") const {
    return "GET " + path + " HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n" + extra + "\r\n";
  }
  std::string PressRequest(const std::string& form, const std::string& extra = "X-Velkweb: press\r\n") const {
    return "POST /press HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n" + extra +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
           "\r\n\r\n" + form;
  }
  // What velkshow shows of the jukebox now.
  std::string Shown() {
    const HostRun run =
        RunHostProgram(BuildDir() + "/frontend/velkshow", {Machine()}, Scratch(), Scratch(), {});
    return run.out;
  }

  TempDir dir;
  BackgroundProgram velk, web;
  uint16_t port = 0;
  std::string url;
};

TEST_F(VelkWebTest, ServesThePageWithItsScriptUnderThePolicysNonce) {
  StartVelk();
  StartWeb();
  EXPECT_EQ(url, "http://" + Host() + "/");
  const Answer page = Ask(Get("/"));
  ASSERT_EQ(page.status, 200) << page.head;
  EXPECT_TRUE(page.Has("Content-Type: text/html")) << page.head;
  EXPECT_NE(page.body.find("<canvas id=\"glass\""), std::string::npos);
  EXPECT_NE(page.body.find("new EventSource(\"/events\")"), std::string::npos);
  // The one script runs under the nonce the policy names, and nothing else.
  const size_t at = page.head.find("script-src 'nonce-");
  ASSERT_NE(at, std::string::npos) << page.head;
  const std::string nonce = page.head.substr(at + 18, 32);
  EXPECT_NE(page.body.find("<script nonce=\"" + nonce + "\">"), std::string::npos);
  EXPECT_EQ(page.body.find("__NONCE__"), std::string::npos);
  EXPECT_EQ(page.head.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(page.head.find("Access-Control"), std::string::npos);
  // A fresh nonce each time.
  const Answer again = Ask(Get("/"));
  EXPECT_EQ(again.head.find(nonce), std::string::npos);
  for (const char* label : {"aria-label=\"2 ABC\"", "aria-label=\"Enter\"", "aria-label=\"Volume up\"",
                            "aria-label=\"Previous song\"", "aria-label=\"Pause\""})
    EXPECT_NE(page.body.find(label), std::string::npos) << label;
}

TEST_F(VelkWebTest, APostPressMovesTheMenuAndTheStreamShowsIt) {
  StartVelk();
  StartWeb();
  Connection stream;
  ASSERT_TRUE(stream.Open(port));
  ASSERT_TRUE(stream.Send(Get("/events")));
  ASSERT_TRUE(stream.ReadUntil("Artist<")) << stream.got.substr(0, 600);
  EXPECT_NE(stream.got.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(stream.got.find("\"running\":true"), std::string::npos);
  EXPECT_NE(stream.got.find("\"label\":\"HD44780 4x20\""), std::string::npos);
  stream.got.clear();
  const Answer pressed = Ask(PressRequest("b=down"));
  ASSERT_EQ(pressed.status, 200) << pressed.head << pressed.body;
  EXPECT_EQ(pressed.body, "Pressed 000000000102\n");
  ASSERT_TRUE(stream.ReadUntil("Quit<")) << stream.got.substr(0, 600);
  EXPECT_NE(Shown().find("Quit"), std::string::npos);
  // A typed letter goes as its pad digit: "t" is on 8, the button "up".
  const Answer typed = Ask(PressRequest("key=t"));
  ASSERT_EQ(typed.status, 200) << typed.body;
  EXPECT_EQ(typed.body, "Pressed 000000000101\n");
  ASSERT_TRUE(stream.ReadUntil("Artist<")) << stream.got.substr(0, 600);
}

// Each refusal with its status, and the menu stays where it was.
TEST_F(VelkWebTest, EachRefusedRequestHasItsStatusAndPressesNothing) {
  StartVelk();
  StartWeb({"--token", dir.HostPath("token.txt")});
  const std::string cookie = std::string("Cookie: velkweb=") + kToken + "\r\n";
  const std::string big(9000, 'a');
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", PressRequest("b=down"), 401},
      {"no token for the page", Get("/"), 401},
      {"a wrong token", PressRequest("b=down", "X-Velkweb: press\r\nCookie: velkweb=Tok3n-of-the-test-0123456780\r\n"), 403},
      {"a wrong token in the query", Get("/?token=nottheone"), 403},
      {"a short token", PressRequest("b=down", "X-Velkweb: press\r\nCookie: velkweb=Tok3n\r\n"), 403},
      {"a wrong Host", "POST /press HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) +
                           "\r\nConnection: close\r\nX-Velkweb: press\r\n" + cookie +
                           "Content-Length: 6\r\n\r\nb=down", 403},
      {"no Host", "POST /press HTTP/1.1\r\nConnection: close\r\nX-Velkweb: press\r\n" + cookie +
                      "Content-Length: 6\r\n\r\nb=down", 403},
      {"a GET press", Get("/press?b=down", cookie), 405},
      {"a press without the page's header", PressRequest("b=down", cookie), 403},
      {"a press from another site", PressRequest("b=down", "X-Velkweb: press\r\n" + cookie +
                                                               "Origin: http://evil.example\r\n"), 403},
      {"an oversized body", PressRequest("b=down&x=" + big, "X-Velkweb: press\r\n" + cookie), 413},
      {"oversized headers", PressRequest("b=down", "X-Velkweb: press\r\n" + cookie + "X-A: " + big.substr(0, 4500) +
                                                       "\r\nX-B: " + big.substr(0, 4500) + "\r\n"), 431},
      {"no such button", PressRequest("b=self-destruct", "X-Velkweb: press\r\n" + cookie), 400},
      {"no such path", Get("/etc/passwd", cookie), 404},
  };
  for (const Case& c : cases) {
    const Answer a = Ask(c.request);
    EXPECT_EQ(a.status, c.status) << c.what << "\n" << a.head << "\n" << a.body;
    EXPECT_FALSE(a.body.empty()) << c.what;
    EXPECT_EQ(a.head.find("Set-Cookie"), std::string::npos) << c.what;
  }
  // Nothing was pressed: the jukebox still shows the first entry, after
  // the time a press takes to show (the one below).
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // (Only the chosen entry is shown, its marks turning.)
  EXPECT_NE(Shown().find("Artist"), std::string::npos) << Shown();
  const Answer ok = Ask(PressRequest("b=down", "X-Velkweb: press\r\n" + cookie));
  EXPECT_EQ(ok.status, 200) << ok.body;
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i) {
    moved = Shown().find("Quit") != std::string::npos;
    if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(moved);
}

TEST_F(VelkWebTest, TheTokenOfTheFirstVisitIsCarriedInAStrictHttpOnlyCookie) {
  StartVelk();
  StartWeb({"--token", dir.HostPath("token.txt")});
  EXPECT_EQ(url, "http://" + Host() + "/?token=" + kToken);
  const Answer first = Ask(Get(std::string("/?token=") + kToken));
  ASSERT_EQ(first.status, 303) << first.head;
  EXPECT_TRUE(first.Has(std::string("Set-Cookie: velkweb=") + kToken + "; Path=/; HttpOnly; SameSite=Strict"))
      << first.head;
  EXPECT_TRUE(first.Has("Location: /")) << first.head;
  const Answer page = Ask(Get("/", std::string("Cookie: other=1; velkweb=") + kToken + "\r\n"));
  EXPECT_EQ(page.status, 200) << page.head;
  // localhost names a loopback server too.
  const Answer named = Ask("GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                           "\r\nConnection: close\r\nCookie: velkweb=" + kToken + "\r\n\r\n");
  EXPECT_EQ(named.status, 200) << named.head;
}

TEST_F(VelkWebTest, ASeventeenthStreamIsRefusedUntilOneCloses) {
  StartVelk();
  StartWeb();
  std::vector<std::unique_ptr<Connection>> streams;
  for (int i = 0; i < 16; ++i) {
    streams.push_back(std::make_unique<Connection>());
    ASSERT_TRUE(streams.back()->Open(port));
    ASSERT_TRUE(streams.back()->Send(Get("/events")));
    ASSERT_TRUE(streams.back()->ReadUntil("data: ")) << i;
  }
  Answer seventeenth = Ask(Get("/events"));
  EXPECT_EQ(seventeenth.status, 503) << seventeenth.head;
  // The page and the presses are still answered meanwhile.
  EXPECT_EQ(Ask(Get("/")).status, 200);
  // A stream closed is noticed at its next event (the menu's marks change
  // by themselves) and its place taken again.
  streams.pop_back();
  bool taken = false;
  for (int i = 0; i < 150 && !taken; ++i) {
    Connection c;
    ASSERT_TRUE(c.Open(port));
    ASSERT_TRUE(c.Send(Get("/events")));
    taken = c.ReadUntil("data: ", 2000);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(taken);
}

TEST_F(VelkWebTest, AtMostTwentyPressesASecond) {
  StartVelk();
  StartWeb();
  int taken = 0, refused = 0;
  const auto start = Clock::now();
  for (int i = 0; i < 30; ++i) {
    // Digit 1: a button the map leaves unused, so the menu stays.
    const Answer a = Ask(PressRequest("b=1"));
    if (a.status == 200) ++taken;
    if (a.status == 429) ++refused;
  }
  if (Clock::now() - start < std::chrono::milliseconds(900)) {
    EXPECT_EQ(taken, 20);
    EXPECT_EQ(refused, 10);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Ask(PressRequest("b=1")).status, 200);
}

TEST_F(VelkWebTest, AStoppedJukeboxIsOneLineAndItsReturnIsShown) {
  StartVelk();
  StartWeb();
  Connection stream;
  ASSERT_TRUE(stream.Open(port));
  ASSERT_TRUE(stream.Send(Get("/events")));
  ASSERT_TRUE(stream.ReadUntil("Artist<"));
  velk.Stop();
  ASSERT_TRUE(stream.ReadUntil("data: {\"running\":false}")) << stream.got.substr(stream.got.size() - 300);
  const Answer press = Ask(PressRequest("b=down"));
  EXPECT_EQ(press.status, 503) << press.body;
  EXPECT_NE(press.body.find("The jukebox is not running"), std::string::npos) << press.body;
  stream.got.clear();
  StartVelk();
  ASSERT_TRUE(stream.ReadUntil("\"running\":true")) << stream.got.substr(0, 300);
  ASSERT_TRUE(stream.ReadUntil("Artist<"));
  // The page says it in one line.
  EXPECT_NE(Ask(Get("/")).body.find("The jukebox is not running"), std::string::npos);
}

TEST_F(VelkWebTest, AWildcardAddressNeedsTheTokenItPrints) {
  StartVelk();
  StartWeb({}, "0.0.0.0:0");
  const size_t at = url.find("?token=");
  ASSERT_NE(at, std::string::npos) << url;
  const std::string token = url.substr(at + 7);
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(Ask(Get("/")).status, 401);
  EXPECT_EQ(Ask(Get("/?token=" + token)).status, 303);
  EXPECT_EQ(Ask(Get("/", "Cookie: velkweb=" + token + "\r\n")).status, 200);
  // Any address of this computer is a name of it; a name only with --host.
  EXPECT_EQ(Ask("GET / HTTP/1.1\r\nHost: jukebox.example:" + std::to_string(port) +
                "\r\nConnection: close\r\nCookie: velkweb=" + token + "\r\n\r\n")
                .status,
            403);
}

TEST_F(VelkWebTest, ABadCommandLineOrNoMachineIsNamed) {
  HostRun run = RunHostProgram(BuildDir() + "/frontend/velkweb", {Machine()}, Scratch(), Scratch(), {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "velkweb: no running jukebox's machine file at " + Machine() + "\n");
  EXPECT_FALSE(std::filesystem::exists(Machine()));
  run = RunHostProgram(BuildDir() + "/frontend/velkweb", {"--listen", "nowhere"}, Scratch(), Scratch(), {});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--listen takes ADDR:PORT"), std::string::npos) << run.err;
  dir.WriteFile("short.txt", "abc\n");
  run = RunHostProgram(BuildDir() + "/frontend/velkweb", {"--token", dir.HostPath("short.txt"), Machine()}, Scratch(),
                       Scratch(), {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("16 to 128 characters"), std::string::npos) << run.err;
}

}  // namespace
