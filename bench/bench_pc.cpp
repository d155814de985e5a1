// The benchmarks' small PC and their ratio-keeping report.
#include "bench/bench_pc.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "devices/machine_setup.h"
#include "display/lcd.h"
#include "library/search.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/machine_settings.h"

namespace fs = std::filesystem;

BenchPc::BenchPc() {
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
  XmsReset();
  SongStoreInit();
  TotalSongs = 0;
}

BenchPc::~BenchPc() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    const std::string name = run.run_name.str();
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
      medians_[name] = run.GetAdjustedRealTime();
    else if (run.run_type == Run::RT_Iteration)
      singles_[name] = run.GetAdjustedRealTime();
  }
  ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Time(const std::string& name) const {
  const auto m = medians_.find(name);
  if (m != medians_.end()) return m->second;
  const auto s = singles_.find(name);
  return s == singles_.end() ? 0 : s->second;
}
