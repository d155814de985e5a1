// The song library's heavy operations over a full store of 14,800 songs,
// each beside the least work it cannot avoid (its floor), in the same run:
//
//   sorting by artist          beside std::sort of the same keys with SortKeyLess
//   loading a .m3d database    beside reading the same file whole
//   scanning the library       beside opening each file and reading its tag bytes
//   loading a 300-song .m3u    beside one pass over the songs' paths
//
// The library is 14,800 generated tagged files (ID3v1, Ogg Vorbis, FLAC and
// APE in turn) in 150 folders on drive C:. At the end the program prints the
// ratio of each operation to its floor, and the resident memory of the
// process with a full store.
//
// Run: build-rel/bench/library_bench [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_pc.h"
#include "config/front_end_state.h"
#include "config/settings.h"
#include "frontend/playlist.h"
#include "library/database.h"
#include "library/scan.h"
#include "library/song_store.h"
#include "library/sort.h"
#include "library/xms.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "tests/support/audio_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGroups = 15;             // C:\MUSIC\G01 .. G15
constexpr int kFoldersPerGroup = 10;    // each with A01 .. A10: 150 folders of songs
constexpr size_t kAudioBytes = 2048;    // the readers never look at the audio
constexpr uint16_t kPlaylistSongs = 300;
constexpr char kMusic[] = "C:\\MUSIC\\";
constexpr char kDatabase[] = "LIBRARY.m3d";
constexpr char kPlaylist[] = "C:\\LISTS\\BENCH.m3u";

const char* const kWords[] = {"Rock",  "Rolling", "Pink",  "Sam",   "Stone", "Queen", "Beatles", "Abba",
                              "Metal", "Jazz",    "Love",  "Night", "Blue",  "Dream", "Fire",    "Ocean",
                              "Don't", "Mr.",     "The",   "Wind",  "Heart", "Summer", "Road",   "Zeppelin"};
const char* const kGenres[] = {"Rock", "Pop", "Jazz", "Blues", "Metal", "Classical", "Dance", "Hip-Hop"};

// A region of a file the tag readers need.
struct Window {
  int32_t offset;   // from the start, or from the end when negative
  uint32_t length;
};

// A generated song file: its DOS path and the bytes that hold its tag.
struct LibraryFile {
  std::string path;
  Window window;
};

std::vector<LibraryFile> gFiles;
std::vector<std::string> gUnsorted;   // the scanned records, in scan order
std::vector<std::string> gArtistKeys;
long gBaselineRss = 0;
long gFullStoreRss = 0;

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// The bytes of a file its reader needs: the ID3v1 tag at the end, the APE
// tag (items and footer) at the end, or the start of an Ogg or FLAC file up
// to the end of the last comment (GENRE, written last).
Window TagWindow(AudioKind kind, const std::string& bytes, const SongTags& tags) {
  switch (kind) {
    case AudioKind::kMp3:
      return {-128, 128};
    case AudioKind::kApe: {
      const std::string footer = bytes.substr(bytes.size() - 32);
      const uint32_t tagSize = uint8_t(footer[12]) | uint32_t(uint8_t(footer[13])) << 8 |
                               uint32_t(uint8_t(footer[14])) << 16 | uint32_t(uint8_t(footer[15])) << 24;
      return {-int32_t(tagSize), tagSize};
    }
    case AudioKind::kOgg:
    case AudioKind::kFlac: {
      const std::string last = "GENRE=" + tags.genre;
      const size_t at = bytes.find(last);
      if (at == std::string::npos) {
        std::fprintf(stderr, "generated file without its comments\n");
        std::exit(1);
      }
      return {0, uint32_t(at + last.size())};
    }
  }
  return {0, 0};
}

