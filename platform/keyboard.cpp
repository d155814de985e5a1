// BIOS keyboard buffer, interrupt 16h, and the keyboard hardware behind it.
#include "platform/keyboard.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/machine_settings.h"

namespace {

constexpr uint16_t kBufStart = kBdaKbdBuffer;       // 001Eh
constexpr uint16_t kBufEnd = kBdaKbdBuffer + 32;    // 003Eh

enum class Source { None, Script, Stream, Terminal };
Source gSource = Source::Script;

// Script keys still to come, and where the stream they come from stands.
std::string gScript;
size_t gScriptPos = 0;
bool gStreamEnded = true;
int gStreamFd = -1;

// Keys asked for after the script ended, with nothing there to give.
constexpr int kEmptyPollLimit = 200;
int gEmptyPolls = 0;
bool gKeepRunningAtInputEnd = false;

// The keystroke the hardware is delivering while vector 09h runs.
uint8_t gHwScan = 0;
uint8_t gHwChar = 0;
bool gHwStored = false;

// Terminal bytes not yet turned into keystrokes (an escape sequence may
// arrive in pieces).
std::string gTermBytes;
uint64_t gTermEscSince = 0;
uint64_t gLastHostPoll = 0;

void BiosKeyboardInterrupt() {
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
    HostWaitInput(gStreamFd, 1000000);
  }
}

// Gives the next script key to the hardware when the program asks for a key
// and the buffer is empty.
void FeedScript() {
  if (gSource != Source::Script && gSource != Source::Stream) return;
  if (!BufferEmpty() || !ScriptHasMore()) return;
  uint16_t k = KeystrokeOfByte(uint8_t(gScript[gScriptPos++]));
  KeyboardHardwareKey(uint8_t(k >> 8), uint8_t(k));
}

[[noreturn]] void KeysExhausted() { PlatformExit(kKeysExhaustedExit); }

// An empty answer to a program that asks for keys after its input ended.
void NoteEmptyPoll() {
  if (!KeyScriptEnded() || gKeepRunningAtInputEnd) return;
  if (++gEmptyPolls >= kEmptyPollLimit) KeysExhausted();
}

struct EscapeKey {
  const char* seq;   // bytes after ESC
  uint8_t scan;
};
constexpr EscapeKey kEscapeKeys[] = {
    {"[A", kScanUp},    {"[B", kScanDown},  {"[C", kScanRight}, {"[D", kScanLeft},
    {"[H", kScanHome},  {"[F", kScanEnd},   {"OH", kScanHome},  {"OF", kScanEnd},
    {"[1~", kScanHome}, {"[4~", kScanEnd},  {"[2~", kScanIns},  {"[3~", kScanDel},
    {"[5~", kScanPgUp}, {"[6~", kScanPgDn}, {"OP", 0x3B},       {"OQ", 0x3C},
    {"OR", 0x3D},       {"OS", 0x3E},       {"[11~", 0x3B},     {"[12~", 0x3C},
    {"[13~", 0x3D},     {"[14~", 0x3E},     {"[15~", 0x3F},     {"[17~", 0x40},
    {"[18~", 0x41},     {"[19~", 0x42},     {"[20~", 0x43},     {"[21~", 0x44},
    {"[23~", 0x85},     {"[24~", 0x86},
};

