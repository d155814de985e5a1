// The phone-pad search over a full song store (14,800 songs in extended
// memory, read through the one page buffer, progress bar on an emulated
// 4x20 display) beside a plain loop putting the same info texts, held in a
// std::vector, to the same per-song test. Both run in the same program; at
// the end it prints how many times slower the store search is.
//
// Run: build/bench/search_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_PlainLoop(benchmark::State& state) {
  const Query& q = kQueries[state.range(0)];
  const std::vector<std::string>& texts = gTexts;
  SongListEntry list[kSongListMax];
  uint16_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (size_t j = 0; j < texts.size(); ++j)
      if (SearchSongPasses(q.kind, q.digits, texts[j]) && count < kSongListMax)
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

BENCHMARK(BM_SearchSongs)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreReads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchPc pc;
  FillStore(gTexts);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int i = 0; i < int(std::size(kQueries)); ++i) {
    const std::string suffix = "/" + std::to_string(i);
    const double store = reporter.Time("BM_SearchSongs" + suffix);
    const double plain = reporter.Time("BM_PlainLoop" + suffix);
    if (store <= 0 || plain <= 0) continue;
    std::printf("query %d (kind %d, digits %s): store search / plain loop = %.2f\n", i, kQueries[i].kind,
                kQueries[i].digits, store / plain);
  }
  benchmark::Shutdown();
  return 0;
}
