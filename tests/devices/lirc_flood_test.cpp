// The lirc source against a lircd stand-in that floods its socket with
// short lines: a bounded share read a turn, so the program's turns go on,
// then the socket closed with one console line.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/board/uart.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/wait.h"
#include "tests/support/sim_pc.h"

namespace {

class LircFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = pc.HostPath("lircd");
    server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 1), 0);
    pc.Settings().lpt[0] = "";
    pc.Settings().com[0] = "lirc:" + path;
    pc.Start();
    client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(client, 0);
  }
  void TearDown() override {
    UartDetachAll();
    if (client >= 0) close(client);
    close(server);
  }
  // Whether the source closed its end of the socket.
  bool Closed() {
    for (;;) {
      pollfd p{client, POLLIN, 0};
      if (poll(&p, 1, 0) != 1) return false;
      char buf[4096];
      if (read(client, buf, sizeof buf) <= 0) return true;
    }
  }
  std::string path;
  int server = -1, client = -1;
  SimPc pc;
};

TEST_F(LircFloodTest, ABurstOfShortLinesClosesTheSocketWithOneLine) {
  std::string burst;
  while (burst.size() < 60000) burst += "0000000000f40bf0 00 KEY_UP myremote\n";
  testing::internal::CaptureStdout();
  int turns = 0;
  bool closed = false;
  for (; turns < 500 && !closed; ++turns) {
    send(client, burst.data(), burst.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // Each wait comes back: the program's turn goes on meanwhile (bytes
    // are waiting: the socket is full, or just got the burst).
    PlatformWaitUntil(kNoDeadline);
    closed = Closed();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(closed);
  EXPECT_GT(turns, 1) << "more than a turn's share was taken at once";
  EXPECT_EQ(out, "COM1: lircd at " + path + " sends more than a remote would (over 256 lines a second); the remote "
                                            "is off.\n");
}

TEST_F(LircFloodTest, ButtonsAtAHeldButtonsPaceAreNoFlood) {
  testing::internal::CaptureStdout();
  // Ten repeats a second for five seconds.
  for (int i = 0; i < 50; ++i) {
    const std::string line = "0000000000f40bf0 0" + std::to_string(i % 10) + " KEY_UP myremote\n";
    ASSERT_EQ(write(client, line.data(), line.size()), ssize_t(line.size()));
    PlatformWaitUntil(kNoDeadline);
    ClockAdvanceUs(100000);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(Closed());
}

}  // namespace
