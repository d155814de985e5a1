// The display mirrored to LCDd, against a small LCDd stand-in of the test's
// own on a local port: the greeting and the screen set up, one string widget
// per line, only changed lines set again, text escaped and turned into
// ASCII, a smaller LCDd display, and an LCDd that is not there, closes or
// answers wrongly (one console line, tried again after a few seconds); on a
// shared machine one program at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/host/host_lcdd.h"
#include "devices/setup/lcdd_mirror.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"
#include "tests/support/sim_pc.h"

namespace {

// A listening socket on 127.0.0.1 and the one client it took.
class FakeLcdd {
 public:
  FakeLcdd() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "no listening socket";
    port_ = ntohs(a.sin_port);
  }
  ~FakeLcdd() {
    CloseClient();
    CloseListener();
  }
  uint16_t Port() const { return port_; }

  // A client that connected within `ms`.
  bool Accept(int ms) {
    pollfd p{listener_, POLLIN, 0};
    if (listener_ < 0 || poll(&p, 1, ms) != 1) return false;
    CloseClient();
    client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    buffer_.clear();
    return client_ >= 0;
  }
  void Send(const std::string& text) const { ASSERT_EQ(write(client_, text.data(), text.size()), ssize_t(text.size())); }

  // Sends `chunk` again and again, as much as the socket takes, while the
  // mirror has its turns, until it closes the connection (or `rounds`
  // turns); the bytes sent.
  size_t Flood(const std::string& chunk, int rounds) {
    size_t sent = 0;
    for (int i = 0; i < rounds && HostLcddWaitFd() >= 0; ++i) {
      const ssize_t put = send(client_, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put > 0) sent += size_t(put);
      PlatformWaitHost(HostLcddWaitFd());
    }
    return sent;
  }
  // Whether the mirror closed its end (within `ms`).
  bool ClosedByPeer(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      pollfd p{client_, POLLIN, 0};
      if (poll(&p, 1, 10) != 1) continue;
      char buf[4096];
      const ssize_t got = read(client_, buf, sizeof buf);
      if (got <= 0) return true;
    }
    return false;
  }

  // The next `count` lines the mirror sent, giving it interrupt points
  // meanwhile (at most a few seconds).
  std::vector<std::string> Lines(size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
      for (size_t nl; lines.size() < count && (nl = buffer_.find('\n')) != std::string::npos;) {
        lines.push_back(buffer_.substr(0, nl));
        buffer_.erase(0, nl + 1);
      }
      if (lines.size() >= count) break;
      InterruptPoint();
      pollfd p{client_, POLLIN, 0};
      if (poll(&p, 1, 10) == 1) {
        char buf[4096];
        const ssize_t got = read(client_, buf, sizeof buf);
        if (got <= 0) break;
        buffer_.append(buf, size_t(got));
      }
    }
    return lines;
  }

  void CloseClient() {
    if (client_ >= 0) close(client_);
    client_ = -1;
  }
  void CloseListener() {
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
  }

 private:
  int listener_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
  std::string buffer_;
};

const char kGreeting[] = "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n";
const std::vector<std::string> kScreenSetUp = {"client_set name VeLK", "screen_add velk",
                                               "screen_set velk name VeLK priority foreground heartbeat off"};

std::string Padded(const std::string& text, size_t width = 20) { return text + std::string(width - text.size(), ' '); }

class LcddMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Settings().lcdGeometry = "4x20";
    pc.Start();
    // 8-bit, 2 lines (the 4x20 layout), display on, entry to the right, cleared.
    for (uint8_t c : {0x38, 0x0C, 0x06, 0x01}) Pulse(false, c);
  }
  void TearDown() override { LcddMirrorStop(); }

  // One byte through the parallel port as the display drivers clock it.
  static void Pulse(bool rs, uint8_t v) {
    const uint8_t rsBit = rs ? 0x04 : 0x00;
    Out(0x378, v);
    Out(0x37A, uint8_t(0x02 | rsBit));
    Out(0x37A, uint8_t(0x03 | rsBit));
  }
  // `text` written from the start of glass line `line`.
  static void Glass(uint8_t line, const std::string& text) {
    static const uint8_t kStart[4] = {0x00, 0x40, 0x14, 0x54};
    Pulse(false, uint8_t(0x80 | kStart[line - 1]));
    for (char c : text) Pulse(true, uint8_t(c));
  }

  // The mirror started, greeted as LCDd greets, and the set-up lines read.
  void Show(const std::string& greeting = kGreeting, size_t setUpLines = 11) {
    LcddMirrorStart("127.0.0.1", lcdd.Port());
    ASSERT_TRUE(lcdd.Accept(5000));
    ASSERT_EQ(lcdd.Lines(1), std::vector<std::string>{"hello"});
    lcdd.Send(greeting);
    setUp = lcdd.Lines(setUpLines);
    ASSERT_TRUE(LcddMirrorShowing());
  }

  // The mirror's turn until it has put the connection away.
  static void UntilAway() {
    for (int i = 0; i < 20 && HostLcddWaitFd() >= 0; ++i) PlatformWaitHost(HostLcddWaitFd());
  }

  // The PC screen as one text (a long console line runs on into the next row).
  std::string Screen() const {
    std::string s;
    for (uint8_t row = 1; row <= 25; ++row) s += pc.ScreenRow(row);
    return s;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  SimPc pc;
  FakeLcdd lcdd;
  std::vector<std::string> setUp;
};

TEST_F(LcddMirrorTest, GreetsThenSetsUpOneScreenWithAStringWidgetPerLine) {
  Glass(1, "Hello");
  Glass(2, "Jukebox");
  Show();
  std::vector<std::string> expected = kScreenSetUp;
  const std::string texts[4] = {Padded("Hello"), Padded("Jukebox"), Padded(""), Padded("")};
  for (int i = 0; i < 4; ++i) {
    const std::string id = "l" + std::to_string(i + 1);
    expected.push_back("widget_add velk " + id + " string");
    expected.push_back("widget_set velk " + id + " 1 " + std::to_string(i + 1) + " {" + texts[i] + "}");
  }
  EXPECT_EQ(setUp, expected);
}

TEST_F(LcddMirrorTest, OnlyALineThatChangedIsSetAgain) {
  Glass(1, "Hello");
  Show();
  Glass(3, "Third");
  EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"widget_set velk l3 1 3 {" + Padded("Third") + "}"});
  // The same text again changes the registers, not the glass: nothing is
  // sent for it, so the next line LCDd gets is line 2's.
  Glass(1, "Hello");
  for (int i = 0; i < 5; ++i) InterruptPoint();
  Glass(2, "Second");
  EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"widget_set velk l2 1 2 {" + Padded("Second") + "}"});
}

TEST_F(LcddMirrorTest, TextIsEscapedAndTurnedIntoAsciiThroughTheRom) {
  Show();
  // Braces; the ROM's yen sign (5Ch), arrow (7Eh), a katakana (B1h), a
  // custom character (01h) and mu (E4h).
  Glass(1, "a{b}c\x5C\x7E\xB1\x01\xE4");
  EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"widget_set velk l1 1 1 {a\\{b\\}cY>?#u" +
                                                    std::string(10, ' ') + "}"});
}

TEST_F(LcddMirrorTest, ASmallerLcddDisplayGetsTheFirstLinesCutToItsWidth) {
  Glass(1, "0123456789abcdefghij");
  Glass(2, "second line");
  Glass(3, "third line");
  Show("connect LCDproc 0.5.9 protocol 0.3 lcd wid 16 hgt 2 cellwid 5 cellhgt 8\n", 7);
  std::vector<std::string> expected = kScreenSetUp;
  expected.insert(expected.end(), {"widget_add velk l1 string", "widget_set velk l1 1 1 {0123456789abcdef}",
                                   "widget_add velk l2 string", "widget_set velk l2 1 2 {second line     }"});
  EXPECT_EQ(setUp, expected);
  // Line 3 is not on LCDd's display: its change sends nothing.
  Glass(3, "changed");
  for (int i = 0; i < 5; ++i) InterruptPoint();
  Glass(1, "X");
  EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"widget_set velk l1 1 1 {X123456789abcdef}"});
}

