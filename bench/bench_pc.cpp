// The benchmarks' small PC, their repetition rule and their figure-keeping
// report with the goal table.
#include "bench/bench_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "devices/setup/machine_setup.h"
#include "display/lcd.h"
#include "library/search.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/machine/machine_settings.h"

namespace fs = std::filesystem;

// The display configuration is written and the settings record filled before the machine starts;
// the display is loaded and initialised only once the start has succeeded. A failed start ends the
// whole process.
BenchPc::BenchPc() {
  std::random_device seed;
  // The random suffix keeps runs on one host out of each other's folders.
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
  XmsReset();
  SongStoreInit();
  TotalSongs = 0;
}

BenchPc::~BenchPc() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, as an exception leaving a
  // destructor would end the program.
  fs::remove_all(folder_, ec);
}

void Repeated(benchmark::internal::Benchmark* b) {
  // The library computes the median itself; least and greatest are added here, under the very
  // names that ReportRuns matches.
  b->Repetitions(kRepetitions)
      ->DisplayAggregatesOnly(true)
      ->ComputeStatistics("least", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("greatest",
                          [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// The extremes are crossed to get the widest range. With over 10 (9 to 12) and under 5 (4 to 6),
// the value is 2, the range 9/6 = 1.5 to 12/4 = 3, and the spread 0.75. An invalid figure gives a
// zero ratio instead of a division by zero.
Ratio RatioOf(const Figure& over, const Figure& under) {
  Ratio r;
  if (!over.Valid() || !under.Valid()) return r;
  r.value = over.median / under.median;
  const double low = over.least / under.greatest;
  const double high = over.greatest / under.least;
  r.spread = (high - low) / 2;
  return r;
}

void FigureReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Aggregate) continue;
    // Named as the benchmark and its arguments, without the repetitions.
    const std::string& args = run.run_name.args;
    // Each aggregate arrives as a run of its own, so the first creates the entry and the others
    // fill in the same one.
    Figure& f = figures_[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
    const double t = run.GetAdjustedRealTime();
    if (run.aggregate_name == "median") f.median = t;
    if (run.aggregate_name == "least") f.least = t;
    if (run.aggregate_name == "greatest") f.greatest = t;
  }
  ConsoleReporter::ReportRuns(runs);
}

Figure FigureReporter::Get(const std::string& name) const {
  const auto f = figures_.find(name);
  return f == figures_.end() ? Figure() : f->second;
}

bool ReportGoals(const FigureReporter& reporter, const std::vector<Goal>& goals, const char* unit) {
  bool met = true;
  // The unit is only a label: the figures are printed unconverted.
  std::printf("\n%-34s %14s %14s %14s %6s\n", "operation", (std::string("time (") + unit + ")").c_str(),
              (std::string("floor (") + unit + ")").c_str(), "ratio", "goal");
  for (const Goal& g : goals) {
    const Figure op = reporter.Get(g.operation);
    const Figure floor = reporter.Get(g.floor);
    if (!op.Valid() || !floor.Valid()) continue;
    const Ratio r = RatioOf(op, floor);
    // With a goal of 2, a ratio of 2.1 ±0.2 is within spread (1.9), while 2.5 ±0.2 is missed
    // (2.3).
    const char* verdict = r.value <= g.goal ? "met" : r.value - r.spread <= g.goal ? "within spread" : "MISSED";
    if (r.value - r.spread > g.goal) met = false;
    std::printf("%-34s %8.3f ±%5.3f %8.3f ±%5.3f %7.2f ±%4.2f %5.0fx %s\n", g.what.c_str(), op.median, op.Spread(),
                floor.median, floor.Spread(), r.value, r.spread, g.goal, verdict);
  }
  return met;
}
