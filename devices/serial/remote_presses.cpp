// The emulated receiver's presses: by hex text, and the VELK_REMOTE script
// that the keyboard asks between its script keys.
#include "devices/serial/remote_presses.h"

#include <vector>

#include "devices/board/uart.h"
#include "devices/host/host_press.h"
#include "devices/serial/irman.h"
#include "devices/serial/peer_lines.h"
#include "devices/serial/x10.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"

namespace {

struct Press {
  uint32_t after;   // script bytes taken first
  std::string hex;
};
std::vector<Press> gPresses;
size_t gNext = 0;
// A thumb presses a button at most this often: two presses of one button
// in a script are two presses, not one held button (the receiver's repeat
// delay counts from the last key).
constexpr uint32_t kPressGapMs = 250;
uint64_t gLastPressUs = 0;
bool gPressedBefore = false;
// Script bytes taken, as the keyboard last told (the count stands still
// while a program started by this one runs: the key script is ours).
uint32_t gTaken = 0;

// The first COM port with an emulated receiver, and the digits of its press.
uint8_t ReceiverPort(size_t& digits) {
  for (uint8_t n = 1; n <= 4; ++n) {
    const Attachment& a = UartAttached(n);
    if (&a == &kAttachIrman) digits = 2 * kIrmanPressBytes;
    else if (&a == &kAttachX10) digits = 2 * kX10PressBytes;
    else continue;
    return n;
  }
  return 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HexBytes(const std::string& hex, size_t digits, uint8_t* out) {
  if (hex.size() != digits) return false;
  for (size_t i = 0; i < digits; i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = uint8_t(hi * 16 + lo);
  }
  return true;
}

bool ReceiverReady() {
  size_t digits = 0;
  const uint8_t n = ReceiverPort(digits);
  return digits == 2 * kIrmanPressBytes ? IrmanReady(n) : X10Ready(n);
}

// The keyboard's turn hook: one due press a turn, so that a program that
// reads the port itself (button learning) sees each press on its own. A
// press waits while the receiver would not send it (not started yet, or
// its program never starts it: then the press never comes).
bool Turn(uint32_t taken, bool act) {
  gTaken = taken;
  if (gNext >= gPresses.size() || gPresses[gNext].after > taken || !ReceiverReady()) {
    // The keyboard gives its next script key now, when there is one: the
    // count moves on with it (a program started on that key sees it).
    if (act && !KeyScriptEnded()) gTaken = taken + 1;
    return false;
  }
  if (!act) return true;
  const uint64_t due = gLastPressUs + uint64_t(kPressGapMs) * 1000;
  if (gPressedBefore && ClockNowUs() < due) Delay(uint32_t((due - ClockNowUs() + 999) / 1000));
  gPressedBefore = true;
  gLastPressUs = ClockNowUs();
  std::string error;
  RemotePressHex(gPresses[gNext++].hex, error);
  InterruptPoint();  // the receive interrupt runs: the press reaches the program
  return true;
}

// ---- Presses while a started program runs ----------------------------------------
// The program this one started (the player) reads the keys of the shared
// keyboard buffer; the presses due by the count of script bytes go to it
// one by one, each when that buffer is empty and a thumb's gap after the
// last, as at a key wait of our own. So presses after the last script key
// reach the player too.

bool BufferEmpty() { return PeekW(kBiosSeg, kBdaKbdHead) == PeekW(kBiosSeg, kBdaKbdTail); }

bool ScriptPressDue() {
  return InterruptsWaitingForProgram() && gNext < gPresses.size() && gPresses[gNext].after <= gTaken &&
         ReceiverReady();
}

uint64_t GapEnd() { return gPressedBefore ? gLastPressUs + uint64_t(kPressGapMs) * 1000 : 0; }

bool ScriptPending(bool) { return ScriptPressDue() && BufferEmpty() && ClockNowUs() >= GapEnd(); }

void ScriptDeliver() {
  gPressedBefore = true;
  gLastPressUs = ClockNowUs();
  std::string error;
  RemotePressHex(gPresses[gNext++].hex, error);
  UartPoll();
}

// The end of the gap; while the buffer still holds a key, the next tick
// (the other program takes it without an event of ours).
uint64_t ScriptDeadline() {
  if (!ScriptPressDue()) return kNoDeadline;
  const uint64_t now = ClockNowUs(), gap = GapEnd();
  return gap > now ? gap : now + kBiosTickUs;
}

constexpr InterruptSource kScriptSource = {"remote press script", ScriptPending, ScriptDeliver, ScriptDeadline,
                                           nullptr, true};

}  // namespace

bool RemotePressHex(const std::string& hex, std::string& error) {
  size_t digits = 0;
  const uint8_t n = ReceiverPort(digits);
  if (n == 0) {
    error = "no emulated receiver (irman or x10) hangs on a COM port";
    return false;
  }
  uint8_t bytes[kIrmanPressBytes] = {};
  if (!HexBytes(hex, digits, bytes)) {
    error = "a press of the " + std::string(UartAttached(n).name) + " receiver is " + std::to_string(digits) +
            " hexadecimal digits, not '" + hex + "'";
    return false;
  }
  if (digits == 2 * kIrmanPressBytes) {
    uint8_t press[kIrmanPressBytes];
    for (int i = 0; i < kIrmanPressBytes; ++i) press[i] = bytes[i];
    IrmanPress(n, press);
  } else {
    const uint8_t press[kX10PressBytes] = {bytes[0], bytes[1], bytes[2]};
    X10Press(n, press);
  }
  return true;
}

bool RemotePressesStart(const std::string& script, std::string& error) {
  size_t digits = 0;
  if (ReceiverPort(digits) == 0) {
    error = "VELK_REMOTE needs an emulated receiver: set VELK_COM1 (or another port) to irman or x10";
    return false;
  }
  std::vector<Press> presses;
  size_t pos = 0;
  for (uint32_t lineNo = 1; pos < script.size(); ++lineNo) {
    size_t end = script.find('\n', pos);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    uint32_t after = 0;
    bool ok = blank != std::string::npos && blank > 0 && blank <= 9;
    for (size_t i = 0; ok && i < blank; ++i) {
      ok = line[i] >= '0' && line[i] <= '9';
      after = after * 10 + uint32_t(line[i] - '0');
    }
    uint8_t bytes[kIrmanPressBytes];
    const std::string hex = ok ? line.substr(blank + 1) : std::string();
    if (!ok || !HexBytes(hex, digits, bytes)) {
      error = "VELK_REMOTE line " + std::to_string(lineNo) + " must be N HEX (key bytes taken first, then " +
              std::to_string(digits) + " hexadecimal digits of the press), not '" + line + "'";
      return false;
    }
    // Presses with the same N keep their file order.
    size_t at = presses.size();
    while (at > 0 && presses[at - 1].after > after) --at;
    presses.insert(presses.begin() + long(at), Press{after, hex});
  }
  gPresses = std::move(presses);
  gNext = 0;
  gTaken = 0;
  gPressedBefore = false;
  SetKeyScriptTurn(Turn);
  InterruptSourceAddDevice(&kScriptSource);
  return true;
}

// ---- The press box of a shared machine ---------------------------------------------

namespace {

int gBoxFd = -1;
// A press is one line of at most 12 hex digits; anything longer is none.
constexpr size_t kBoxLineMax = 64;
PeerLines gBox;  // the last read and a line not ended yet

void BoxDeliver() {
  // Only this user can write the box: no flood to find out, but a bounded
  // turn all the same.
  const PeerTurn turn = PeerLinesTurn(
      gBox, kBoxLineMax, ~0u, [](char* buf, size_t n) { return HostPressBoxRead(gBoxFd, buf, n); },
      [](const std::string& hex, bool tooLong) {
        std::string error;
        if (!tooLong) RemotePressHex(hex, error);  // velkpress checked the press already
        UartPoll();                                // the receiver takes it before the next
        return true;
      });
  (void)turn;
  UartPoll();
}

// Only the program whose receiver is on (it powered it and made the
// handshake) reads the box: every program of the machine with the same
// settings opens it, and a press taken by one without a receiver (the
// player, velktsr) would be lost.
int BoxFd() { return gBoxFd >= 0 && ReceiverReady() ? gBoxFd : -1; }

bool BoxPending(bool hostReady) { return (hostReady || PeerLinesLeft(gBox)) && BoxFd() >= 0; }

// Presses left of the last read come at the next turn, without waiting.
uint64_t BoxDeadline() { return PeerLinesLeft(gBox) && BoxFd() >= 0 ? ClockNowUs() : kNoDeadline; }

constexpr InterruptSource kBoxSource = {"press box", BoxPending, BoxDeliver, BoxDeadline, BoxFd, true};

}  // namespace

std::string RemotePressBoxPath(const std::string& machineFile) { return machineFile + ".press"; }

bool RemotePressBoxStart(const std::string& machineFile, std::string& error) {
  size_t digits = 0;
  if (machineFile.empty() || ReceiverPort(digits) == 0) return true;
  RemotePressBoxStop();
  gBoxFd = HostPressBoxOpen(RemotePressBoxPath(machineFile), error);
  if (gBoxFd < 0) {
    error = "VELK_MACHINE: " + error +
            " (remove it if it is not yours, or keep the machine file in a folder of your own)";
    return false;
  }
  PeerLinesReset(gBox);
  InterruptSourceAddDevice(&kBoxSource);
  // The pipe this program made goes with it.
  AtPlatformExit(RemotePressBoxStop);
  return true;
}

void RemotePressBoxStop() {
  HostPressBoxClose(gBoxFd);
  gBoxFd = -1;
  PeerLinesReset(gBox);
}