// Writes the 14,800 song files under the drive's MUSIC folder.
void MakeLibrary(const fs::path& drive) {
  std::mt19937 random(1234);
  auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
  const int total = kSongStoreCapacity;
  const int folders = kGroups * kFoldersPerGroup;
  char name[32];
  for (int i = 0; i < total; ++i) {
    const int folder = i % folders;
    const int group = folder / kFoldersPerGroup;
    const int album = folder % kFoldersPerGroup;
    std::snprintf(name, sizeof name, "G%02d", group + 1);
    const std::string groupName = name;
    std::snprintf(name, sizeof name, "A%02d", album + 1);
    const std::string albumName = name;
    const fs::path dir = drive / "MUSIC" / groupName / albumName;
    if (i < folders) fs::create_directories(dir);

    const AudioKind kind = AudioKind(i % 4);
    static const char* const kExt[] = {".MP3", ".OGG", ".FLA", ".APE"};
    std::snprintf(name, sizeof name, "S%05d%s", i + 1, kExt[i % 4]);
    const std::string fileName = name;

    SongTags tags;
    tags.artist = word() + " " + word() + " " + std::to_string(random() % 500);
    tags.title = word() + " " + word() + " " + std::to_string(i + 1);
    tags.album = word() + " " + std::to_string(folder + 1);
    tags.genre = kGenres[random() % std::size(kGenres)];
    tags.genreNumber = uint8_t(random() % 148);
    const std::string bytes = TaggedAudioFile(kind, tags, kAudioBytes);
    std::ofstream(dir / fileName, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    gFiles.push_back({kMusic + groupName + "\\" + albumName + "\\" + fileName, TagWindow(kind, bytes, tags)});
  }
  // A music library on disk was written long ago: folders changed a moment
  // ago are listed afresh every time (coarse file-system clocks), which no
  // jukebox library meets.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(drive / "MUSIC"))
    if (entry.is_directory()) fs::last_write_time(entry.path(), past);
  fs::last_write_time(drive / "MUSIC", past);
}

// Keys for a message box that should not come: "#" skips one.
void NoWaiting() { SetKeyScript("####"); }

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s (TotalSongs %u)\n", what, unsigned(TotalSongs));
  std::exit(1);
}

// The store holding exactly `records`, in their order.
void RestoreStore(const std::vector<std::string>& records) {
  SongStoreClear();
  SongStoreReloadLastPage();
  for (const std::string& r : records) {
    TotalSongs = uint16_t(TotalSongs + 1);
    SongStoreAppend(r);
  }
  SongStoreFlushPage();
}

void ScanLibrary() {
  SongStoreClear();
  SongStoreReloadLastPage();
  ScanAddFolder(kMusic, true);
  SongStoreFlushPage();
}

// Builds the library, scans it into the store, writes the database and the
// playlist file, then loads the database into an empty store. The resident
// memory is taken just after the scan has filled the store.
void Prepare(const fs::path& drive) {
  Settings.SearchBarCount = 100;
  Settings.SearchBarLine = 2;
  Settings.ChoiceNo = "No";
  Settings.Songs = "Songs";
  Settings.Loading = "Loading";
  Settings.DatabaseDir = "C:\\DB\\";
  Settings.PlaylistDir = "C:\\LISTS\\";
  FrontEndState.HelpBoxes = false;
  fs::create_directories(drive / "DB");
  fs::create_directories(drive / "LISTS");

  MakeLibrary(drive);
  NoWaiting();
  ScanLibrary();
  Require(TotalSongs == kSongStoreCapacity, "scan did not fill the store");
  // The full store, before the benchmarks' own copies of it exist; of the
  // benchmark's data only the file list is held.
  gFullStoreRss = ResidentBytes();
  for (uint16_t n = 1; n <= TotalSongs; ++n)
    gUnsorted.push_back(SongRecordMake(SongStoreGetPath(n), SongStoreGetInfo(n)));
  for (uint16_t n = 1; n <= TotalSongs; ++n) gArtistKeys.push_back(SongStoreGetField(kSortArtist, n));

  NoWaiting();
  Require(DbWriteFile(kDatabase), "database not written");
  std::mt19937 random(99);
  std::vector<uint16_t> songs;
  for (uint16_t k = 0; k < kPlaylistSongs; ++k) songs.push_back(uint16_t(1 + random() % TotalSongs));
  Require(PlaylistWriteFile(kPlaylist, songs.data(), kPlaylistSongs), "playlist not written");

  SongStoreClear();
  NoWaiting();
  DbLoadFile(kDatabase);
  Require(TotalSongs == kSongStoreCapacity, "database did not fill the store");
}

// ---- Sorting ---------------------------------------------------------------------

void BM_SortByArtist(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RestoreStore(gUnsorted);
    state.ResumeTiming();
    SongStoreSort(kSortArtist);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

void BM_SortKeysFloor(benchmark::State& state) {
  std::vector<std::string> keys;
  for (auto _ : state) {
    state.PauseTiming();
    keys = gArtistKeys;
    state.ResumeTiming();
    std::sort(keys.begin(), keys.end(), SortKeyLess);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gArtistKeys.size()));
}

