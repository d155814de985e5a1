// The lirc source: the receiver on the serial port behaves as the emulated
// infrared receiver (power, handshake, six bytes a press: the irman's own
// hooks), and its presses come from lircd's socket. Each button event line
// ("CODE REPEAT BUTTON REMOTE") is one press; replies of lircd (BEGIN ...
// END blocks) are passed over. A socket that closes gives one console line
// and the receiver sends nothing more; so does one that floods (more lines
// than any held buttons make), which is closed. Its lines are read in fixed
// memory, a bounded number a turn (peer_lines.h).
#include "devices/serial/attach_lirc.h"

#include "devices/board/uart.h"
#include "devices/host/host_lirc.h"
#include "devices/serial/irman.h"
#include "devices/serial/peer_lines.h"
#include "devices/serial/serial_host.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"

namespace {

// lircd's lines are "CODE REPEAT BUTTON REMOTE" (LIRC's own packets are at
// most 256 bytes); a held button repeats some ten times a second, so more
// than this many lines a second is no remote.
constexpr size_t kMaxLine = 256;
constexpr uint32_t kFloodLines = 256;

struct LircState {
  int fd = -1;
  std::string path;
  PeerLines in;          // the last read and a line not ended yet
  bool inReply = false;  // between BEGIN and END
};
LircState gLirc[4];

bool Valid(uint8_t n) { return n >= 1 && n <= 4; }

// The words of a line.
size_t Words(const std::string& line, std::string (&word)[4]) {
  size_t count = 0, i = 0;
  while (i < line.size() && count < 4) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) word[count++] = line.substr(start, i - start);
  }
  return count;
}

void Line(uint8_t n, const std::string& line, bool tooLong) {
  LircState& s = gLirc[n - 1];
  if (tooLong) return;
  if (line == "BEGIN") s.inReply = true;
  if (s.inReply) {
    if (line == "END") s.inReply = false;
    return;
  }
  std::string word[4];
  if (Words(line, word) != 4) return;
  uint8_t bytes[6];
  LircPressBytes(word[3], word[2], bytes);
  IrmanPress(n, bytes);  // lost when the receiver is not listening, as a real one's
}

void Off(uint8_t n, const std::string& why) {
  LircState& s = gLirc[n - 1];
  HostLircClose(s.fd);
  s.fd = -1;
  PeerLinesReset(s.in);
  ConWriteLine("COM" + std::to_string(unsigned(n)) + ": lircd at " + s.path + " " + why + "; the remote is off.");
}

void Deliver(uint8_t n) {
  LircState& s = gLirc[n - 1];
  if (s.fd < 0) return;
  const PeerTurn turn = PeerLinesTurn(
      s.in, kMaxLine, kFloodLines, [&s](char* buf, size_t size) { return HostLircRead(s.fd, buf, size); },
      [n](const std::string& line, bool tooLong) {
        Line(n, line, tooLong);
        return true;
      });
  if (turn == PeerTurn::kEnded) Off(n, "has gone away");
  if (turn == PeerTurn::kFlood)
    Off(n, "sends more than a remote would (over " + std::to_string(kFloodLines) + " lines a second)");
  UartPoll();
}

// The port's interrupt source: the socket readable, or lines left of the
// last read (taken at the next turn, without waiting).
template <uint8_t N>
bool SourcePending(bool hostReady) {
  return gLirc[N - 1].fd >= 0 && (hostReady || PeerLinesLeft(gLirc[N - 1].in));
}
template <uint8_t N>
void SourceDeliver() {
  Deliver(N);
}
template <uint8_t N>
uint64_t SourceDeadline() {
  return gLirc[N - 1].fd >= 0 && PeerLinesLeft(gLirc[N - 1].in) ? ClockNowUs() : kNoDeadline;
}
template <uint8_t N>
int SourceFd() {
  return gLirc[N - 1].fd;
}
template <uint8_t N>
constexpr InterruptSource kSource = {"lircd", SourcePending<N>, SourceDeliver<N>, SourceDeadline<N>, SourceFd<N>,
                                     true};
constexpr const InterruptSource* kSources[4] = {&kSource<1>, &kSource<2>, &kSource<3>, &kSource<4>};

bool Parse(const std::string& arg, std::string& expected) {
  return SerialHostPathParse(arg, "lirc:SOCKET with lircd's socket after the colon, such as lirc:/run/lirc/lircd",
                             expected);
}

bool Attach(uint8_t n, const std::string& path, std::string& error) {
  if (!Valid(n)) {
    error = "lirc hangs on COM1-COM4 only";
    return false;
  }
  if (!kAttachIrman.attach(n, "", error)) return false;
  const int fd = HostLircConnect(path, error);
  if (fd < 0) return false;
  HostLircClose(gLirc[n - 1].fd);
  gLirc[n - 1] = LircState{};
  gLirc[n - 1].fd = fd;
  gLirc[n - 1].path = path;
  PeerLinesReset(gLirc[n - 1].in);
  InterruptSourceAddDevice(kSources[n - 1]);
  return true;
}

void Detach(uint8_t n) {
  if (!Valid(n)) return;
  HostLircClose(gLirc[n - 1].fd);
  gLirc[n - 1] = LircState{};
  kAttachIrman.detach(n);
}

void Write(uint8_t n, uint8_t byte) { kAttachIrman.serialWrite(n, byte); }
void ModemControl(uint8_t n, uint8_t lines) { kAttachIrman.serialModemControl(n, lines); }
bool Read(uint8_t n, uint8_t& byte) { return kAttachIrman.serialRead(n, byte); }

}  // namespace

void LircPressBytes(const std::string& remote, const std::string& button, uint8_t (&bytes)[6]) {
  // FNV-1a of "REMOTE BUTTON", folded to 16 bits; a zero byte becomes 1,
  // since the receiver's code skips zero bytes.
  uint32_t h = 2166136261u;
  for (const std::string* part : {&remote, &button}) {
    for (char c : *part) h = (h ^ uint8_t(c)) * 16777619u;
    h = (h ^ uint8_t(' ')) * 16777619u;
  }
  const uint16_t folded = uint16_t((h >> 16) ^ (h & 0xFFFF));
  uint8_t hi = uint8_t(folded >> 8), lo = uint8_t(folded);
  if (hi == 0) hi = 1;
  if (lo == 0) lo = 1;
  bytes[0] = 'L';
  bytes[1] = 'I';
  bytes[2] = 0;
  bytes[3] = 0;
  bytes[4] = hi;
  bytes[5] = lo;
}

const Attachment kAttachLirc = {
    .name = "lirc",
    .form = "lirc:SOCKET",
    .ports = kAttachSerial,
    .parse = Parse,
    .attach = Attach,
    .detach = Detach,
    .serialWrite = Write,
    .serialModemControl = ModemControl,
    .serialRead = Read,
};
