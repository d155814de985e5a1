// The bounded reader of a peer's lines: one read a turn, at most a fixed
// number of lines handled a turn (the rest on the next), lines joined
// across reads, a line longer than allowed dropped to its end, and a peer
// that sends more than its share in a second found out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "devices/serial/peer_lines.h"
#include "platform/machine/clock.h"
#include "tests/support/sim_pc.h"

namespace {

// A peer whose reads hand out `chunks` in turn, then nothing (or the end).
struct FakePeer {
  std::vector<std::string> chunks;
  size_t next = 0;
  bool endAfter = false;
  int reads = 0;
  long Read(char* buf, size_t n) {
    ++reads;
    if (next >= chunks.size()) return endAfter ? -1 : 0;
    std::string& c = chunks[next];
    const size_t take = c.size() < n ? c.size() : n;
    c.copy(buf, take);
    c.erase(0, take);
    if (c.empty()) ++next;
    return long(take);
  }
};

class PeerLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Start();
    PeerLinesReset(p);
  }
  // One turn; the lines handed over appended to `got`.
  PeerTurn Turn(size_t maxLine = 64, uint32_t flood = 1000) {
    return PeerLinesTurn(
        p, maxLine, flood, [this](char* b, size_t n) { return peer.Read(b, n); },
        [this](const std::string& t, bool tooLong) {
          got.emplace_back(t, tooLong);
          return true;
        });
  }
  SimPc pc;
  PeerLines p;
  FakePeer peer;
  std::vector<std::pair<std::string, bool>> got;
};

TEST_F(PeerLinesTest, AFloodOfEmptyLinesIsHandledABoundedNumberATurn) {
  peer.chunks = {std::string(100, '\n')};
  EXPECT_EQ(Turn(), PeerTurn::kMore);
  EXPECT_EQ(got.size(), size_t(kPeerLinesPerTurn));
  // The rest of that read on the next turns, without reading again.
  EXPECT_EQ(Turn(), PeerTurn::kMore);
  EXPECT_EQ(Turn(), PeerTurn::kMore);
  EXPECT_EQ(Turn(), PeerTurn::kDone);
  EXPECT_EQ(got.size(), 100u);
  EXPECT_EQ(peer.reads, 1);
  EXPECT_EQ(Turn(), PeerTurn::kDone);
  EXPECT_EQ(peer.reads, 2);
}

TEST_F(PeerLinesTest, LinesAreSplitJoinedAndCutAsTheProtocolAllows) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::pair<std::string, bool>> lines;
  };
  const std::string longLine(200, 'x');
  const Case cases[] = {
      {{"success\r\nhuh? no\n"}, {{"success", false}, {"huh? no", false}}},
      {{"conn", "ect lcd", " wid 20\n"}, {{"connect lcd wid 20", false}}},
      // Longer than 64: its start, marked, then the next line as it is.
      {{longLine + "\nok\n"}, {{std::string(64, 'x'), true}, {"ok", false}}},
      {{longLine.substr(0, 100), longLine.substr(100), "\nok\n"}, {{std::string(64, 'x'), true}, {"ok", false}}},
      {{"no end yet"}, {}},
  };
  for (const Case& c : cases) {
    PeerLinesReset(p);
    peer = FakePeer{c.chunks};
    got.clear();
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(got, c.lines) << c.chunks[0];
  }
}

TEST_F(PeerLinesTest, TheReadsEndIsTold) {
  peer.chunks = {"last\n"};
  peer.endAfter = true;
  EXPECT_EQ(Turn(), PeerTurn::kDone);
  EXPECT_EQ(Turn(), PeerTurn::kEnded);
}

TEST_F(PeerLinesTest, MoreLinesInASecondThanThePeersShareIsAFlood) {
  // 20 lines allowed, 10 more asked for: 30 in a second are no flood.
  for (int i = 0; i < 10; ++i) PeerLinesAsked(p);
  peer.chunks = {std::string(30, '\n')};
  while (Turn(64, 20) == PeerTurn::kMore) {
  }
  EXPECT_EQ(got.size(), 30u);
  // One more in that second is.
  peer.chunks.push_back("\n");
  EXPECT_EQ(Turn(64, 20), PeerTurn::kFlood);
  // A second later the count starts again.
  PeerLinesReset(p);
  ClockAdvanceUs(kPeerFloodWindowUs);
  peer.chunks.push_back(std::string(20, '\n'));
  EXPECT_EQ(Turn(64, 20), PeerTurn::kDone);
}

TEST_F(PeerLinesTest, ALongLineAfterOtherLinesGetsOnlyWhatIsLeftOfTheTurn) {
  // 31 lines leave one unit of the turn: the long line after them stops at
  // its first byte beyond the longest (one piece), not 32 pieces later.
  peer.chunks = {std::string(kPeerLinesPerTurn - 1, '\n') + std::string(600, 'y') + "\n"};
  EXPECT_EQ(Turn(8), PeerTurn::kMore);
  EXPECT_EQ(got.size(), size_t(kPeerLinesPerTurn - 1));
  EXPECT_EQ(p.rxAt, kPeerLinesPerTurn - 1 + 8 + 1);
  // The rest of it on the next turns, as one line too long.
  while (Turn(8) == PeerTurn::kMore) {
  }
  ASSERT_EQ(got.size(), size_t(kPeerLinesPerTurn));
  EXPECT_EQ(got.back(), std::make_pair(std::string(8, 'y'), true));
}

TEST_F(PeerLinesTest, AShareWithoutLimitStaysOneWhenAnswersAreAsked) {
  // ~0 is the press box's "no flood"; the answers asked must not wrap it
  // round to a share of none.
  PeerLinesAsked(p);
  peer.chunks = {"a\nb\n"};
  EXPECT_EQ(Turn(64, ~0u), PeerTurn::kDone);
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(PeerLinesTest, BytesWithoutALineEndCountAsLinesAndAreAFloodInFixedMemory) {
  for (int i = 0; i < 400; ++i) peer.chunks.push_back(std::string(kPeerReadBytes, 'x'));
  PeerTurn turn = PeerTurn::kDone;
  int turns = 0;
  while ((turn = Turn(64, 256)) != PeerTurn::kFlood && turns < 1000) ++turns;
  EXPECT_EQ(turn, PeerTurn::kFlood);
  // 256 lines of 64 bytes: found out within 16 KB, nothing handed over.
  EXPECT_LE(peer.reads, 17);
  EXPECT_TRUE(got.empty());
}

}  // namespace