// ---- Loading a database --------------------------------------------------------------

void BM_DbLoadFile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SongStoreClear();
    NoWaiting();
    state.ResumeTiming();
    DbLoadFile(kDatabase);
  }
  Require(TotalSongs == kSongStoreCapacity, "database load lost songs");
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

void BM_DbReadWholeFloor(benchmark::State& state) {
  std::vector<char> buffer;
  for (auto _ : state) {
    const DosHandle h = DosOpen(Settings.DatabaseDir + kDatabase, kOpenRead);
    const int32_t size = DosFileSize(h);
    buffer.resize(size_t(size));
    const int32_t got = DosRead(h, buffer.data(), uint32_t(size));
    DosClose(h);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = double(buffer.size());
}

// ---- Scanning ------------------------------------------------------------------------

void BM_ScanAddFolder(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NoWaiting();
    state.ResumeTiming();
    ScanLibrary();
  }
  Require(TotalSongs == kSongStoreCapacity, "scan lost songs");
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

void BM_ScanOpenReadFloor(benchmark::State& state) {
  uint8_t buffer[4096];
  for (auto _ : state) {
    for (const LibraryFile& f : gFiles) {
      const DosHandle h = DosOpen(f.path, kOpenRead);
      if (f.window.offset < 0)
        DosSeek(h, f.window.offset, kSeekEnd);
      const int32_t got = DosRead(h, buffer, f.window.length);
      DosClose(h);
      benchmark::DoNotOptimize(got);
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gFiles.size()));
}

// ---- Loading a playlist ----------------------------------------------------------------

void BM_PlaylistLoadFile(benchmark::State& state) {
  uint16_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PlaylistClear();
    state.ResumeTiming();
    n = PlaylistLoadFile(kPlaylist);
  }
  Require(n == kPlaylistSongs, "playlist load lost songs");
  state.counters["songs"] = n;
}

void BM_SongPathsFloor(benchmark::State& state) {
  for (auto _ : state)
    for (uint16_t n = 1; n <= TotalSongs; ++n) benchmark::DoNotOptimize(SongStoreGetPath(n));
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

// Each operation beside its floor. The scan leaves the store as the
// database load does (the same songs in the same order), so the order of
// the runs does not matter; the sort runs last, as it reorders the store.
BENCHMARK(BM_DbLoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbReadWholeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAddFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOpenReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaylistLoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongPathsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByArtist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortKeysFloor)->Unit(benchmark::kMillisecond);

struct Pair {
  const char* what;
  const char* operation;
  const char* floor;
  double limit;
};
const Pair kPairs[] = {
    {"sort by artist", "BM_SortByArtist", "BM_SortKeysFloor", 5},
    {"load 14,800-song .m3d", "BM_DbLoadFile", "BM_DbReadWholeFloor", 3},
    {"scan the library", "BM_ScanAddFolder", "BM_ScanOpenReadFloor", 3},
    {"load 300-song .m3u", "BM_PlaylistLoadFile", "BM_SongPathsFloor", 3},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  gBaselineRss = ResidentBytes();
  BenchPc pc;
  Prepare(pc.Folder());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  bool allMet = true;
  std::printf("\n%-24s %12s %12s %8s %8s\n", "operation", "time (ms)", "floor (ms)", "ratio", "limit");
  for (const Pair& p : kPairs) {
    const double op = reporter.Time(p.operation);
    const double floor = reporter.Time(p.floor);
    if (op <= 0 || floor <= 0) continue;
    const double ratio = op / floor;
    const bool met = ratio <= p.limit;
    allMet = allMet && met;
    std::printf("%-24s %12.3f %12.3f %8.2f %7.0fx %s\n", p.what, op, floor, ratio, p.limit,
                met ? "ok" : "MISSED");
  }
  const double mb = double(gFullStoreRss) / (1024.0 * 1024.0);
  std::printf("resident memory with a full store: %.1f MB (limit 16 MB) %s; before the PC started: %.1f MB\n", mb,
              mb <= 16 ? "ok" : "MISSED", double(gBaselineRss) / (1024.0 * 1024.0));
  benchmark::Shutdown();
  return allMet && mb <= 16 ? 0 : 2;
}
