// The keyboard hardware: port 60h, vector 09h and the BIOS handler there,
// and where its keystrokes come from (a key script, a stream, the terminal,
// which is an interrupt source of the machine).
#include <atomic>
#include <cstring>

#include "platform/bios/keyboard.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"

namespace {


enum class Source { None, Script, Stream, Terminal };
Source gSource = Source::Script;

// Script keys still to come, and where the stream they come from stands.
std::string gScript;
size_t gScriptPos = 0;
bool gStreamEnded = true;
int gStreamFd = -1;
uint32_t gScriptTaken = 0;
KeyScriptTurn gTurn = nullptr;

// Keys asked for after the script ended, with nothing there to give.
constexpr int kEmptyPollLimit = 200;
int gEmptyPolls = 0;
bool gKeepRunningAtInputEnd = false;

// The keystroke the hardware is delivering while vector 09h runs.
uint8_t gHwScan = 0;
uint8_t gHwChar = 0;
bool gHwStored = false;

// Terminal bytes not yet turned into keystrokes (an escape sequence may
// arrive in pieces), and the clock times of the ESC waiting for its
// sequence and of the last look at the terminal.
std::string gTermBytes;
// Keystrokes made from those bytes that wait for room in the BIOS buffer
// (scan code high, character low): a user typing ahead loses nothing. At
// most kTermQueueMost wait; beyond that the bytes stay with the host.
uint16_t gTermQueue[256];
uint16_t gTermQueueHead = 0, gTermQueueCount = 0;
constexpr uint16_t kTermQueueMost = 256;
uint64_t gTermEscSince = 0;
uint64_t gLastHostPoll = 0;
constexpr uint64_t kEscWaitUs = 50000;   // a lone ESC is the Esc key after this
constexpr uint64_t kHostPollUs = 5000;   // looks at the terminal between waits

// What port 60h reads in this program, and whether vector 09h is running
// for a scan code another program of the machine made.
uint8_t gPort60 = 0;
bool gFromRing = false;
// This program's read index in the machine's ring of scan codes.
uint32_t gRingNext = 0;

void BiosKeyboardInterrupt() {
  // A scan code of another program: its keystroke is in the buffer already.
  if (gFromRing) return;
  // What the BIOS does with a key from the controller: store it, or beep
  // and drop it when the buffer is full.
  gHwStored = BiosStoreKey(gHwScan, gHwChar);
}

bool BufferEmpty() { return PeekW(kBiosSeg, kBdaKbdHead) == PeekW(kBiosSeg, kBdaKbdTail); }

bool ScriptHasMore() {
  if (gScriptPos < gScript.size()) return true;
  if (gSource != Source::Stream || gStreamEnded) return false;
  // Fill from the stream; a pipe may deliver slowly, and waiting here costs
  // no time on the machine's clock, so runs stay reproducible.
  gScript.clear();
  gScriptPos = 0;
  char buf[4096];
  for (;;) {
    long n = HostReadNow(gStreamFd, buf, sizeof buf);
    if (n > 0) {
      gScript.assign(buf, size_t(n));
      return true;
    }
    if (n < 0) {
      gStreamEnded = true;
      return false;
    }
    PlatformWaitHost(gStreamFd);
  }
}

// The optional menu key map: the front end's Up, Down, Enter and Exit
// characters for the arrow keys, Enter and Esc.
uint8_t gMenuKeys[4] = {0, 0, 0, 0};

uint16_t MapKey(uint8_t scan, uint8_t character) {
  if (MachineSettings().keymap != kKeymapMenu) return uint16_t((scan << 8) | character);
  int which = -1;
  if (scan == kScanUp && character == 0) which = 0;
  else if (scan == kScanDown && character == 0) which = 1;
  else if (scan == kScanEnter) which = 2;
  else if (scan == kScanEsc) which = 3;
  if (which < 0 || gMenuKeys[which] == 0) return uint16_t((scan << 8) | character);
  return KeystrokeOfByte(gMenuKeys[which]);
}

void TerminalKey(uint8_t scan, uint8_t character) {
  if (gTermQueueCount == kTermQueueMost) return;   // cannot happen: reading stops before
  gTermQueue[(gTermQueueHead + gTermQueueCount++) % kTermQueueMost] = MapKey(scan, character);
}

bool BufferFull() {
  uint16_t next = uint16_t(PeekW(kBiosSeg, kBdaKbdTail) + 2);
  if (next >= PeekW(kBiosSeg, kBdaKbdEnd)) next = PeekW(kBiosSeg, kBdaKbdStart);
  return next == PeekW(kBiosSeg, kBdaKbdHead);
}

// Hands the waiting keystrokes to the hardware while the buffer has room.
void TerminalDrainQueue() {
  while (gTermQueueCount > 0 && !BufferFull()) {
    const uint16_t k = gTermQueue[gTermQueueHead];
    gTermQueueHead = uint16_t((gTermQueueHead + 1) % kTermQueueMost);
    --gTermQueueCount;
    KeyboardHardwareKey(uint8_t(k >> 8), uint8_t(k));
  }
}

// Host bytes are read only while their keystrokes surely fit the queue (a
// byte makes at most one keystroke).
bool TerminalRoom() { return size_t(kTermQueueMost - gTermQueueCount) > 64 + gTermBytes.size(); }

// ---- The terminal as an interrupt source ---------------------------------------------

bool TerminalPending(bool hostReady) {
  if (gSource != Source::Terminal) return false;
  const uint64_t now = ClockNowUs();
  if (gTermQueueCount > 0 && !BufferFull()) return true;
  if (!TerminalRoom()) return false;
  if (hostReady) return true;
  if (gTermEscSince != 0 && now - gTermEscSince > kEscWaitUs) return true;
  return now < gLastHostPoll || now - gLastHostPoll >= kHostPollUs;
}

void TerminalDeliver() {
  TerminalDrainQueue();
  if (!TerminalRoom()) return;
  const uint64_t now = ClockNowUs();
  gLastHostPoll = now;
  char buf[64];
  long n = 0;
  while (TerminalRoom() && (n = HostReadNow(0, buf, sizeof buf)) > 0) gTermBytes.append(buf, size_t(n));
  if (n < 0) {
    // The terminal is gone: a hang-up, which ends the program.
    gSource = Source::None;
    HostSignalHangUp();
  }
  if (!gTermBytes.empty()) {
    if (gTermBytes[0] == 27 && gTermEscSince == 0) gTermEscSince = now;
    bool flush = gTermEscSince != 0 && now - gTermEscSince > kEscWaitUs;
    TerminalDecodeKeys(gTermBytes, flush, TerminalKey);
    if (gTermBytes.empty() || gTermBytes[0] != 27) gTermEscSince = 0;
  }
  TerminalDrainQueue();
}

uint64_t TerminalDeadline() {
  if (gSource != Source::Terminal || gTermEscSince == 0) return kNoDeadline;
  return gTermEscSince + kEscWaitUs + 1;
}

// While the queue is full the host's bytes wait in the host: the descriptor
// would wake every wait at once. A keystroke taken from the buffer is taken
// at an interrupt point, which hands on what waits.
int TerminalFd() { return gSource == Source::Terminal && TerminalRoom() ? 0 : -1; }

constexpr InterruptSource kTerminalSource = {"keyboard", TerminalPending, TerminalDeliver, TerminalDeadline,
                                             TerminalFd, false};

// ---- The other programs' scan codes as an interrupt source ------------------------------

// Only a program that hooked vector 09h has a handler to run for them; one
// that did not keeps its index at the end of the ring.
bool RingHooked() { return GetIntVec(0x09) != BiosKeyboardInterrupt && GetIntVec(0x09) != nullptr; }

uint32_t RingWritten() {
  return std::atomic_ref<uint32_t>(Machine().shared.keyRingNext).load(std::memory_order_acquire);
}

bool RingPending(bool) {
  if (!RingHooked()) {
    gRingNext = RingWritten();
    return false;
  }
  return RingWritten() != gRingNext;
}

void RingDeliver() {
  uint8_t scan = 0;
  while (RingHooked() && KeyRingTake(Machine().shared, MachineProgramId(), gRingNext, scan)) {
    gPort60 = scan;
    gFromRing = true;
    if (InterruptHandler h = GetIntVec(0x09)) h();
    gFromRing = false;
  }
}

constexpr InterruptSource kRingSource = {"keyboard ring", RingPending, RingDeliver, nullptr, nullptr, true};

}  // namespace