TEST_F(LcddMirrorTest, AnLcddThatClosesGivesOneLineAndIsTriedAgainAfterAFewSeconds) {
  Show();
  lcdd.CloseClient();
  UntilAway();
  EXPECT_FALSE(LcddMirrorShowing());
  const std::string where = "LCDd at 127.0.0.1:" + std::to_string(lcdd.Port());
  EXPECT_EQ(Count(Screen(), where + " has gone away (it closed the connection); the display is mirrored again "
                                    "once it is back."),
            1u)
      << Screen();
  // The jukebox goes on: the glass changes with nobody to tell.
  Glass(1, "Alone");
  InterruptPoint();
  const uint64_t lost = ClockNowUs();
  PlatformWaitUntil(lost + kLcddRetryUs - 1000);
  EXPECT_FALSE(lcdd.Accept(50)) << "tried again too soon";
  PlatformWaitUntil(lost + kLcddRetryUs);
  ASSERT_TRUE(lcdd.Accept(5000));
  EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"hello"});
  lcdd.Send(kGreeting);
  const std::vector<std::string> again = lcdd.Lines(11);
  ASSERT_EQ(again.size(), 11u);
  EXPECT_EQ(again[4], "widget_set velk l1 1 1 {" + Padded("Alone") + "}");
  EXPECT_EQ(Count(Screen(), where), 1u);
}

TEST_F(LcddMirrorTest, NoLcddAtStartGivesOneLineHoweverOftenItIsTried) {
  const uint16_t port = lcdd.Port();
  lcdd.CloseListener();
  LcddMirrorStart("127.0.0.1", port);
  UntilAway();
  for (int i = 0; i < 3; ++i) {
    PlatformWaitUntil(ClockNowUs() + kLcddRetryUs);
    UntilAway();
  }
  EXPECT_FALSE(LcddMirrorShowing());
  EXPECT_EQ(Count(Screen(), "LCDd at 127.0.0.1:" + std::to_string(port) +
                                " cannot be reached (connect: Connection refused); the display is not "
                                "mirrored until it answers."),
            1u)
      << Screen();
}

TEST_F(LcddMirrorTest, AServerThatIsNotLcddIsLeftWithOneLine) {
  LcddMirrorStart("127.0.0.1", lcdd.Port());
  ASSERT_TRUE(lcdd.Accept(5000));
  ASSERT_EQ(lcdd.Lines(1), std::vector<std::string>{"hello"});
  lcdd.Send("SSH-2.0-OpenSSH_9.2\r\n");
  UntilAway();
  EXPECT_FALSE(LcddMirrorShowing());
  EXPECT_EQ(Count(Screen(), "(it answered hello with 'SSH-2.0-OpenSSH_9.2', not as LCDd does)"), 1u) << Screen();
}

TEST_F(LcddMirrorTest, OnASharedMachineOnlyOneProgramMirrorsAndTheNextTakesOver) {
  const std::string turn = pc.HostPath("machine.lcdd");
  // Another program of the machine mirrors it.
  const int other = open(turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  LcddMirrorStart("127.0.0.1", lcdd.Port(), turn);
  EXPECT_FALSE(lcdd.Accept(50));
  PlatformWaitUntil(ClockNowUs() + kLcddRetryUs);
  EXPECT_FALSE(lcdd.Accept(50));
  // It ends: this one takes over at its next try, without a word.
  close(other);
  PlatformWaitUntil(ClockNowUs() + kLcddRetryUs);
  ASSERT_TRUE(lcdd.Accept(5000));
  EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"hello"});
  EXPECT_EQ(Screen().find("LCDd"), std::string::npos) << Screen();
  // Now this one holds the turn.
  const int next = open(turn.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(flock(next, LOCK_EX | LOCK_NB), 0);
  close(next);
}

// A server on LCDd's port that floods, with empty lines or with bytes that
// never end a line: the mirror reads a bounded share a turn (the jukebox's
// turns go on), drops it with one console line, and a second try that
// floods again adds no line.
TEST_F(LcddMirrorTest, AFloodingLcddIsDisconnectedWithOneLineAndTriedAgain) {
  const std::string where = "LCDd at 127.0.0.1:" + std::to_string(lcdd.Port());
  const std::string line = where + " sends more than LCDd would (over 256 lines a second that answer nothing); it is "
                                   "disconnected and tried again in 5 s.";
  for (const std::string& chunk : {std::string(65536, '\n'), std::string(65536, 'x')}) {
    const size_t lines = Count(Screen(), line);
    Show();
    const uint64_t before = ClockNowUs();
    EXPECT_GT(lcdd.Flood(chunk, 400), 0u);
    EXPECT_FALSE(LcddMirrorShowing()) << chunk[0];
    EXPECT_TRUE(lcdd.ClosedByPeer(2000)) << chunk[0];
    // Found out at once, not after the flood's seconds.
    EXPECT_LT(ClockNowUs() - before, kLcddRetryUs);
    EXPECT_EQ(Count(Screen(), line), lines + 1) << Screen();
    // Tried again after the usual wait: it greets and floods once more.
    PlatformWaitUntil(ClockNowUs() + kLcddRetryUs);
    ASSERT_TRUE(lcdd.Accept(5000));
    EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"hello"});
    lcdd.Send(kGreeting);
    lcdd.Lines(11);
    ASSERT_TRUE(LcddMirrorShowing());
    lcdd.Flood(chunk, 400);
    EXPECT_FALSE(LcddMirrorShowing());
    EXPECT_EQ(Count(Screen(), line), lines + 1) << Screen();
    LcddMirrorStop();
    lcdd.CloseClient();
  }
}

