// Key bytes into keystrokes: the script's bytes by the US layout, the
// terminal's bytes and escape sequences.
#include "platform/bios/key_bytes.h"

#include <algorithm>

namespace {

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

void TerminalDecodeKeys(std::string& bytes, bool flushEscape, void (*key)(uint8_t scan, uint8_t character)) {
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
