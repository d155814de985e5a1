// What the benchmark programs share: the small PC they run on, the
// repetition rule of every benchmark, and a console report that keeps each
// figure (median and spread of the repetitions) for the goals checked at the
// end.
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

// Every figure is the median of this many repetitions.
constexpr int kRepetitions = 5;

// The rule every benchmark runs by: kRepetitions repetitions, reported as
// their median, least and greatest time.
void Repeated(benchmark::internal::Benchmark* b);

// A figure: the median time of the repetitions and their spread (half the
// distance between the least and the greatest), in the benchmark's unit.
struct Figure {
  double median = 0;
  double least = 0;
  double greatest = 0;
  double Spread() const { return (greatest - least) / 2; }
  bool Valid() const { return median > 0 && least > 0; }
};

// The ratio of two figures with its spread, from the least and the
// greatest ratio the repetitions allow.
struct Ratio {
  double value = 0;
  double spread = 0;
};
Ratio RatioOf(const Figure& over, const Figure& under);

// The console report, keeping each benchmark's figure.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The figure of the run named `name` (not Valid when it did not run).
  Figure Get(const std::string& name) const;

 private:
  std::map<std::string, Figure> figures_;
};

// An operation beside its floor, with its goal: at most `goal` times the
// floor's time.
struct Goal {
  std::string what;
  std::string operation;
  std::string floor;
  double goal;
};

// Prints the table of the goals (figure, floor, ratio with its spread,
// goal); the result is false when a goal is missed by more than the
// ratio's spread. Goals whose runs were left out are passed over.
bool ReportGoals(const FigureReporter& reporter, const std::vector<Goal>& goals, const char* unit);
