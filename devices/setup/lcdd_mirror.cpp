// The display mirrored to LCDd: the client protocol, the glass turned into
// ASCII lines, and the connection's life as an interrupt source (connect,
// greeting, screen set-up, changed lines, loss and the next try).
#include "devices/setup/lcdd_mirror.h"

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/host/host_lcdd.h"
#include "devices/serial/peer_lines.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"

namespace {

enum class LcddState : uint8_t { kOff, kWaiting, kConnecting, kGreeting, kShowing };

// At most this many lines are mirrored (LCDd's height cuts it further).
constexpr uint8_t kMaxLines = 8;
// Output LCDd has not taken yet beyond this: it is stuck, and is dropped.
constexpr size_t kMaxQueued = 65536;
// A line from LCDd longer than this is no line of its protocol (its longest
// is an error that quotes one of our commands); it is dropped to its end.
constexpr size_t kMaxLine = 512;
// LCDd answers each command with one line and tells a screen's turn with a
// few more: lines beyond this many a second that answer nothing are a flood.
constexpr uint32_t kFloodLines = 256;

struct LcddMirrorRecord {
  LcddState state = LcddState::kOff;
  std::string host;
  uint16_t port = 0;
  std::string turnFile;    // "" = this program's own machine
  uint64_t retryAtUs = 0;
  bool reported = false;   // a console line told that LCDd is away (until it has shown for a while)
  uint64_t shownAtUs = 0;  // when the screen last went up
  bool busy = false;       // inside the source's work (console lines take interrupt points)
  PeerLines in;            // LCDd's lines: the last read and a line not ended yet
  std::string readError;   // why the last read failed
  std::string outbox;      // commands the stream has not taken yet
  uint16_t width = 0, height = 0;
  uint8_t widgets = 0;     // string widgets added: lines 1..widgets
  std::string sent[kMaxLines];
  uint64_t mark = 0;       // the device registers' mark when the glass was last looked at
};
LcddMirrorRecord gMirror;

std::string Where() { return "LCDd at " + gMirror.host + ":" + std::to_string(gMirror.port); }

void Say(const std::string& line) { ConWriteLine(line); }

// The connection is gone or never came: closed, the next try in a few
// seconds; one console line for each time LCDd goes away.
void Lost(const std::string& line) {
  HostLcddClose();
  gMirror.state = LcddState::kWaiting;
  gMirror.retryAtUs = ClockNowUs() + kLcddRetryUs;
  PeerLinesReset(gMirror.in);
  gMirror.outbox.clear();
  if (!gMirror.reported) {
    gMirror.reported = true;
    Say(line);
  }
}

void Away(const std::string& why) {
  Lost(Where() + " cannot be reached (" + why + "); the display is not mirrored until it answers.");
}

void Gone(const std::string& why) {
  Lost(Where() + " has gone away (" + why + "); the display is mirrored again once it is back.");
}

void Flooded() {
  Lost(Where() + " sends more than LCDd would (over " + std::to_string(kFloodLines) +
       " lines a second that answer nothing); it is disconnected and tried again in " +
       std::to_string(kLcddRetryUs / 1000000) + " s.");
}

void Flush() {
  while (!gMirror.outbox.empty()) {
    std::string error;
    const long put = HostLcddSend(gMirror.outbox.data(), gMirror.outbox.size(), error);
    if (put < 0) return Gone(error);
    if (put == 0) break;
    gMirror.outbox.erase(0, size_t(put));
  }
  if (gMirror.outbox.size() > kMaxQueued) return Gone("it takes no more commands");
  HostLcddWantWrite(!gMirror.outbox.empty());
}

// Each command is answered by a line: one more of LCDd's share.
void Queue(const std::string& command) {
  gMirror.outbox += command + "\n";
  PeerLinesAsked(gMirror.in);
}

// The glass as it is now against what LCDd was last given: only changed
// lines are set again.
void Update() {
  gMirror.mark = MachineGlassMark(ClockNowUs());
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  std::string lines[kMaxLines];
  uint8_t count = 0;
  for (size_t start = 0; start < utf8.size() && count < kMaxLines;) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    lines[count++] = utf8.substr(start, end - start);
    start = end + 1;
  }
  const uint8_t shown = uint8_t(count < gMirror.height ? count : gMirror.height);
  for (uint8_t i = 0; i < kMaxLines; ++i) {
    if (i >= shown && i >= gMirror.widgets) break;
    // A line the glass no longer has is left blank.
    const std::string text = i < shown ? LcddAsciiLine(lines[i], gMirror.width) : std::string();
    const std::string id = "l" + std::to_string(i + 1);
    if (i >= gMirror.widgets) {
      Queue("widget_add velk " + id + " string");
      gMirror.widgets = uint8_t(i + 1);
    } else if (text == gMirror.sent[i]) {
      continue;
    }
    Queue("widget_set velk " + id + " 1 " + std::to_string(i + 1) + " " + LcddQuote(text));
    gMirror.sent[i] = text;
  }
  Flush();
}

