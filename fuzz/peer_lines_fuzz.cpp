// libFuzzer target for the bounded line reader of the peers
// (devices/serial/peer_lines.h) as the LCDd mirror and the lircd reader use
// it, and for what they do with a line (LCDd's greeting, the ASCII line and
// the quoting of the mirror, the press bytes of lirc).
//
// The input's first byte chooses the longest line (1, 2, 3, 16, 64, 256, 512
// or 600, beyond the record's buffer) and the flood share (0, 1, 5, 31, 32,
// 64, 256 or none, ~0 as the press box asks); then each byte is a step:
//   % 4 == 0 or 1: a turn; its read (when the last one is used up) takes the
//      next byte as its size (below 128 as it is, above in steps of 8 up to
//      the buffer's size; 255: the stream ended) and that many input bytes;
//      with bit 80h set the turn's first line puts the peer away;
//   % 4 == 2: the clock moves on by the next byte times 8 ms;
//   % 4 == 3: the program asks for an answer (one line more of the share).
// After a flood, an end or a peer put away the record is reset, as the
// mirror and the lircd reader do.
//
// A splitter of our own, fed the bytes the record has taken, tells which
// lines and how many units (lines, and each piece of `maxLine` bytes of a
// line too long) came; the window of one second on the platform clock is
// counted beside it. Checks: each turn hands out exactly those lines (but
// the one whose end made a flood), each
// at most maxLine bytes without "\n", at most kPeerLinesPerTurn units a
// turn, reads only into the record's buffer and only when its last read is
// used up, a turn with bytes left always takes some, and a flood is told
// exactly when the window holds more units than the share and the answers
// asked in it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "devices/serial/attach_lirc.h"
#include "devices/serial/peer_lines.h"
#include "devices/setup/lcdd_mirror.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_settings.h"

namespace {

constexpr size_t kMaxLines[] = {1, 2, 3, 16, 64, 256, 512, 600};
constexpr uint32_t kFloodShares[] = {0, 1, 5, 31, 32, 64, 256, ~0u};

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "peer_lines_fuzz: %s [%s]\n", what, detail.c_str());
  std::abort();
}

// The line rules as peer_lines.h tells them, byte by byte: a line ends at
// "\n"; one of at most `max` bytes is handed out whole without a "\r" before
// its "\n"; a longer one as its first `max` bytes, marked too long. A line
// counts one unit at its end, one when it first goes beyond `max`, and one
// for each further `max` bytes beyond.
struct Splitter {
  size_t max = 0;
  std::string line;      // the line so far (its first max + 1 bytes)
  uint64_t length = 0;   // its length
  uint64_t units = 0;
  std::vector<std::pair<std::string, bool>> lines;

  void Reset() {
    line.clear();
    length = 0;
    units = 0;
    lines.clear();
  }
  void Take(char c) {
    if (c == '\n') {
      ++units;
      if (length > max) {
        lines.emplace_back(line.substr(0, max), true);
      } else {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.emplace_back(line, false);
      }
      line.clear();
      length = 0;
      return;
    }
    ++length;
    if (line.size() <= max) line.push_back(c);
    if (length > max) {
      const uint64_t beyond = length - max;
      if (beyond == 1) ++units;
      if (beyond % max == 0) ++units;
    }
  }
};

// The flood window beside the record's: a new one when a second has gone
// by at the time a unit or an answer is counted.
struct Window {
  uint64_t start = 0;
  uint64_t units = 0, asked = 0;
  void Move(uint64_t now) {
    if (now >= start && now - start < kPeerFloodWindowUs) return;
    start = now;
    units = asked = 0;
  }
};

