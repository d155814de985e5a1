// The player's cost: velkplay playing a 60-second MP3 and a 60-second FLAC
// file to the silent output (decoding, conversion, volume, meter and
// spectrum, and the screen redrawn every 20 ms step), beside its floor in the
// same run: FFmpeg's own decoding loop over the same file (read, send,
// receive, nothing else).
//
// Prints the CPU time per second of audio (goal: under 2% of a core) and the
// ratio to the floor (goal: 1.5x at most), medians of 5 repetitions with
// their spread; exits with 2 when a goal is missed by more than the spread.
// The tones are made with ffmpeg; without it the program says so and exits 1.
//
// Run: build-rel/bench/player_bench [Google Benchmark options]
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_pc.h"
#include "platform/machine/machine_settings.h"
#include "player/vp_player.h"

namespace {

constexpr double kSeconds = 60;

struct BenchFile {
  const char* dos;
  const char* host;
  const char* make;   // ffmpeg options after the source
};
// A chord of three tones with some noise, so that the coder has work to do.
constexpr BenchFile kFiles[] = {
    {"C:\\BENCH.MP3", "BENCH.MP3", "-c:a libmp3lame -b:a 192k -f mp3"},
    {"C:\\BENCH.FLA", "BENCH.FLA", "-c:a flac -f flac"},
};

std::string gFolder;

// Keeps each benchmark's process CPU time (median, least and greatest of
// its repetitions) beside the report.
class CpuReporter : public FigureReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate) continue;
      const std::string& args = run.run_name.args;
      Figure& f = cpu_[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
      const double t = run.GetAdjustedCPUTime();
      if (run.aggregate_name == "median") f.median = t;
      if (run.aggregate_name == "least") f.least = t;
      if (run.aggregate_name == "greatest") f.greatest = t;
    }
    FigureReporter::ReportRuns(runs);
  }
  Figure Cpu(const std::string& name) const {
    const auto c = cpu_.find(name);
    return c == cpu_.end() ? Figure() : c->second;
  }

 private:
  std::map<std::string, Figure> cpu_;
};

void BM_Player(benchmark::State& state) {
  const BenchFile& f = kFiles[state.range(0)];
  MachineSettings().audio = "null";
  const char* args[] = {"velkplay", "/X", f.dos};
  for (auto _ : state) {
    VpParseArgs(3, args);
    if (VpRun() != 0) state.SkipWithError("the player could not play the file");
  }
  state.counters["audio_s"] = kSeconds;
}

void BM_FfmpegLoop(benchmark::State& state) {
  const std::string path = gFolder + "/" + kFiles[state.range(0)].host;
  for (auto _ : state) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0) {
      state.SkipWithError("ffmpeg cannot open the file");
      return;
    }
    const AVCodec* dec = nullptr;
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar);
    avcodec_open2(ctx, dec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t samples = 0;
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == stream && avcodec_send_packet(ctx, pkt) >= 0)
        while (avcodec_receive_frame(ctx, frame) >= 0) samples += frame->nb_samples;
      av_packet_unref(pkt);
    }
    benchmark::DoNotOptimize(samples);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
}

BENCHMARK(BM_Player)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Apply(Repeated);
BENCHMARK(BM_FfmpegLoop)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Apply(Repeated);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "player_bench: ffmpeg is not installed (tools/install-deps.sh installs it)\n");
    return 1;
  }
  BenchPc pc;
  gFolder = pc.Folder().string();
  for (const BenchFile& f : kFiles) {
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
        "'aevalsrc=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)+0.2*sin(2*PI*330*t)+0.05*(random(0)-0.5)|"
        "0.3*sin(2*PI*221*t)+0.2*sin(2*PI*440*t)+0.05*(random(1)-0.5):s=44100:d=" +
        std::to_string(int(kSeconds)) + "' " + f.make + " " + gFolder + "/" + f.host;
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "player_bench: could not make %s\n", f.host);
      return 1;
    }
  }
  CpuReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool missed = false;
  const char* names[] = {"MP3", "FLAC"};
  for (int i = 0; i < 2; ++i) {
    const std::string suffix = "/" + std::to_string(i);
    const Figure player = reporter.Cpu("BM_Player" + suffix);
    const Figure floor = reporter.Cpu("BM_FfmpegLoop" + suffix);
    if (!player.Valid() || !floor.Valid()) continue;
    // Times are in milliseconds per 60 s of audio; a goal counts as missed
    // only when it is missed by more than the spread of the repetitions.
    const double percent = player.median / (kSeconds * 1000) * 100;
    const double percentSpread = player.Spread() / (kSeconds * 1000) * 100;
    const Ratio ratio = RatioOf(player, floor);
    const bool ratioMissed = ratio.value - ratio.spread > 1.5;
    const bool percentMissed = percent - percentSpread >= 2.0;
    std::printf("%s: player %.2f ±%.2f%% of a core per second of audio (goal < 2%%), %.2f ±%.2fx FFmpeg's decoding "
                "loop (goal <= 1.5x) %s\n",
                names[i], percent, percentSpread, ratio.value, ratio.spread,
                ratioMissed || percentMissed ? "MISSED" : ratio.value <= 1.5 && percent < 2.0 ? "met" : "within spread");
    missed = missed || ratioMissed || percentMissed;
  }
  benchmark::Shutdown();
  return missed ? 2 : 0;
}