uint8_t KeyboardDataPort() { return gPort60; }

void KeyRingPut(MachineShared& ring, uint32_t writer, uint8_t scan) {
  const uint32_t n = std::atomic_ref<uint32_t>(ring.keyRingNext).fetch_add(1, std::memory_order_acq_rel);
  const uint64_t entry = (uint64_t(n + 1) << 32) | (uint64_t(writer & 0xFFFFFF) << 8) | scan;
  std::atomic_ref<uint64_t>(ring.keyRing[n % kKeyRingSize]).store(entry, std::memory_order_release);
}

bool KeyRingTake(MachineShared& ring, uint32_t reader, uint32_t& next, uint8_t& scan) {
  for (;;) {
    const uint32_t written = std::atomic_ref<uint32_t>(ring.keyRingNext).load(std::memory_order_acquire);
    // Fallen more than the ring behind: the codes before the oldest are gone.
    if (written - next > kKeyRingSize) next = written - kKeyRingSize;
    if (next == written) return false;
    const uint64_t entry = std::atomic_ref<uint64_t>(ring.keyRing[next % kKeyRingSize]).load(std::memory_order_acquire);
    const uint32_t number = uint32_t(entry >> 32);
    if (number != next + 1) {
      // Overwritten by a writer that came round: the next look skips on.
      if (int32_t(number - (next + 1)) > 0) continue;
      // Counted by its writer and not stored yet: taken at the next look.
      return false;
    }
    ++next;
    if (((entry >> 8) & 0xFFFFFF) == (reader & 0xFFFFFF)) continue;
    scan = uint8_t(entry);
    return true;
  }
}

