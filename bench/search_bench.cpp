// The phone-pad search over a full song store (14,800 songs in extended
// memory, read through the one page buffer, progress bar on an emulated
// 4x20 display) beside a plain loop putting the same info texts, held in a
// std::vector, to the same per-song test. Both run in the same program; at
// the end it prints how many times slower the store search is.
//
// Run: build/bench/search_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "devices/machine_setup.h"
#include "display/lcd.h"
#include "library/search.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/machine_settings.h"

namespace fs = std::filesystem;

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

// The small PC with drive C: in a fresh host folder, a 4x20 display, the
// XMS driver and a full song store; `texts` gets the info text of every
// song as the store gives it back.
class BenchPc {
 public:
  BenchPc() {
    std::random_device seed;
    folder_ = fs::temp_directory_path() / ("velk-bench-" + std::to_string(seed()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "velklcd.cfg")
        << "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Panel\r\n"
           "[Panel]\r\nLCDType=1\r\nLPTPort=888\r\nRS_Pin=16\r\nRW_Pin=14\r\nEnable_Pin=1\r\n"
           "Enable_Pin2=0\r\n4bit=0\r\nCharDelay=0\r\nControlDelay=0\r\n"
           "Line1Offset=0\r\nLine2Offset=64\r\nLine3Offset=20\r\nLine4Offset=84\r\n";
    MachineSettingsRecord settings;
    settings.virtualClock = true;
    settings.drives = "C=" + folder_.string();
    MachineSettings() = settings;
    std::string error;
    if (!MachineStartFromRecord(error)) {
      std::fprintf(stderr, "machine start: %s\n", error.c_str());
      std::exit(1);
    }
    LcdLoadConfig();
    LcdInit();
    LcdClear();
    PadInit();
    Settings.SearchBarCount = 100;
    Settings.SearchBarLine = 2;
    XmsReset();
    SongStoreInit();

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
  ~BenchPc() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::vector<std::string> texts;

 private:
  fs::path folder_;
};

BenchPc* gPc = nullptr;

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
  const std::vector<std::string>& texts = gPc->texts;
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

// The console report, keeping each benchmark's time per iteration for the
// ratio: the median when runs are repeated, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[name] = run.GetAdjustedRealTime();
      else if (run.run_type == Run::RT_Iteration)
        singles[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    const auto m = medians.find(name);
    if (m != medians.end()) return m->second;
    const auto s = singles.find(name);
    return s == singles.end() ? 0 : s->second;
  }

 private:
  std::map<std::string, double> medians, singles;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchPc pc;
  gPc = &pc;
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