// What the mirror and the lircd reader do with a line must hold for any.
void CheckHandlers(const std::string& text) {
  uint16_t width = 0, height = 0;
  if (LcddParseGreeting(text, width, height)) {
    if (text.rfind("connect ", 0) != 0) Fail("a greeting that does not start with connect", text);
    if (width == 0 || width > 255 || height == 0 || height > 255)
      Fail("a greeting's size beyond 1..255", std::to_string(width) + "x" + std::to_string(height));
    if (text.find(" wid ") == std::string::npos || text.find(" hgt ") == std::string::npos)
      Fail("a greeting without wid and hgt", text);
  }
  for (uint16_t w : {uint16_t(1), uint16_t(20), uint16_t(255)}) {
    const std::string ascii = LcddAsciiLine(text, w);
    if (ascii.size() > w) Fail("an ASCII line wider than the display", text);
    for (char c : ascii)
      if (c < 0x20 || c > 0x7E) Fail("a character beyond ASCII in the mirrored line", ascii);
  }
  const std::string quoted = LcddQuote(text);
  if (quoted.size() < 2 || quoted.front() != '{' || quoted.back() != '}') Fail("a quote without braces", quoted);
  std::string back;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '\\') {
      if (i + 2 >= quoted.size()) Fail("a quote that ends in a lone backslash", quoted);
      c = quoted[++i];
      if (c != '{' && c != '}' && c != '\\') Fail("a needless escape in a quote", quoted);
    } else if (c == '{' || c == '}') {
      Fail("an unescaped brace in a quote", quoted);
    }
    back.push_back(c);
  }
  if (back != text) Fail("a quote that does not give the text back", text);
  // lircd's "CODE REPEAT BUTTON REMOTE": the press is a stable code.
  const size_t cut = text.size() / 2;
  uint8_t a[6], b[6];
  LircPressBytes(text.substr(0, cut), text.substr(cut), a);
  LircPressBytes(text.substr(0, cut), text.substr(cut), b);
  if (a[0] != 'L' || a[1] != 'I' || a[2] != 0 || a[3] != 0 || a[4] == 0 || a[5] == 0)
    Fail("press bytes out of their form", text);
  for (int i = 0; i < 6; ++i)
    if (a[i] != b[i]) Fail("press bytes that change", text);
}