// Turns the front of gTermBytes into keystrokes; leaves an unfinished
// escape sequence for the next poll.
void DecodeTerminalBytes(bool flushEscape) {
  while (!gTermBytes.empty()) {
    uint8_t b = uint8_t(gTermBytes[0]);
    if (b != 27) {
      gTermBytes.erase(0, 1);
      uint16_t k = KeystrokeOfByte(b);
      KeyboardHardwareKey(uint8_t(k >> 8), uint8_t(k));
      continue;
    }
    // ESC: a known sequence, the start of one, or the Esc key itself.
    std::string rest = gTermBytes.substr(1);
    bool prefix = false;
    bool matched = false;
    for (const EscapeKey& e : kEscapeKeys) {
      std::string seq = e.seq;
      if (rest.compare(0, seq.size(), seq) == 0) {
        gTermBytes.erase(0, 1 + seq.size());
        KeyboardHardwareKey(e.scan, 0);
        matched = true;
        break;
      }
      if (seq.compare(0, rest.size(), rest) == 0) prefix = true;
    }
    if (matched) continue;
    if (prefix && !flushEscape) return;
    if (rest.size() >= 2 && (rest[0] == '[' || rest[0] == 'O') && !prefix) {
      // An unknown sequence: drop it up to its final byte.
      size_t end = 1;
      while (end < rest.size() && !(rest[end] >= 0x40 && rest[end] <= 0x7E)) ++end;
      gTermBytes.erase(0, 1 + std::min(end + 1, rest.size()));
      continue;
    }
    gTermBytes.erase(0, 1);
    KeyboardHardwareKey(kScanEsc, 27);
  }
}

}  // namespace

uint16_t KeystrokeOfByte(uint8_t byte) {
  // Scan codes of set 1 for the US layout, by the character they give.
  static const char kRow1[] = "1234567890-=";
  static const char kRow1Shift[] = "!@#$%^&*()_+";
  static const char kRowQ[] = "qwertyuiop[]";
  static const char kRowQShift[] = "QWERTYUIOP{}";
  static const char kRowA[] = "asdfghjkl;'`";
  static const char kRowAShift[] = "ASDFGHJKL:\"~";
  static const char kRowZ[] = "\\zxcvbnm,./";
  static const char kRowZShift[] = "|ZXCVBNM<>?";
  auto find = [](const char* row, const char* shifted, uint8_t c, uint8_t firstScan) -> int {
    for (int i = 0; row[i]; ++i)
      if (uint8_t(row[i]) == c || uint8_t(shifted[i]) == c) return firstScan + i;
    return -1;
  };
  uint8_t ch = byte;
  int scan = -1;
  switch (byte) {
    case '\n':
    case '\r': ch = 13; scan = kScanEnter; break;
    case 27: scan = kScanEsc; break;
    case 8:
    case 127: ch = 8; scan = kScanBackspace; break;
    case '\t': scan = kScanTab; break;
    case ' ': scan = kScanSpace; break;
    default:
      if ((scan = find(kRow1, kRow1Shift, byte, 0x02)) >= 0) break;
      if ((scan = find(kRowQ, kRowQShift, byte, 0x10)) >= 0) break;
      if ((scan = find(kRowA, kRowAShift, byte, 0x1E)) >= 0) break;
      // The Z row: backslash is 2Bh, then z = 2Ch ... / = 35h.
      if ((scan = find(kRowZ, kRowZShift, byte, 0x2B)) >= 0) break;
      scan = 0;  // other characters come as Alt+keypad entries: scan 0
  }
  return uint16_t((uint16_t(scan) << 8) | ch);
}

// ---- Interrupt 16h --------------------------------------------------------------

bool BiosCheckKey(uint16_t& key) {
  InterruptPoint();
  FeedScript();
  DisableInterrupts();
  uint16_t head = PeekW(kBiosSeg, kBdaKbdHead);
  bool there = head != PeekW(kBiosSeg, kBdaKbdTail);
  if (there) key = PeekW(kBiosSeg, head);
  EnableInterrupts();
  if (!there) NoteEmptyPoll();
  return there;
}

uint16_t BiosReadKey() {
  for (;;) {
    uint16_t key = 0;
    InterruptPoint();
    FeedScript();
    DisableInterrupts();
    uint16_t head = PeekW(kBiosSeg, kBdaKbdHead);
    if (head != PeekW(kBiosSeg, kBdaKbdTail)) {
      key = PeekW(kBiosSeg, head);
      uint16_t next = uint16_t(head + 2);
      if (next >= PeekW(kBiosSeg, kBdaKbdEnd)) next = PeekW(kBiosSeg, kBdaKbdStart);
      PokeW(kBiosSeg, kBdaKbdHead, next);
      EnableInterrupts();
      gEmptyPolls = 0;
      return key;
    }
    EnableInterrupts();
    if (KeyScriptEnded()) KeysExhausted();
    Delay(10);
  }
}

