// The lirc source against a small lircd of the test's own (a Unix socket
// speaking lircd's line format): the receiver's handshake as an infrared
// receiver's, button events as presses with a stable code per remote and
// button, lircd's replies passed over, and lircd going away.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "devices/board/uart.h"
#include "devices/serial/attach_lirc.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"
#include "remote/receiver.h"
#include "tests/support/sim_pc.h"

namespace {

// Plays lircd's part over a Unix socket, so that lines written by a test travel through the
// emulated COM1 and the receiver and come out as BIOS keys. SetUp connects both ends and runs the
// receiver search, and each test starts from that state. Tests map the codes given by CodeOf to
// keys, send event lines, then let the platform wait until the key shows up in the BIOS buffer.
class LircTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = pc.HostPath("lircd");
    server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address starts zeroed and one byte is held back, so the path stays terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening must come before pc.Start, which connects to this socket. The backlog lets that
    // connection complete before accept is called, so one thread can play both sides.
    ASSERT_EQ(listen(server, 1), 0);
    pc.Settings().lpt[0] = "";
    pc.Settings().com[0] = "lirc:" + path;
    pc.Start();
    client = accept(server, nullptr, nullptr);
    ASSERT_GE(client, 0);
    IrMapClear();
    IrSetPort(1);
    testing::internal::CaptureStdout();
    IrSearchDevice();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    if (UartState(IrUart, 1)->inUse) UartClose(IrUart, 1);
    UartDetachAll();
    if (client >= 0) close(client);
    close(server);
  }
  void Send(const std::string& text) { ASSERT_EQ(write(client, text.data(), text.size()), ssize_t(text.size())); }
  // The receiver's code is the last two of the six press bytes, high byte first: 0x0A and 0x0B
  // give 0x0A0B.
  uint16_t CodeOf(const char* remote, const char* button) {
    uint8_t b[6];
    LircPressBytes(remote, button, b);
    return uint16_t(b[4] << 8 | b[5]);
  }
  // Equal head and tail mean an empty BIOS keyboard buffer; comparing them leaves a waiting key in
  // place.
  bool KeyWaiting() { return PeekW(kBiosSeg, kBdaKbdHead) != PeekW(kBiosSeg, kBdaKbdTail); }

  std::string path;
  int server = -1, client = -1;
  SimPc pc;
};

TEST_F(LircTest, HandshakeLikeAnInfraredReceiver) { EXPECT_TRUE(IrActive); }

TEST_F(LircTest, ButtonEventsBecomePressesOfStableCodes) {
  EXPECT_EQ(CodeOf("myremote", "KEY_UP"), CodeOf("myremote", "KEY_UP"));
  EXPECT_NE(CodeOf("myremote", "KEY_UP"), CodeOf("myremote", "KEY_DOWN"));
  EXPECT_NE(CodeOf("myremote", "KEY_UP"), CodeOf("other", "KEY_UP"));
  ButtonMap[1] = {0x48, 0, CodeOf("myremote", "KEY_UP")};
  ButtonMap[2] = {0x50, 0, CodeOf("myremote", "KEY_DOWN")};
  ButtonCount = 2;
  // A reply block first (its lines are no events), then two buttons.
  Send("BEGIN\nLIST\nSUCCESS\nDATA\n1\nmyremote\nEND\n0000000000f40bf0 00 KEY_UP myremote\n");
  // One wait may end before the whole press has become a key, so it is repeated, at most 20 times.
  for (int i = 0; i < 20 && !KeyWaiting(); ++i) PlatformWaitUntil(kNoDeadline);
  ClockAdvanceUs(300000);  // a while later
  Send("0000000000f40bf1 00 KEY_DOWN myremote\n");
  uint16_t keys[2] = {};
  keys[0] = BiosReadKey();
  // The first key has been taken out by now, so a key waiting here can only be the second
  // button's.
  for (int i = 0; i < 20 && !KeyWaiting(); ++i) PlatformWaitUntil(kNoDeadline);
  keys[1] = BiosReadKey();
  // The scan code is in the high byte and the ASCII code in the low one: 0x48 and 0 read as
  // 0x4800.
  EXPECT_EQ(keys[0], 0x4800);
  EXPECT_EQ(keys[1], 0x5000);
}

TEST_F(LircTest, LircdGoingAwayIsOneLine) {
  close(client);
  // Keeps TearDown from closing the same descriptor again.
  client = -1;
  testing::internal::CaptureStdout();
  PlatformWaitUntil(kNoDeadline);
  // Further passes after the loss must not print the line again.
  for (int i = 0; i < 3; ++i) InterruptPoint();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "COM1: lircd at " + path + " has gone away; the remote is off.\n");
}

}  // namespace
