// Lines from a peer on a host stream (lircd's socket, LCDd's connection, the
// press box), read in fixed memory with bounded work a turn: one read of at
// most kPeerReadBytes when the last one has been used up, at most
// kPeerLinesPerTurn lines handled (the rest on the next turn, so that the
// program's own flow and its signals go on while a peer floods), a line
// longer than the peer's protocol allows dropped up to its end, and a peer
// that sends more lines in a second of the platform clock than it has any
// reason to found out as flooding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kPeerReadBytes = 1024;
constexpr size_t kPeerLineMax = 512;
constexpr uint32_t kPeerLinesPerTurn = 32;
constexpr uint64_t kPeerFloodWindowUs = 1000000;

struct PeerLines {
  char rx[kPeerReadBytes];
  uint16_t rxAt = 0, rxEnd = 0;  // the last read's bytes not looked at yet
  char line[kPeerLineMax];
  uint16_t lineLen = 0;
  bool dropping = false;      // inside a line too long: dropped up to its end
  uint32_t droppedBytes = 0;  // of that line, beyond what is kept
  uint64_t windowUs = 0;      // the flood window's start
  uint32_t windowLines = 0;   // lines (and long lines' pieces) in it
  uint32_t windowAsked = 0;   // answers the program asked for in it
};

enum class PeerTurn : uint8_t {
  kDone,     // nothing left of the last read
  kMore,     // lines left for the next turn
  kStopped,  // the line handler put the peer away
  kEnded,    // the read failed or the stream ended
  kFlood,    // more lines than the peer's share
};

void PeerLinesReset(PeerLines& p);
// Whether bytes of the last read wait for the next turn.
inline bool PeerLinesLeft(const PeerLines& p) { return p.rxAt < p.rxEnd; }
// The program sent a command the peer answers: one line more of its share
// in the current window.
void PeerLinesAsked(PeerLines& p);

// The next line of the last read, at most `maxLine` (<= kPeerLineMax) bytes
// without its "\n" (and a "\r" before it); `tooLong` when the line was longer
// (`text` then holds its start). `units`: the lines and long lines' pieces
// (one a `maxLine` bytes) this call took, for the turn's and the window's
// count; a long line stops once they reach `maxUnits`, what is left of the
// turn's share. False when the read is used up without a whole line.
bool PeerLinesNext(PeerLines& p, size_t maxLine, std::string& text, bool& tooLong, uint32_t& units,
                   uint32_t maxUnits = kPeerLinesPerTurn);
// Counts `units` in the flood window; true when the window now holds more
// than `floodLines` beyond the answers asked for in it.
bool PeerLinesCount(PeerLines& p, uint32_t units, uint32_t floodLines);

// One turn: `read(buf, n)` (bytes read, 0 none now, -1 ended) once when the
// last read is used up, then at most kPeerLinesPerTurn lines to
// `line(text, tooLong)`, which returns false when it put the peer away (the
// record may have been reset then: nothing more is done with it).
template <typename Read, typename Line>
PeerTurn PeerLinesTurn(PeerLines& p, size_t maxLine, uint32_t floodLines, Read read, Line line) {
  if (!PeerLinesLeft(p)) {
    const long got = read(p.rx, sizeof p.rx);
    if (got < 0) return PeerTurn::kEnded;
    if (got == 0) return PeerTurn::kDone;
    p.rxAt = 0;
    p.rxEnd = uint16_t(got);
  }
  std::string text;
  for (uint32_t handled = 0; handled < kPeerLinesPerTurn;) {
    bool tooLong = false;
    uint32_t units = 0;
    const bool whole = PeerLinesNext(p, maxLine, text, tooLong, units, kPeerLinesPerTurn - handled);
    handled += units;
    if (PeerLinesCount(p, units, floodLines)) return PeerTurn::kFlood;
    if (!whole) break;
    if (!line(text, tooLong)) return PeerTurn::kStopped;
  }
  return PeerLinesLeft(p) ? PeerTurn::kMore : PeerTurn::kDone;
}
