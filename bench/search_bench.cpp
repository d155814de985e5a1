// The phone-pad search over a full song store (14,800 songs in extended
// memory, read through the one page buffer, progress bar on an emulated
// 4x20 display) beside its floor: a plain loop of its own over the same info
// texts held in a std::vector, with its own table of the keys' letters.
// Both run in the same program, each the median of repeated runs; at the end
// it prints each ratio with its goal and exits with 2 when a goal is missed
// by more than the spread.
//
// Run: build/bench/search_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_pc.h"
#include "config/settings.h"
#include "library/search.h"
#include "library/song_store.h"
#include "library/xms.h"

namespace {

const char* const kWords[] = {"ROCK",  "ROLLING", "PINK",   "SAM",     "STONE", "QUEEN", "beatles", "ABBA",
                              "Metal", "Jazz",    "LOVE",   "NIGHT",   "BLUE",  "DREAM", "Fire",    "ocean",
                              "DON'T", "Mr.",     "THE",    "ZEPPELIN", "Wind", "Heart", "SUMMER",  "ROAD"};

// A song's info text as scanning makes it: artist-title-album-genre, with
// some words shared so that a search finds a few hundred songs.
std::string InfoText(std::mt19937& random, int n) {
  auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
  return word() + " " + word() + "-" + word() + " " + std::to_string(n) + "-" + word() + " " + word() + "-" +
         std::to_string(random() % 148);
}

// Fills the song store of the bench PC with 14,800 songs; `texts` gets the
// info text of every song as the store gives it back.
void FillStore(std::vector<std::string>& texts) {
  Settings.SearchBarCount = 100;
  Settings.SearchBarLine = 2;
  std::mt19937 random(4711);
  TotalSongs = 0;
  SongStoreReloadLastPage();
  while (TotalSongs < kSongStoreCapacity) {
    TotalSongs = uint16_t(TotalSongs + 1);
    const std::string path = "C:\\MUSIC\\SONG" + std::to_string(TotalSongs) + ".MP3";
    SongStoreAppend(SongRecordMake(path, InfoText(random, TotalSongs)));
  }
  SongStoreFlushPage();
  for (uint16_t j = 1; j <= TotalSongs; ++j) texts.push_back(SongStoreGetInfo(j));
}

std::vector<std::string> gTexts;


struct Query {
  uint8_t kind;
  const char* digits;
};
// An artist prefix, a title prefix and a one-digit album search (the count
// after the first digit typed), each with many results.
const Query kQueries[] = {{kSearchArtist, "7625"}, {kSearchTitle, "5683"}, {kSearchAlbum, "7"}};

void BM_SearchSongs(benchmark::State& state) {
  const Query& q = kQueries[state.range(0)];
  SongListEntry list[kSongListMax];
  uint16_t count = 0;
  for (auto _ : state) {
    SearchSongs(q.kind, q.digits, list, count);
    benchmark::DoNotOptimize(list);
  }
  state.counters["results"] = count;
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

// The floor's own phone pad: the digit of every character on a key (upper
// and lower case letters and the digits themselves), 0 for the rest.
struct PadKeys {
  char digit[256] = {};
  PadKeys() {
    const char* const letters[10] = {"", "", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
    for (int d = 0; d < 10; ++d) {
      digit['0' + d] = char('0' + d);
      for (const char* c = letters[d]; *c != 0; ++c) {
        digit[uint8_t(*c)] = char('0' + d);
        digit[uint8_t(*c - 'A' + 'a')] = char('0' + d);
      }
    }
  }
};
const PadKeys kPadKeys;

// Whether the field of `kind` (artist before the first "-", title before
// the next, album only with a "-" after it) has at least two characters
// other than blanks and "_", and its characters other than blanks, "_" and
// apostrophes begin with letters on the keys typed.
bool PlainPasses(uint8_t kind, const char* digits, size_t count, const std::string& info) {
  const size_t size = info.size();
  const size_t first = info.find('-');
  size_t begin = 0;
  size_t end = first == std::string::npos ? size : first;
  if (kind == kSearchTitle || kind == kSearchAlbum) {
    begin = first == std::string::npos ? 0 : first + 1;
    const size_t next = info.find('-', begin);
    end = next == std::string::npos ? size : next;
  }
  if (kind == kSearchAlbum) {
    begin = end == size ? begin : end + 1;
    const size_t next = info.find('-', begin);
    if (next == std::string::npos) return false;
    end = next;
  }
  size_t chars = 0, typed = 0;
  for (size_t i = begin; i < end; ++i) {
    const char c = info[i];
    if (c == ' ' || c == '_') continue;
    ++chars;
    if (c == '\'') continue;
    if (typed < count) {
      if (kPadKeys.digit[uint8_t(c)] != digits[typed]) return false;
      ++typed;
    }
    if (typed == count && chars >= 2) return true;
  }
  return typed == count && chars >= 2;
}

void BM_PlainLoop(benchmark::State& state) {
  const Query& q = kQueries[state.range(0)];
  const std::vector<std::string>& texts = gTexts;
  const size_t digits = std::strlen(q.digits);
  SongListEntry list[kSongListMax];
  uint16_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (size_t j = 0; j < texts.size(); ++j)
      if (PlainPasses(q.kind, q.digits, digits, texts[j]) && count < kSongListMax)
        list[count++].song = uint16_t(j + 1);
    benchmark::DoNotOptimize(list);
  }
  state.counters["results"] = count;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

// The store's share alone: every info text read, nothing tested.
void BM_StoreReads(benchmark::State& state) {
  for (auto _ : state)
    for (uint16_t j = 1; j <= TotalSongs; ++j) benchmark::DoNotOptimize(SongStoreGetInfo(j));
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

BENCHMARK(BM_SearchSongs)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Apply(Repeated);
BENCHMARK(BM_PlainLoop)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Apply(Repeated);
BENCHMARK(BM_StoreReads)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchPc pc;
  FillStore(gTexts);
  // Both loops must find the same songs, or the floor is not the same work.
  for (const Query& q : kQueries) {
    SongListEntry list[kSongListMax];
    uint16_t count = 0;
    SearchSongs(q.kind, q.digits, list, count);
    uint16_t plain = 0;
    bool same = true;
    for (size_t j = 0; j < gTexts.size(); ++j)
      if (PlainPasses(q.kind, q.digits, std::strlen(q.digits), gTexts[j]) && plain < kSongListMax)
        same = same && list[plain++].song == j + 1;
    if (!same || plain != count) {
      std::fprintf(stderr, "the plain loop finds other songs than the search (digits %s)\n", q.digits);
      return 1;
    }
  }
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<Goal> goals;
  for (int i = 0; i < int(std::size(kQueries)); ++i) {
    const std::string suffix = "/" + std::to_string(i);
    goals.push_back({"search kind " + std::to_string(kQueries[i].kind) + " digits " + kQueries[i].digits,
                     "BM_SearchSongs" + suffix, "BM_PlainLoop" + suffix, 3});
  }
  const bool met = ReportGoals(reporter, goals, "us");
  benchmark::Shutdown();
  return met ? 0 : 2;
}
