// What the benchmark programs share: the small PC they run on and a console
// report that keeps each benchmark's time for the ratios printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The small PC with drive C: in a fresh host folder (removed again at the
// end), a 4x20 display on a parallel port, the XMS driver and an empty song
// store. Only one lives at a time.
class BenchPc {
 public:
  BenchPc();
  ~BenchPc();
  BenchPc(const BenchPc&) = delete;
  BenchPc& operator=(const BenchPc&) = delete;

  // The host folder of drive C:.
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The console report, keeping each benchmark's time per iteration: the
// median when runs are repeated, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The time of the run named `name` (0 when it did not run).
  double Time(const std::string& name) const;

 private:
  std::map<std::string, double> medians_, singles_;
};