void ShowScreen() {
  gMirror.state = LcddState::kShowing;
  // A line tells of the next loss only once this connection has lasted: an
  // LCDd that greets and then floods or closes at once gives one line, not
  // one at every try.
  gMirror.shownAtUs = ClockNowUs();
  gMirror.widgets = 0;
  for (std::string& s : gMirror.sent) s.clear();
  Queue("client_set name VeLK");
  Queue("screen_add velk");
  // In front of other clients' screens, without the heartbeat LCDd would
  // draw in the corner over the glass's last character.
  Queue("screen_set velk name VeLK priority foreground heartbeat off");
  Update();
}

// One line from LCDd: its greeting, and afterwards its answers ("success",
// "huh? ...", "listen velk"), which need nothing. False when it put the
// connection away.
bool TakeLine(const std::string& line, bool tooLong) {
  if (gMirror.state != LcddState::kGreeting) return true;
  if (tooLong) {
    Away("it answered hello with a line longer than any of LCDd's");
    return false;
  }
  if (!LcddParseGreeting(line, gMirror.width, gMirror.height)) {
    Away("it answered hello with '" + line.substr(0, 60) + "', not as LCDd does");
    return false;
  }
  ShowScreen();
  return gMirror.state == LcddState::kShowing;
}

// What LCDd sent, a bounded turn of it (the rest on the next); false when
// the connection was put away.
bool TakeInput() {
  const PeerTurn turn = PeerLinesTurn(
      gMirror.in, kMaxLine, kFloodLines,
      [](char* buf, size_t n) { return HostLcddRead(buf, n, gMirror.readError); }, TakeLine);
  switch (turn) {
    case PeerTurn::kEnded:
      if (gMirror.state == LcddState::kGreeting) Away(gMirror.readError);
      else Gone(gMirror.readError);
      return false;
    case PeerTurn::kFlood:
      Flooded();
      return false;
    case PeerTurn::kStopped:
      return false;
    case PeerTurn::kDone:
    case PeerTurn::kMore:
      break;
  }
  return true;
}

void Connect() {
  std::string refused;
  if (!gMirror.turnFile.empty() && !HostLcddTakeTurn(gMirror.turnFile, refused)) {
    // Another program of the shared machine mirrors it, or another user's
    // file holds the turns: said once, tried again as the next try comes.
    if (!refused.empty() && !gMirror.reported) {
      gMirror.reported = true;
      Say(refused + "; the display is not mirrored while it is there.");
    }
    gMirror.state = LcddState::kWaiting;
    gMirror.retryAtUs = ClockNowUs() + kLcddRetryUs;
    return;
  }
  std::string error;
  if (!HostLcddConnect(gMirror.host, gMirror.port, error)) return Away(error);
  gMirror.state = LcddState::kConnecting;
}

void Step() {
  switch (gMirror.state) {
    case LcddState::kOff:
      return;
    case LcddState::kWaiting:
      if (ClockNowUs() >= gMirror.retryAtUs) Connect();
      if (gMirror.state != LcddState::kConnecting) return;
      [[fallthrough]];
    case LcddState::kConnecting: {
      std::string error;
      const int made = HostLcddConnectState(error);
      if (made < 0) return Away(error);
      if (made == 0) return;
      gMirror.state = LcddState::kGreeting;
      PeerLinesReset(gMirror.in);
      gMirror.outbox.clear();
      Queue("hello");
      Flush();
      return;
    }
    case LcddState::kGreeting:
      TakeInput();
      return;
    case LcddState::kShowing:
      if (gMirror.reported && ClockNowUs() - gMirror.shownAtUs >= kLcddRetryUs) gMirror.reported = false;
      if (!TakeInput()) return;
      if (MachineGlassMark(ClockNowUs()) != gMirror.mark) return Update();
      Flush();
      return;
  }
}

bool SourcePending(bool hostReady) {
  if (gMirror.busy) return false;
  switch (gMirror.state) {
    case LcddState::kOff:
      return false;
    case LcddState::kWaiting:
      return ClockNowUs() >= gMirror.retryAtUs;
    case LcddState::kConnecting:
      // Brief states: looked at directly too, since a wait on the virtual
      // clock may move time on without asking the host.
      return hostReady || HostLcddEventNow();
    case LcddState::kGreeting:
      return hostReady || PeerLinesLeft(gMirror.in) || HostLcddEventNow();
    case LcddState::kShowing:
      return hostReady || PeerLinesLeft(gMirror.in) || MachineGlassMark(ClockNowUs()) != gMirror.mark;
  }
  return false;
}

void SourceDeliver() {
  gMirror.busy = true;
  Step();
  gMirror.busy = false;
}