uint32_t KeyRingStart(MachineShared& ring) {
  return std::atomic_ref<uint32_t>(ring.keyRingNext).load(std::memory_order_acquire);
}

bool KeyboardHardwareKey(uint8_t scan, uint8_t character) {
  MachineBlock& m = Machine();
  m.port60 = scan;
  m.keySerial++;
  gPort60 = scan;
  // The other programs of the machine see it through their own vector 09h.
  KeyRingPut(m.shared, MachineProgramId(), scan);
  gHwScan = scan;
  gHwChar = character;
  gHwStored = false;
  if (InterruptHandler h = GetIntVec(0x09)) h();
  return gHwStored;
}

void KeyboardFeedScript() {
  if (gSource != Source::Script && gSource != Source::Stream) return;
  if (!BufferEmpty()) return;
  if (gTurn && gTurn(gScriptTaken, true)) return;
  if (!ScriptHasMore()) return;
  ++gScriptTaken;
  uint16_t k = KeystrokeOfByte(uint8_t(gScript[gScriptPos++]));
  KeyboardHardwareKey(uint8_t(k >> 8), uint8_t(k));
}

void SetKeyScriptTurn(KeyScriptTurn turn) { gTurn = turn; }

void KeyboardNotePoll(bool gotKey) {
  if (gotKey) {
    gEmptyPolls = 0;
    return;
  }
  if (!KeyScriptEnded() || gKeepRunningAtInputEnd) return;
  if (++gEmptyPolls >= kEmptyPollLimit) KeyboardKeysExhausted();
}

void KeyboardKeysExhausted() { PlatformExit(kKeysExhaustedExit); }

void SetKeyScript(std::string_view bytes) {
  gSource = Source::Script;
  gScript.assign(bytes);
  gScriptPos = 0;
  gStreamEnded = true;
  gEmptyPolls = 0;
}

void AppendKeyScript(std::string_view bytes) {
  if (gSource != Source::Stream) gSource = Source::Script;
  gScript.erase(0, gScriptPos);
  gScriptPos = 0;
  gScript.append(bytes);
  gEmptyPolls = 0;
}

bool KeyScriptEnded() {
  if (gSource == Source::Terminal || gSource == Source::None) return false;
  if (gTurn && gTurn(gScriptTaken, false)) return false;
  return !ScriptHasMore();
}

void KeyboardReset() {
  SetIntVec(0x09, BiosKeyboardInterrupt);
  gSource = Source::Script;
  gScript.clear();
  gScriptPos = 0;
  gStreamEnded = true;
  gEmptyPolls = 0;
  gKeepRunningAtInputEnd = false;
  gScriptTaken = 0;
  gTurn = nullptr;
  gTermBytes.clear();
  gTermQueueHead = gTermQueueCount = 0;
  gTermEscSince = 0;
  gLastHostPoll = 0;
  gPort60 = 0;
  gFromRing = false;
  gRingNext = KeyRingStart(Machine().shared);
}

// A block laid out anew has an empty buffer (the machine lays it out); the
// keyboard starts over on it.
[[maybe_unused]] const bool kLayOutHookAdded = (MachineAddResetHook(KeyboardReset, true), true);

void KeyboardSetMenuKeys(uint8_t up, uint8_t down, uint8_t enter, uint8_t exit) {
  gMenuKeys[0] = up;
  gMenuKeys[1] = down;
  gMenuKeys[2] = enter;
  gMenuKeys[3] = exit;
}

void KeyboardStart() {
  const MachineSettingsRecord& s = MachineSettings();
  SetIntVec(0x09, BiosKeyboardInterrupt);
  InterruptSourceAdd(&kTerminalSource);
  InterruptSourceAdd(&kRingSource);
  gRingNext = KeyRingStart(Machine().shared);
  if (s.noKeyboard) {
    gSource = Source::None;
  } else if (!s.keysFile.empty()) {
    std::string data;
    if (!HostReadWholeFile(s.keysFile, data)) data.clear();
    SetKeyScript(data);
  } else if (s.terminalIn) {
    gSource = Source::Terminal;
    // Without the drawn screen (a dumb terminal, such as the one velk gives
    // an outside program) nobody else puts the terminal into raw mode: keys
    // must come as they are typed, not a line at a time.
    if (!s.terminalOut && HostTerminalRaw(0)) AtPlatformExit(HostTerminalRestore);
  } else {
    gSource = Source::Stream;
    gStreamFd = 0;
    gStreamEnded = false;
    gScript.clear();
    gScriptPos = 0;
  }
}

void KeyboardKeepRunningAtInputEnd(bool keep) { gKeepRunningAtInputEnd = keep; }

void KeyboardLeaveHost() {
  // A resident copy has no terminal or key input of its own any more; its
  // keys reach it through the machine's keyboard buffer only.
  gSource = Source::None;
}