uint8_t BiosShiftFlags() {
  InterruptPoint();
  return PeekB(kBiosSeg, kBdaShiftFlags);
}

bool BiosStoreKey(uint8_t scan, uint8_t character) {
  DisableInterrupts();
  uint16_t tail = PeekW(kBiosSeg, kBdaKbdTail);
  uint16_t next = uint16_t(tail + 2);
  if (next >= PeekW(kBiosSeg, kBdaKbdEnd)) next = PeekW(kBiosSeg, kBdaKbdStart);
  bool stored = next != PeekW(kBiosSeg, kBdaKbdHead);
  if (stored) {
    PokeB(kBiosSeg, tail, character);
    PokeB(kBiosSeg, uint16_t(tail + 1), scan);
    PokeW(kBiosSeg, kBdaKbdTail, next);
  }
  EnableInterrupts();
  return stored;
}

// ---- Hardware ---------------------------------------------------------------------

uint8_t KeyboardDataPort() { return Machine().port60; }

bool KeyboardHardwareKey(uint8_t scan, uint8_t character) {
  MachineBlock& m = Machine();
  m.port60 = scan;
  m.keySerial++;
  gHwScan = scan;
  gHwChar = character;
  gHwStored = false;
  if (InterruptHandler h = GetIntVec(0x09)) h();
  return gHwStored;
}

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
  return !ScriptHasMore();
}

void KeyboardPollHost() {
  if (gSource != Source::Terminal) return;
  uint64_t now = HostMonotonicUs();
  if (now - gLastHostPoll < 5000) return;
  gLastHostPoll = now;
  char buf[64];
  long n;
  while ((n = HostReadNow(0, buf, sizeof buf)) > 0) gTermBytes.append(buf, size_t(n));
  if (gTermBytes.empty()) return;
  // A lone ESC becomes the Esc key once no sequence followed it for 50 ms.
  if (gTermBytes[0] == 27 && gTermEscSince == 0) gTermEscSince = now;
  bool flush = gTermEscSince != 0 && now - gTermEscSince > 50000;
  DecodeTerminalBytes(flush);
  if (gTermBytes.empty() || gTermBytes[0] != 27) gTermEscSince = 0;
}

void KeyboardReset() {
  PokeW(kBiosSeg, kBdaKbdStart, kBufStart);
  PokeW(kBiosSeg, kBdaKbdEnd, kBufEnd);
  PokeW(kBiosSeg, kBdaKbdHead, kBufStart);
  PokeW(kBiosSeg, kBdaKbdTail, kBufStart);
  SetIntVec(0x09, BiosKeyboardInterrupt);
  gSource = Source::Script;
  gScript.clear();
  gScriptPos = 0;
  gStreamEnded = true;
  gEmptyPolls = 0;
  gKeepRunningAtInputEnd = false;
  gTermBytes.clear();
}

void KeyboardStart() {
  const MachineSettingsRecord& s = MachineSettings();
  SetIntVec(0x09, BiosKeyboardInterrupt);
  if (!s.keysFile.empty()) {
    std::string data;
    if (!HostReadWholeFile(s.keysFile, data)) data.clear();
    SetKeyScript(data);
  } else if (s.terminalIn) {
    gSource = Source::Terminal;
  } else {
    gSource = Source::Stream;
    gStreamFd = 0;
    gStreamEnded = false;
    gScript.clear();
    gScriptPos = 0;
  }
}

void KeyboardKeepRunningAtInputEnd(bool keep) { gKeepRunningAtInputEnd = keep; }
