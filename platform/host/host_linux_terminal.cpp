// Linux back end of the terminal: raw key input and its restore, the
// terminal's size, and the decoder of its key bytes and escape sequences
// into the PC's keystrokes.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/host/host.h"
#include "platform/host/host_sys.h"
#include "platform/bios/keyboard.h"

namespace {

termios gSavedTerm;
bool gTermSaved = false;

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

}  // namespace

bool HostTerminalRaw(int fd) {
  termios t;
  if (!SysTerminalModes(fd, t)) return false;
  if (!gTermSaved) {
    gSavedTerm = t;
    gTermSaved = true;
  }
  t.c_lflag &= tcflag_t(~(ICANON | ECHO | IEXTEN));  // Ctrl-C still ends the run
  t.c_iflag &= tcflag_t(~(IXON | ICRNL | INLCR));
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return SysSetTerminalModes(fd, t);
}

void HostTerminalRestore() {
  if (gTermSaved) SysSetTerminalModes(0, gSavedTerm);
}

bool HostTerminalSize(int fd, int& cols, int& rows) {
  winsize ws;
  if (!SysIoctl(fd, TIOCGWINSZ, &ws) || ws.ws_col == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

void HostTerminalDecode(std::string& bytes, bool flushEscape, void (*key)(uint8_t scan, uint8_t character)) {
  while (!bytes.empty()) {
    uint8_t b = uint8_t(bytes[0]);
    if (b != 27) {
      bytes.erase(0, 1);
      uint16_t k = KeystrokeOfByte(b);
      key(uint8_t(k >> 8), uint8_t(k));
      continue;
    }
    // ESC: a known sequence, the start of one, or the Esc key itself.
    std::string rest = bytes.substr(1);
    bool prefix = false;
    bool matched = false;
    for (const EscapeKey& e : kEscapeKeys) {
      std::string seq = e.seq;
      if (rest.compare(0, seq.size(), seq) == 0) {
        bytes.erase(0, 1 + seq.size());
        key(e.scan, 0);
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
      bytes.erase(0, 1 + std::min(end + 1, rest.size()));
      continue;
    }
    bytes.erase(0, 1);
    key(kScanEsc, 27);
  }
}
