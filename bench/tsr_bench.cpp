// velktsr's refresh step with four templated lines over a drawn player
// screen, beside its floor, and the CPU time of the real resident copy.
//
//   operation                      floor
//   one refresh step               a loop of its own copying the same four
//   (TsrRefreshStep)               lines of characters from the same cells
//
// Then the built velktsr runs resident on a shared machine file with the
// host clock (18.2 steps a second) for 60 s over a player screen this
// program draws and moves on every second; its CPU time over the run, from
// /proc/PID/stat, must stay under 1% of a core. SIGTERM ends it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_pc.h"
#include "devices/displays/hd44780.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "tests/support/player_screen.h"
#include "tsr/tsr.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Four lines of tokens read from the player's screen: the file name, the
// list position and time, the volume and bit rate, the codec and sample rate.
// DelayFactor 1: every step reads the screen and writes the display.
constexpr char kLinesConfig[] =
    "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n"
    "[Line1]\r\nLineAValue=%FNM\r\n[Line2]\r\nLineAValue=%M3U %STM\r\n"
    "[Line3]\r\nLineAValue=%VLM %BRT\r\n[Line4]\r\nLineAValue=%CDC %SMP\r\n";

constexpr double kStepsPerSecond = 18.2;
constexpr double kCpuGoalPercent = 1.0;
// The step's share of that: one step in 1% of a core at 18.2 steps a second.
constexpr double kStepGoalUs = 1e6 * kCpuGoalPercent / 100 / kStepsPerSecond;
constexpr int kResidentSeconds = 60;

fs::path gFolder;

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "tsr_bench: %s\n", what);
  std::exit(1);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  Require(bool(out), "a file of the benchmark could not be written");
}

struct Installed {};
[[noreturn]] void UnwindExit(int) { throw Installed{}; }

// velktsr installed on the benchmark's PC (its end unwinds back here with
// the vectors hooked), over the drawn player screen.
void Install() {
  WriteFile(gFolder / "velktsr.cfg", std::string(kLinesConfig) + PlayerScreenSettings());
  SetExitFinal(UnwindExit);
  try {
    TsrInstall();
  } catch (const Installed&) {
  }
  DrawPlayerScreen(PlayerScreen{});
  // The first steps find the player and leave its list view.
  for (int k = 0; k < 3; ++k) TsrRefreshStep();
}

bool LinesShown(const char* time) {
  return Hd44780LineText(1).find("SONG.MP3") != std::string::npos &&
         Hd44780LineText(2).find(std::string("7/12 ") + time) != std::string::npos &&
         Hd44780LineText(3).find("75% 128kb") != std::string::npos &&
         Hd44780LineText(4).find("MP3      44100Hz") != std::string::npos;
}

void BM_TsrStep(benchmark::State& state) {
  for (auto _ : state) TsrRefreshStep();
  Require(LinesShown("01:23"), "the refresh step did not show the four lines");
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// ---- The floor: the same characters copied from the same cells ----------------------

// Where a field's characters are: a row, its first column and its length
// (1-based, as the screen is drawn).
struct Cells {
  int row, col, length;
};

// The column of `text` on `row` of the screen (found once, before timing).
int ColumnOf(const uint8_t* screen, int row, const std::string& text) {
  std::string line;
  for (int c = 0; c < 80; ++c) line += char(screen[((row - 1) * 80 + c) * 2]);
  const size_t at = line.find(text);
  Require(at != std::string::npos, "a field is not on the drawn screen");
  return int(at) + 1;
}

void BM_TsrStepFloor(benchmark::State& state) {
  const uint8_t* screen = MemAt(FarPtr{0xB800, 0}, 80 * 50 * 2);
  Require(screen != nullptr, "no text screen");
  // The fields of the four lines, each line's fields joined by a blank.
  const std::vector<std::vector<Cells>> lines = {
      {{kFileRow, ColumnOf(screen, kFileRow, "SONG.MP3"), 8}},
      {{kPosRow, ColumnOf(screen, kPosRow, "7/12"), 4}, {kTimeRow, ColumnOf(screen, kTimeRow, "01:23"), 5}},
      {{kVolRow, ColumnOf(screen, kVolRow, "75%"), 3}, {kBrtRow, ColumnOf(screen, kBrtRow, "128kb"), 5}},
      {{kCodecRow, ColumnOf(screen, kCodecRow, "MP3"), 8}, {kSampRow, ColumnOf(screen, kSampRow, "44100Hz"), 7}},
  };
  char out[4][20];
  for (auto _ : state) {
    for (size_t l = 0; l < lines.size(); ++l) {
      size_t n = 0;
      for (const Cells& f : lines[l]) {
        if (n != 0) out[l][n++] = ' ';
        const uint8_t* cell = screen + ((f.row - 1) * 80 + (f.col - 1)) * 2;
        for (int i = 0; i < f.length; ++i) out[l][n++] = char(cell[2 * i]);
      }
      while (n < sizeof out[l]) out[l][n++] = ' ';
    }
    benchmark::DoNotOptimize(out);
  }
  Require(std::memcmp(out[1], "7/12 01:23", 10) == 0, "the floor did not copy the lines");
  state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_TsrStep)->Unit(benchmark::kMicrosecond)->Apply(Repeated);
BENCHMARK(BM_TsrStepFloor)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

// ---- The resident copy ---------------------------------------------------------------

// Processes of the built velktsr whose current folder is `folder`.
std::vector<int> ResidentCopies(const fs::path& folder) {
  std::vector<int> pids;
  std::error_code ec;
  const fs::path exe = fs::canonical(VELKTSR_PROGRAM, ec);
  const fs::path here = fs::canonical(folder, ec);
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec2;
    if (fs::read_symlink(e.path() / "exe", ec2) == exe && fs::read_symlink(e.path() / "cwd", ec2) == here)
      pids.push_back(std::stoi(name));
  }
  return pids;
}

