// Lines from a peer on a host stream in fixed memory: the line splitter and
// the flood window (peer_lines.h).
#include "devices/serial/peer_lines.h"

#include "platform/machine/clock.h"

void PeerLinesReset(PeerLines& p) {
  p.rxAt = p.rxEnd = 0;
  p.lineLen = 0;
  p.dropping = false;
  p.droppedBytes = 0;
  p.windowUs = ClockNowUs();
  p.windowLines = 0;
  p.windowAsked = 0;
}

namespace {

// A new window once a second has gone by (or the clock was set back).
void Window(PeerLines& p) {
  const uint64_t now = ClockNowUs();
  if (now >= p.windowUs && now - p.windowUs < kPeerFloodWindowUs) return;
  p.windowUs = now;
  p.windowLines = 0;
  p.windowAsked = 0;
}

}  // namespace

void PeerLinesAsked(PeerLines& p) {
  Window(p);
  if (p.windowAsked < 0xFFFFFFFFu) ++p.windowAsked;
}

bool PeerLinesCount(PeerLines& p, uint32_t units, uint32_t floodLines) {
  if (units == 0) return false;
  Window(p);
  p.windowLines += units;
  // Counted wide: a share of ~0 (no flood) stays one with answers asked.
  return uint64_t(p.windowLines) > uint64_t(floodLines) + p.windowAsked;
}

bool PeerLinesNext(PeerLines& p, size_t maxLine, std::string& text, bool& tooLong, uint32_t& units,
                   uint32_t maxUnits) {
  if (maxLine > kPeerLineMax) maxLine = kPeerLineMax;
  units = 0;
  while (p.rxAt < p.rxEnd) {
    const char c = p.rx[p.rxAt++];
    if (c == '\n') {
      size_t len = p.lineLen;
      if (!p.dropping && len > 0 && p.line[len - 1] == '\r') --len;
      text.assign(p.line, len);
      tooLong = p.dropping;
      ++units;
      p.lineLen = 0;
      p.dropping = false;
      p.droppedBytes = 0;
      return true;
    }
    if (!p.dropping && p.lineLen < maxLine) {
      p.line[p.lineLen++] = c;
      continue;
    }
    // Beyond the longest line: each further `maxLine` bytes count as a line.
    if (!p.dropping) {
      p.dropping = true;
      ++units;
    }
    if (++p.droppedBytes % maxLine == 0) ++units;
    if (units >= maxUnits) return false;
  }
  return false;
}