struct Run {
  const uint8_t* data;
  size_t size;
  size_t at = 1;
  bool Has() const { return at < size; }
  uint8_t Next() { return Has() ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MachineSettings().virtualClock = true;
  ClockStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t maxLine = kMaxLines[data[0] % 8];
  const size_t kept = maxLine < kPeerLineMax ? maxLine : kPeerLineMax;
  const uint32_t share = kFloodShares[(data[0] / 8) % 8];
  Run in{data, size};

  static PeerLines p;
  PeerLinesReset(p);
  Splitter ref;
  ref.max = kept;
  Window window;
  window.start = ClockNowUs();
  uint64_t readBytes = 0;   // handed to the record since its reset
  uint64_t takenBytes = 0;  // of those, fed to the splitter
  std::string stream;       // the bytes since the reset not yet fed

  auto reset = [&] {
    PeerLinesReset(p);
    ref.Reset();
    window = Window{};
    window.start = ClockNowUs();
    readBytes = takenBytes = 0;
    stream.clear();
  };

  while (in.Has()) {
    const uint8_t op = in.Next();
    if (op % 4 == 2) {
      ClockAdvanceUs(uint64_t(in.Next()) * 8000);
      continue;
    }
    if (op % 4 == 3) {
      PeerLinesAsked(p);
      window.Move(ClockNowUs());
      ++window.asked;
      continue;
    }
    const bool stopFirst = (op & 0x80) != 0;
    const bool leftBefore = PeerLinesLeft(p);
    int reads = 0;
    bool ended = false;
    std::vector<std::pair<std::string, bool>> got;
    const PeerTurn turn = PeerLinesTurn(
        p, maxLine, share,
        [&](char* buf, size_t n) -> long {
          ++reads;
          if (buf != p.rx || n > sizeof p.rx) Fail("a read beyond the record's buffer");
          if (PeerLinesLeft(p)) Fail("a read before the last one was used up");
          const uint8_t s = in.Next();
          if (s == 255) {
            ended = true;
            return -1;
          }
          size_t want = s < 128 ? s : 128 + size_t(s - 128) * 8;
          if (want > n) want = n;
          if (want > in.size - in.at) want = in.size - in.at;
          for (size_t i = 0; i < want; ++i) buf[i] = char(in.Next());
          stream.append(buf, want);
          readBytes += want;
          return long(want);
        },
        [&](const std::string& text, bool tooLong) {
          got.emplace_back(text, tooLong);
          return !(stopFirst && got.size() == 1);
        });

    if (reads > 1) Fail("more than one read a turn");
    if (p.rxAt > p.rxEnd || p.rxEnd > sizeof p.rx) Fail("the read's bounds out of the buffer");
    if (p.lineLen > kept) Fail("a kept line longer than the longest");
    if ((turn == PeerTurn::kEnded) != ended) Fail("an end told without the stream's end, or not told");
    if (turn == PeerTurn::kMore && !PeerLinesLeft(p)) Fail("more told with nothing left");
    if (turn == PeerTurn::kDone && PeerLinesLeft(p)) Fail("done told with bytes left");
    if (turn == PeerTurn::kStopped && !stopFirst) Fail("stopped though no line put the peer away");

    // Feed the bytes the record took in this turn to the splitter.
    const uint64_t taken = readBytes - uint64_t(p.rxEnd - p.rxAt);
    if (taken < takenBytes) Fail("bytes taken back");
    if (leftBefore && turn != PeerTurn::kEnded && taken == takenBytes) Fail("a turn that took nothing of what was left");
    const uint64_t unitsBefore = ref.units;
    ref.lines.clear();
    char last = 0;
    for (uint64_t k = takenBytes; k < taken; ++k) ref.Take(last = stream[size_t(k - takenBytes)]);
    // The line whose end makes the flood is counted, not handed out.
    if (turn == PeerTurn::kFlood && taken > takenBytes && last == '\n') ref.lines.pop_back();
    stream.erase(0, size_t(taken - takenBytes));
    takenBytes = taken;
    const uint64_t units = ref.units - unitsBefore;

    if (got != ref.lines) {
      std::string detail = std::to_string(got.size()) + " lines handed out, " + std::to_string(ref.lines.size()) +
                           " came";
      for (size_t i = 0; i < got.size() && i < ref.lines.size(); ++i)
        if (got[i] != ref.lines[i]) {
          detail += "; first differs: [" + got[i].first + "] " + (got[i].second ? "long" : "") + " vs [" +
                    ref.lines[i].first + "] " + (ref.lines[i].second ? "long" : "");
          break;
        }
      Fail("lines other than those that came", detail);
    }
    if (got.size() > kPeerLinesPerTurn) Fail("more lines a turn than allowed", std::to_string(got.size()));
    // A single byte beyond a longest line of one byte is two units at once.
    if (units > kPeerLinesPerTurn + (kept == 1 ? 1 : 0)) Fail("more units a turn than allowed", std::to_string(units));
    for (const auto& [text, tooLong] : got) {
      if (text.size() > kept) Fail("a line longer than the longest", std::to_string(text.size()));
      if (text.find('\n') != std::string::npos) Fail("a line holding a line end", text);
      if (tooLong && text.size() != kept) Fail("a line too long without its start whole", text);
      CheckHandlers(text);
    }

    // The window: a flood exactly when it holds more than its share.
    if (units > 0) {
      window.Move(ClockNowUs());
      window.units += units;
    }
    const bool over = window.units > uint64_t(share) + window.asked;
    if ((turn == PeerTurn::kFlood) != over)
      Fail(over ? "a flood not told" : "a flood told within the share",
           std::to_string(window.units) + " units, share " + std::to_string(share) + " + " +
               std::to_string(window.asked) + " asked");

    if (turn == PeerTurn::kFlood || turn == PeerTurn::kEnded || turn == PeerTurn::kStopped) reset();
  }
  return 0;
}