// Lines left of the last read are taken at the next turn, without waiting.
uint64_t SourceDeadline() {
  if (gMirror.state == LcddState::kWaiting) return gMirror.retryAtUs;
  return PeerLinesLeft(gMirror.in) ? ClockNowUs() : kNoDeadline;
}

int SourceFd() { return gMirror.state == LcddState::kOff ? -1 : HostLcddWaitFd(); }

constexpr InterruptSource kMirrorSource = {"lcdd mirror", SourcePending, SourceDeliver, SourceDeadline, SourceFd,
                                           true};

// One UTF-8 character from `s` at `i` (moved on); U+FFFD for a broken one.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  const uint8_t b = uint8_t(s[i++]);
  if (b < 0x80) return b;
  size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (more == 0) return U'\uFFFD';
  char32_t cp = b & (0x3F >> more);
  for (; more > 0; --more) {
    if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return U'\uFFFD';
    cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
  }
  return cp;
}

// U+00A0-U+00FF, each as the ASCII character that looks most like it.
constexpr char kLatin1[97] =
    " !cL?Y|S\"ca<--R-"
    "o?23'uP.,1o>????"
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUYPs"
    "aaaaaaaceeeeiiii"
    "dnooooo/ouuuuypy";

}  // namespace

void LcddMirrorStart(const std::string& host, uint16_t port, const std::string& turnFile) {
  LcddMirrorStop();
  gMirror.host = host;
  gMirror.port = port;
  gMirror.turnFile = turnFile;
  InterruptSourceAdd(&kMirrorSource);
  gMirror.busy = true;
  Connect();
  if (gMirror.state == LcddState::kConnecting) Step();
  gMirror.busy = false;
}

void LcddMirrorStop() {
  HostLcddClose();
  HostLcddReleaseTurn();
  gMirror = LcddMirrorRecord{};
}

bool LcddMirrorShowing() { return gMirror.state == LcddState::kShowing; }

std::string LcddQuote(const std::string& text) {
  std::string q = "{";
  for (char c : text) {
    if (c == '{' || c == '}' || c == '\\') q += '\\';
    q += c;
  }
  return q + "}";
}

char LcddNearestAscii(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return char(cp);
  if (cp < 0x20 || cp == 0x7F) return ' ';
  if (cp >= 0xA0 && cp <= 0xFF) return kLatin1[cp - 0xA0];
  // Custom characters (circled digits in the dumps, Braille cells in views)
  // and block elements: a filled cell is the nearest.
  if ((cp >= 0x2460 && cp <= 0x2473) || cp == 0x24EA || (cp >= 0x2580 && cp <= 0x259F) ||
      (cp >= 0x2800 && cp <= 0x28FF))
    return '#';
  if (cp >= 0x2500 && cp <= 0x257F) return cp <= 0x2501 ? '-' : cp <= 0x2503 ? '|' : '+';
  if (cp >= 0xFF01 && cp <= 0xFF5E) return char(cp - 0xFEE0);  // full-width ASCII
  switch (cp) {
    case 0x2190: return '<';
    case 0x2191: return '^';
    case 0x2192: return '>';
    case 0x2193: return 'v';
    case 0x03B1: return 'a';
    case 0x03B2: return 'b';
    case 0x03B5: return 'e';
    case 0x03BC: return 'u';
    case 0x03C1: return 'p';
    case 0x03C3: return 's';
    case 0x03A9: return 'O';
    case 0x221A: return 'v';
    case 0x207B: return '-';
    case 0x02E3: return 'x';
    case 0x2013: case 0x2014: return '-';
    case 0x2018: case 0x2019: return '\'';
    case 0x201C: case 0x201D: return '"';
    case 0xFF61: return '.';
    case 0xFF62: return '[';
    case 0xFF63: return ']';
    case 0xFF64: return ',';
    case 0xFF70: return '-';
    default: return '?';
  }
}

std::string LcddAsciiLine(const std::string& utf8, uint16_t width) {
  std::string line;
  for (size_t i = 0; i < utf8.size() && line.size() < width;) line += LcddNearestAscii(NextCodePoint(utf8, i));
  return line;
}

bool LcddParseGreeting(const std::string& line, uint16_t& width, uint16_t& height) {
  if (line.rfind("connect ", 0) != 0) return false;
  auto number = [&line](const char* key, uint16_t& value) {
    const std::string k = std::string(" ") + key + " ";
    const size_t at = line.find(k);
    if (at == std::string::npos) return false;
    size_t i = at + k.size();
    uint32_t v = 0;
    const size_t first = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && v <= 65535) v = v * 10 + uint32_t(line[i++] - '0');
    if (i == first || v == 0 || v > 255) return false;
    value = uint16_t(v);
    return true;
  };
  uint16_t w = 0, h = 0;
  if (!number("wid", w) || !number("hgt", h)) return false;
  width = w;
  height = h;
  return true;
}