// User and system CPU time of process `pid` in seconds; negative when it
// cannot be read.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name (which may hold blanks) from the
  // state on: utime and stime are the 12th and 13th of them.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i == 12 || i == 13) ticks += std::stod(field);
  if (!fields) return -1;
  return ticks / double(sysconf(_SC_CLK_TCK));
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct ResidentRun {
  bool ok = false;
  std::string failure;
  double seconds = 0;
  double cpuPercent = 0;
};

// Starts the built velktsr resident on a machine file of its own, draws the
// player's screen there, moves the player's time on every second for
// kResidentSeconds, and measures the resident copy's CPU time meanwhile.
ResidentRun RunResident() {
  ResidentRun r;
  const fs::path folder = gFolder / "RESIDENT";
  fs::create_directories(folder);
  fs::copy_file(gFolder / "velklcd.cfg", folder / "velklcd.cfg", fs::copy_options::overwrite_existing);
  WriteFile(folder / "velktsr.cfg", std::string(kLinesConfig) + PlayerScreenSettings());
  const fs::path machine = folder / "jukebox.machine";

  // The settings of its own: no VELK_ setting of the caller's, the host
  // clock (the default), the shared machine file.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "VELK_", 5) != 0) env.push_back(*e);
  env.push_back("VELK_MACHINE=" + machine.string());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = VELKTSR_PROGRAM;
  char* argv[] = {binary.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t parent = -1;
  const int rc = posix_spawn(&parent, binary.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    r.failure = "velktsr could not be started";
    return r;
  }
  int status = 0;
  while (waitpid(parent, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    r.failure = "velktsr did not load (see " + (folder / "out.txt").string() + ")";
    return r;
  }
  std::vector<int> copies;
  WaitFor([&] { return !(copies = ResidentCopies(folder)).empty(); }, 5);
  if (copies.size() != 1) {
    r.failure = "no resident copy of velktsr";
    return r;
  }
  const int pid = copies[0];

  // This program takes the player's part on the same machine.
  std::string error;
  if (!MachineOpenShared(machine.string(), error)) {
    r.failure = "the machine file: " + error;
  } else {
    DrawPlayerScreen(PlayerScreen{});
    if (!WaitFor([] { return LinesShown("01:23"); }, 10)) {
      r.failure = "the resident copy did not show the four lines";
    } else {
      const double cpu0 = CpuSeconds(pid);
      const auto t0 = std::chrono::steady_clock::now();
      char time[16] = "01:23";
      for (int s = 1; s <= kResidentSeconds; ++s) {
        std::this_thread::sleep_until(t0 + std::chrono::seconds(s));
        const int played = 83 + s;
        std::snprintf(time, sizeof time, "%02d:%02d", played / 60 % 100, played % 60);
        ScreenPut(kTimeStartCol + 1, kTimeRow, std::string(time) + ".4/03:45", 0x0F);
      }
      const double cpu1 = CpuSeconds(pid);
      r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // The last second's time shows: the copy kept up all along.
      if (cpu0 < 0 || cpu1 < 0) {
        r.failure = "the resident copy's CPU time could not be read";
      } else if (!WaitFor([&] { return LinesShown(time); }, 5)) {
        r.failure = "the resident copy stopped following the screen";
      } else {
        r.cpuPercent = 100 * (cpu1 - cpu0) / r.seconds;
        r.ok = true;
      }
    }
  }
  kill(pid, SIGTERM);
  if (!WaitFor([&] { return ResidentCopies(folder).empty(); }, 10)) {
    kill(pid, SIGKILL);
    r.ok = false;
    r.failure = "the resident copy did not end on SIGTERM";
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchPc pc;
  gFolder = pc.Folder();
  Install();
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  bool met = true;
  const Figure step = reporter.Get("BM_TsrStep");
  const Figure floor = reporter.Get("BM_TsrStepFloor");
  if (step.Valid() && floor.Valid()) {
    const Ratio ratio = RatioOf(step, floor);
    const bool stepMet = step.median - step.Spread() < kStepGoalUs;
    std::printf("\none refresh step, four lines: %.2f ±%.2f us, floor %.3f ±%.3f us, ratio %.0f ±%.0fx; "
                "goal under %.0f us (1%% of a core at 18.2 steps a second) %s\n",
                step.median, step.Spread(), floor.median, floor.Spread(), ratio.value, ratio.spread, kStepGoalUs,
                stepMet ? "met" : "MISSED");
    met = stepMet;
  }

  const ResidentRun run = RunResident();
  if (!run.ok) {
    std::printf("velktsr resident: not measured: %s\n", run.failure.c_str());
    met = false;
  } else {
    const bool cpuMet = run.cpuPercent < kCpuGoalPercent;
    std::printf("velktsr resident for %.0f s at 18.2 steps a second, four lines: %.2f%% of a core "
                "(goal under %.0f%%) %s\n",
                run.seconds, run.cpuPercent, kCpuGoalPercent, cpuMet ? "met" : "MISSED");
    met = met && cpuMet;
  }
  benchmark::Shutdown();
  return met ? 0 : 2;
}