// LCDd's answers, and an over-long line among them, leave the mirror up; an
// over-long answer to hello is no greeting.
TEST_F(LcddMirrorTest, AnOverLongLineIsDroppedToItsEnd) {
  Show();
  lcdd.Send("success\n" + std::string(5000, 'y') + "\nsuccess\nlisten velk\n");
  for (int i = 0; i < 20; ++i) PlatformWaitUntil(ClockNowUs() + 1000);
  EXPECT_TRUE(LcddMirrorShowing());
  Glass(1, "Still");
  EXPECT_EQ(lcdd.Lines(1), std::vector<std::string>{"widget_set velk l1 1 1 {" + Padded("Still") + "}"});
  LcddMirrorStop();

  LcddMirrorStart("127.0.0.1", lcdd.Port());
  ASSERT_TRUE(lcdd.Accept(5000));
  ASSERT_EQ(lcdd.Lines(1), std::vector<std::string>{"hello"});
  lcdd.Send("connect " + std::string(3000, 'z') + " lcd wid 20 hgt 4\n");
  UntilAway();
  EXPECT_FALSE(LcddMirrorShowing());
  EXPECT_EQ(Count(Screen(), "(it answered hello with a line longer than any of LCDd's)"), 1u) << Screen();
}

TEST(LcddProtocol, QuotesEscapeBracesAndBackslashes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "{}"},           {"plain text", "{plain text}"}, {"{", "{\\{}"},
      {"}", "{\\}}"},       {"\\", "{\\\\}"},               {"a \"q\" b", "{a \"q\" b}"},
      {"\\}{", "{\\\\\\}\\{}"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(LcddQuote(text), quoted) << text;
}

TEST(LcddProtocol, CharactersBecomeTheNearestAscii) {
  const std::pair<char32_t, char> cases[] = {
      {U'A', 'A'},      {U'~', '~'},      {U'\x7F', ' '},   {U'\t', ' '},     {U'\u00E9', 'e'}, {U'\u00C4', 'A'},
      {U'\u00DF', 's'}, {U'\u00A5', 'Y'}, {U'\u2192', '>'}, {U'\u2190', '<'}, {U'\u03BC', 'u'}, {U'\u24EA', '#'},
      {U'\u2466', '#'}, {U'\u2588', '#'}, {U'\uFF71', '?'}, {U'\u5343', '?'}, {U'\uFF21', 'A'}, {U'\u221E', '?'},
  };
  for (const auto& [cp, ascii] : cases) EXPECT_EQ(LcddNearestAscii(cp), ascii) << uint32_t(cp);
  EXPECT_EQ(LcddAsciiLine("caf\u00E9 \u00A5100 \u30A2", 20), "cafe Y100 ?");
  EXPECT_EQ(LcddAsciiLine("\u00E9\u00E9\u00E9", 2), "ee");
  EXPECT_EQ(LcddAsciiLine("a\xFF" "b\xC3", 20), "a?b?");
}

TEST(LcddProtocol, TheGreetingGivesTheDisplaySize) {
  uint16_t w = 0, h = 0;
  EXPECT_TRUE(LcddParseGreeting("connect LCDproc 0.5.9 protocol 0.3 lcd wid 40 hgt 2 cellwid 5 cellhgt 8", w, h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 2);
  for (const char* bad : {"huh? Invalid command", "connect LCDproc 0.5.9 lcd wid 20", "connect lcd wid 0 hgt 4",
                          "connect lcd wid x hgt 4", "connect lcd wid 20 hgt 999", "success"})
    EXPECT_FALSE(LcddParseGreeting(bad, w, h)) << bad;
}

}  // namespace
