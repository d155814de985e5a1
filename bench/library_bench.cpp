// The song library's heavy operations on a full store of 14,800 songs, each
// beside its floor: the least host work that gives the same result, written
// here with host calls only and no project code, in the same run:
//
//   scanning the library     readdir, then open, one pread of the tag bytes and close per file
//   scanning ID3v2-only MP3s readdir, then open, a pread of the last 128 bytes (no ID3v1 tag)
//                            and one of the ID3v2 header and frames, and close per file
//   loading a 300-song .m3u  reading the file, one stat and one hash look-up per line
//   loading the .m3d         one read of the whole file
//   sorting by artist        the artist keys cut from the records, then std::sort
//
// The library is 14,800 generated tagged files (ID3v1, Ogg Vorbis, FLAC and
// APE in turn), laid out twice: as a tree of 150 folders (C:\MUSIC) and as
// one flat folder (C:\FLAT); the scan and the .m3u load are measured on
// both, and on folders of 1,000 to 15,000 files (C:\SIZE) to show what a
// folder's size costs. A third tree holds the same number of MP3 files whose
// only tag is an ID3v2.3 tag in front, the MP3 reader's costlier case: the
// end read for an ID3v1 tag in vain, then the start of the file. Beside
// them, when installed, TagLib and mutagen read
// the same files. Last, velk itself is run on the full store through every
// sort, and its resident memory (VmHWM) is read from the running program.
//
// Every figure is the median of repeated runs with its spread; the program
// exits with 2 when a goal is missed by more than the spread.
//
// Run: build-rel/bench/library_bench [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/anchors.h"
#include "bench/bench_pc.h"
#include "config/front_end_state.h"
#include "config/settings.h"
#include "frontend/playlist.h"
#include "library/database.h"
#include "library/scan.h"
#include "library/song_store.h"
#include "library/sort.h"
#include "library/xms.h"
#include "platform/bios/keyboard.h"
#include "tests/support/audio_files.h"
#include "tests/support/tag_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kGroups = 15;             // C:\MUSIC\G01 .. G15
constexpr int kFoldersPerGroup = 10;    // each with A01 .. A10: 150 folders of songs
constexpr int kSongs = kSongStoreCapacity;
constexpr size_t kAudioBytes = 2048;    // the readers never look at the audio
constexpr uint16_t kPlaylistSongs = 300;
constexpr int kFolderSizes[] = {1000, 3000, 7000, 15000};
constexpr double kMemoryGoalMb = 12;
constexpr char kDatabase[] = "LIBRARY.m3d";

const char* const kWords[] = {"Rock",  "Rolling", "Pink",  "Sam",   "Stone", "Queen", "Beatles", "Abba",
                              "Metal", "Jazz",    "Love",  "Night", "Blue",  "Dream", "Fire",    "Ocean",
                              "Don't", "Mr.",     "The",   "Wind",  "Heart", "Summer", "Road",   "Zeppelin"};
const char* const kGenres[] = {"Rock", "Pop", "Jazz", "Blues", "Metal", "Classical", "Dance", "Hip-Hop"};
const char* const kExtensions[] = {".MP3", ".OGG", ".FLA", ".APE"};

// The bytes of a file its reader needs, from the start of the file.
struct Window {
  uint32_t offset;
  uint32_t length;
};

// Song i's file: its bytes and where its tag is.
struct SongFile {
  std::string bytes;
  Window window;
};

// One way of laying the songs out on drive C:.
struct Layout {
  std::string name;
  std::string dosRoot;                   // "C:\MUSIC\"
  bool recurse = false;
  fs::path host;                         // the root's host folder
  int files = 0;
  std::vector<std::string> records;      // the store after a scan, in order
  std::vector<std::string> hostPaths;    // every file, for the anchors
  std::string playlist;                  // its 300-song .m3u (DOS path)
  fs::path playlistHost;
  std::vector<std::string> songPaths;    // each song's path without blanks
  std::unordered_map<std::string_view, uint16_t> songOf;   // the floor's index of songPaths
};

std::vector<Window> gWindows;   // by song file number (0-based)
std::vector<Layout> gLayouts;   // 0 tree, 1 flat, then the folder sizes
Layout gId3v2;                  // the tree of ID3v2-only MP3 files
std::vector<Window> gId3v2Windows;   // their tag bytes up to the end of TCON, by file number
std::vector<uint32_t> gId3v2Sizes;   // and their sizes (the end read's place)
fs::path gDrive;
std::vector<std::string> gUnsorted;   // the tree's records, in scan order

// The tag window of a generated file: the ID3v1 tag at the end, the APE tag
// (items and footer) at the end, or the start of an Ogg or FLAC file up to
// the end of the last comment (GENRE, written last).
Window TagWindow(AudioKind kind, const std::string& bytes, const SongTags& tags) {
  const uint32_t size = uint32_t(bytes.size());
  switch (kind) {
    case AudioKind::kMp3:
      return {size - 128, 128};
    case AudioKind::kApe: {
      const std::string footer = bytes.substr(bytes.size() - 32);
      const uint32_t tagSize = uint8_t(footer[12]) | uint32_t(uint8_t(footer[13])) << 8 |
                               uint32_t(uint8_t(footer[14])) << 16 | uint32_t(uint8_t(footer[15])) << 24;
      return {size - tagSize, tagSize};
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

std::vector<SongFile> MakeSongs() {
  std::mt19937 random(1234);
  auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
  std::vector<SongFile> songs;
  for (int i = 0; i < kSongs; ++i) {
    const AudioKind kind = AudioKind(i % 4);
    SongTags tags;
    tags.artist = word() + " " + word() + " " + std::to_string(random() % 500);
    tags.title = word() + " " + word() + " " + std::to_string(i + 1);
    tags.album = word() + " " + std::to_string(i % (kGroups * kFoldersPerGroup) + 1);
    tags.genre = kGenres[random() % std::size(kGenres)];
    tags.genreNumber = uint8_t(random() % 148);
    SongFile f;
    f.bytes = TaggedAudioFile(kind, tags, kAudioBytes);
    f.window = TagWindow(kind, f.bytes, tags);
    songs.push_back(std::move(f));
  }
  return songs;
}

std::string FileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "S%05d%s", i + 1, kExtensions[i % 4]);
  return name;
}

// The song file number of a generated file's name ("S00042.OGG": 41).
int FileNumber(const char* name) { return std::atoi(name + 1) - 1; }

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Writes a layout's files: `folderOf(i)` is the folder (below the root) of
// file i; the files come back to the same contents every run.
template <typename FolderOf>
void WriteLayout(Layout& layout, const std::vector<SongFile>& songs, int files, FolderOf folderOf) {
  layout.files = files;
  for (int i = 0; i < files; ++i) {
    const fs::path dir = layout.host / folderOf(i);
    if (i < 200) fs::create_directories(dir);
    const fs::path path = dir / FileName(i);
    WriteFile(path, songs[size_t(i % kSongs)].bytes);
    layout.hostPaths.push_back(path.string());
  }
}

void MakeLayouts() {
  const std::vector<SongFile> songs = MakeSongs();
  for (int i = 0; i < kSongs; ++i) gWindows.push_back(songs[size_t(i)].window);
  // Beyond the songs the folder sizes repeat their contents.
  for (int i = kSongs; i < kFolderSizes[std::size(kFolderSizes) - 1]; ++i)
    gWindows.push_back(songs[size_t(i % kSongs)].window);

  Layout tree;
  tree.name = "tree";
  tree.dosRoot = "C:\\MUSIC\\";
  tree.recurse = true;
  tree.host = gDrive / "MUSIC";
  WriteLayout(tree, songs, kSongs, [](int i) {
    const int folder = i % (kGroups * kFoldersPerGroup);
    char name[16];
    std::snprintf(name, sizeof name, "G%02d/A%02d", folder / kFoldersPerGroup + 1, folder % kFoldersPerGroup + 1);
    return std::string(name);
  });
  gLayouts.push_back(std::move(tree));

  Layout flat;
  flat.name = "flat";
  flat.dosRoot = "C:\\FLAT\\";
  flat.host = gDrive / "FLAT";
  WriteLayout(flat, songs, kSongs, [](int) { return std::string(); });
  gLayouts.push_back(std::move(flat));

  for (const int size : kFolderSizes) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", size);
    Layout l;
    l.name = name;
    l.dosRoot = std::string("C:\\SIZE\\") + name + "\\";
    l.host = gDrive / "SIZE" / name;
    WriteLayout(l, songs, size, [](int) { return std::string(); });
    gLayouts.push_back(std::move(l));
  }
}

// The ID3v2 tree: 14,800 MP3 files in the tree's 150 folders, each with an
// ID3v2.3 tag as taggers write it (a year and an encoder frame, then artist,
// title, album and genre, the artist in UTF-16 every third file, then 1 KB
// of padding) and no ID3v1 tag.
void MakeId3v2Layout() {
  std::mt19937 random(4321);
  auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
  gId3v2.name = "id3v2";
  gId3v2.dosRoot = "C:\\ID3V2\\";
  gId3v2.recurse = true;
  gId3v2.host = gDrive / "ID3V2";
  gId3v2.files = kSongs;
  for (int i = 0; i < kSongs; ++i) {
    const std::string artist = word() + " " + word() + " " + std::to_string(random() % 500);
    const std::string title = word() + " " + word() + " " + std::to_string(i + 1);
    const std::string album = word() + " " + std::to_string(i % (kGroups * kFoldersPerGroup) + 1);
    const std::string genre = "(" + std::to_string(random() % 148) + ")";
    std::string artistFrame = Id3v2TextFrame(3, "TPE1", 0, artist);
    if (i % 3 == 0) {
      std::u16string wide(artist.begin(), artist.end());
      artistFrame = Id3v2TextFrame(3, "TPE1", 1, "\xFF\xFE" + Utf16Bytes(wide, false));
    }
    const std::string frames = Id3v2TextFrame(3, "TYER", 0, "2004") + Id3v2TextFrame(3, "TSSE", 0, "LAME 3.100") +
                               artistFrame + Id3v2TextFrame(3, "TIT2", 0, title) +
                               Id3v2TextFrame(3, "TALB", 0, album) + Id3v2TextFrame(3, "TCON", 0, genre);
    const std::string bytes = Id3v2Mp3File(Id3v2Tag(3, 0, frames, 1024), kAudioBytes);
    gId3v2Windows.push_back({0, uint32_t(10 + frames.size())});
    gId3v2Sizes.push_back(uint32_t(bytes.size()));
    const int folder = i % (kGroups * kFoldersPerGroup);
    char name[16];
    std::snprintf(name, sizeof name, "G%02d/A%02d", folder / kFoldersPerGroup + 1, folder % kFoldersPerGroup + 1);
    const fs::path dir = gId3v2.host / name;
    if (i < kGroups * kFoldersPerGroup) fs::create_directories(dir);
    std::snprintf(name, sizeof name, "S%05d.MP3", i + 1);
    WriteFile(dir / name, bytes);
    gId3v2.hostPaths.push_back((dir / name).string());
  }
}

// Enter keys for a message box (the full store's when a folder holds more
// songs than the store).
void NoWaiting() { SetKeyScript("\n\n\n\n"); }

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

void Scan(const Layout& layout) {
  SongStoreClear();
  SongStoreReloadLastPage();
  NoWaiting();
  ScanAddFolder(layout.dosRoot, layout.recurse);
  SongStoreFlushPage();
}

std::string WithoutBlanks(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c;
  return t;
}

// Scans each layout into the store and keeps its records, writes its
// playlist of 300 songs and the floor's index of its songs' paths; the
// tree's store is written as the database.
void Prepare() {
  Settings.EnterChar = 13;
  Settings.SearchBarCount = 100;
  Settings.SearchBarLine = 2;
  Settings.ChoiceNo = "No";
  Settings.Songs = "Songs";
  Settings.Loading = "Loading";
  Settings.DatabaseDir = "C:\\DB\\";
  Settings.PlaylistDir = "C:\\LISTS\\";
  FrontEndState.HelpBoxes = false;
  fs::create_directories(gDrive / "DB");
  fs::create_directories(gDrive / "LISTS");
  MakeLayouts();

  std::mt19937 random(99);
  for (Layout& l : gLayouts) {
    Scan(l);
    Require(TotalSongs == std::min(l.files, kSongs), "scan did not find every song");
    for (uint16_t n = 1; n <= TotalSongs; ++n) {
      l.records.push_back(SongRecordMake(SongStoreGetPath(n), SongStoreGetInfo(n)));
      l.songPaths.push_back(WithoutBlanks(SongStoreGetPath(n)));
    }
    for (size_t n = 0; n < l.songPaths.size(); ++n) l.songOf.try_emplace(l.songPaths[n], uint16_t(n + 1));
    std::vector<uint16_t> songs;
    for (uint16_t k = 0; k < kPlaylistSongs; ++k) songs.push_back(uint16_t(1 + random() % TotalSongs));
    l.playlist = "C:\\LISTS\\" + l.name + ".m3u";
    l.playlistHost = gDrive / "LISTS" / (l.name + ".m3u");
    Require(PlaylistWriteFile(l.playlist, songs.data(), kPlaylistSongs), "playlist not written");
    if (&l == &gLayouts[0]) {
      gUnsorted = l.records;
      NoWaiting();
      Require(DbWriteFile(kDatabase), "database not written");
    }
  }
  // Every ID3v2-only file must come out tagged, or the benchmark would time
  // the untagged path.
  MakeId3v2Layout();
  Scan(gId3v2);
  Require(TotalSongs == kSongs, "the ID3v2 scan did not find every song");
  for (uint16_t n = 1; n <= TotalSongs; ++n)
    Require(SongStoreGetInfo(n).compare(0, 2, "No") != 0, "an ID3v2 file was not read");
}

// The layout of a benchmark's argument: 0 the tree, 1 the flat folder, else
// the folder of that many files.
const Layout& LayoutOf(const benchmark::State& state) {
  const int64_t arg = state.range(0);
  if (arg < 2) return gLayouts[size_t(arg)];
  for (size_t k = 2; k < gLayouts.size(); ++k)
    if (gLayouts[k].files == arg) return gLayouts[k];
  Require(false, "no folder of that size");
  return gLayouts[0];
}

// ---- Scanning ------------------------------------------------------------------------

void BM_Scan(benchmark::State& state) {
  const Layout& l = LayoutOf(state);
  for (auto _ : state) Scan(l);
  Require(TotalSongs == std::min(l.files, kSongs), "scan lost songs");
  state.SetItemsProcessed(int64_t(state.iterations()) * l.files);
}

// Calls `readFile(path, name)` for every file below `folder`, as a scan
// walks it; the number of files it read.
template <typename ReadFile>
size_t FloorWalk(const std::string& folder, ReadFile& readFile) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  size_t files = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string path = folder + "/" + e->d_name;
    // The listing gives each entry's type; a file system that does not
    // costs one stat.
    struct stat st;
    const bool folder = e->d_type == DT_DIR ||
                        (e->d_type == DT_UNKNOWN && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    if (folder) {
      files += FloorWalk(path, readFile);
      continue;
    }
    if (readFile(path, e->d_name)) ++files;
  }
  closedir(dir);
  return files;
}

// Reads the tag window of every file below `folder`, as a scan must.
size_t FloorScanFolder(const std::string& folder, uint8_t* buffer) {
  auto read = [buffer](const std::string& path, const char* name) {
    const Window w = gWindows[size_t(FileNumber(name))];
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = pread(fd, buffer, w.length, w.offset) == ssize_t(w.length);
    close(fd);
    return ok;
  };
  return FloorWalk(folder, read);
}

void BM_ScanFloor(benchmark::State& state) {
  const Layout& l = LayoutOf(state);
  static uint8_t buffer[65536];
  size_t files = 0;
  for (auto _ : state) {
    files = FloorScanFolder(l.host.string(), buffer);
    benchmark::DoNotOptimize(buffer);
  }
  Require(files == size_t(l.files), "the floor did not read every file");
  state.SetItemsProcessed(int64_t(state.iterations()) * l.files);
}

// The ID3v2-only tree: the scan beside the least reading that gives the
// same: the last 128 bytes (there is no ID3v1 tag), then in one pread the
// 10-byte header and the frames up to the end of the last one needed.
void BM_ScanId3v2(benchmark::State& state) {
  for (auto _ : state) Scan(gId3v2);
  Require(TotalSongs == kSongs, "the ID3v2 scan lost songs");
  state.SetItemsProcessed(int64_t(state.iterations()) * gId3v2.files);
}

size_t FloorScanId3v2Folder(const std::string& folder, uint8_t* buffer) {
  auto read = [buffer](const std::string& path, const char* name) {
    const size_t k = size_t(FileNumber(name));
    const Window w = gId3v2Windows[k];
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = pread(fd, buffer, 128, gId3v2Sizes[k] - 128) == 128 &&
                    std::memcmp(buffer, "TAG", 3) != 0 &&
                    pread(fd, buffer + 128, w.length, w.offset) == ssize_t(w.length);
    close(fd);
    return ok;
  };
  return FloorWalk(folder, read);
}

void BM_ScanId3v2Floor(benchmark::State& state) {
  static uint8_t buffer[65536];
  size_t files = 0;
  for (auto _ : state) {
    files = FloorScanId3v2Folder(gId3v2.host.string(), buffer);
    benchmark::DoNotOptimize(buffer);
  }
  Require(files == size_t(gId3v2.files), "the ID3v2 floor did not read every file");
  state.SetItemsProcessed(int64_t(state.iterations()) * gId3v2.files);
}

// ---- Loading a playlist ----------------------------------------------------------------

void BM_PlaylistLoad(benchmark::State& state) {
  const Layout& l = LayoutOf(state);
  RestoreStore(l.records);
  uint16_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PlaylistClear();
    state.ResumeTiming();
    n = PlaylistLoadFile(l.playlist);
  }
  Require(n == kPlaylistSongs, "playlist load lost songs");
  state.SetItemsProcessed(int64_t(state.iterations()) * kPlaylistSongs);
}

// The load must skip a line whose file is not there, so the floor looks at
// each line's file once: one stat relative to the open drive folder (the
// generated names are their own 8.3 names, so "C:\A\B.MP3" is "A/B.MP3").
void BM_PlaylistFloor(benchmark::State& state) {
  const Layout& l = LayoutOf(state);
  static char text[65536];
  uint16_t list[kPlaylistSongs];
  size_t found = 0;
  const int drive = open(gDrive.c_str(), O_RDONLY | O_DIRECTORY);
  Require(drive >= 0, "the floor cannot open the drive's folder");
  for (auto _ : state) {
    const int fd = open(l.playlistHost.c_str(), O_RDONLY);
    const ssize_t size = read(fd, text, sizeof text);
    close(fd);
    found = 0;
    char line[256];
    char host[256];
    size_t length = 0;
    for (ssize_t k = 0; k < size; ++k) {
      const char c = text[k];
      if (c == '\n') {
        for (size_t i = 3; i < length; ++i) host[i - 3] = line[i] == '\\' ? '/' : line[i];
        host[length < 3 ? 0 : length - 3] = 0;
        struct stat st;
        if (length > 3 && fstatat(drive, host, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          const auto it = l.songOf.find(std::string_view(line, length));
          if (it != l.songOf.end() && found < kPlaylistSongs) list[found++] = it->second;
        }
        length = 0;
      } else if (c != '\r' && c != ' ' && length < sizeof line - 1) {
        line[length++] = c;
      }
    }
    benchmark::DoNotOptimize(list);
  }
  close(drive);
  Require(found == kPlaylistSongs, "the floor did not find every line");
  state.SetItemsProcessed(int64_t(state.iterations()) * kPlaylistSongs);
}

// ---- Loading a database --------------------------------------------------------------

void BM_DbLoad(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SongStoreClear();
    NoWaiting();
    state.ResumeTiming();
    DbLoadFile(kDatabase);
  }
  Require(TotalSongs == kSongs, "database load lost songs");
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

void BM_DbFloor(benchmark::State& state) {
  const fs::path path = gDrive / "DB" / kDatabase;
  std::vector<char> buffer(size_t(fs::file_size(path)));
  ssize_t got = 0;
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY);
    got = read(fd, buffer.data(), buffer.size());
    close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  Require(got == ssize_t(buffer.size()), "the floor did not read the database");
  state.SetItemsProcessed(int64_t(state.iterations()) * kSongs);
}

// ---- Sorting ---------------------------------------------------------------------

void BM_Sort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RestoreStore(gUnsorted);
    state.ResumeTiming();
    SongStoreSort(kSortArtist);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * TotalSongs);
}

// The artist of a record: its info text (characters 101-199) up to the
// first "-", trailing blanks cut, "_" read as a blank.
std::string FloorArtist(const std::string& record) {
  const size_t end = std::min(record.find('-', 100), size_t(199));
  std::string a = record.substr(100, end - 100);
  while (!a.empty() && a.back() == ' ') a.pop_back();
  std::replace(a.begin(), a.end(), '_', ' ');
  return a;
}

// Plain keys first in byte order, then empty and blank-led ones, then
// untagged songs.
int FloorGroup(const std::string& k) {
  if (k.compare(0, 6, "No ID3") == 0) return 2;
  return k.empty() || k[0] == ' ' ? 1 : 0;
}

void BM_SortFloor(benchmark::State& state) {
  std::vector<std::pair<std::string, uint16_t>> keys;
  for (auto _ : state) {
    keys.clear();
    for (size_t n = 0; n < gUnsorted.size(); ++n) keys.emplace_back(FloorArtist(gUnsorted[n]), uint16_t(n + 1));
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
      const int ga = FloorGroup(a.first), gb = FloorGroup(b.first);
      if (ga != gb) return ga < gb;
      return ga == 0 && a.first < b.first;
    });
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gUnsorted.size()));
}

// ---- Other tag readers on the same files ------------------------------------------------

void BM_TagLib(benchmark::State& state) {
  const Layout& l = gLayouts[0];
  size_t read = 0;
  for (auto _ : state) read = TagLibReadAll(l.hostPaths);
  Require(read == l.hostPaths.size(), "TagLib did not read every file");
  state.SetItemsProcessed(int64_t(state.iterations()) * l.files);
}

// TagLib on the tree of ID3v2-only MP3s, beside our scan of it.
void BM_TagLibId3v2(benchmark::State& state) {
  size_t read = 0;
  for (auto _ : state) read = TagLibReadAll(gId3v2.hostPaths);
  Require(read == gId3v2.hostPaths.size(), "TagLib did not read every ID3v2 file");
  state.SetItemsProcessed(int64_t(state.iterations()) * gId3v2.files);
}

// mutagen's figure in ms: bench/mutagen_read.py times its own repetitions.
Figure MutagenFigure() {
  const fs::path list = gDrive / "files.txt";
  {
    std::ofstream out(list);
    for (const std::string& p : gLayouts[0].hostPaths) out << p << "\n";
  }
  // The system's python, where Debian's python3-mutagen is, before any other.
  const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const std::string command = std::string(python) + " '" + VELK_BENCH_DIR "/mutagen_read.py' '" + list.string() +
                              "' " + std::to_string(kRepetitions);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::vector<double> times;
  double seconds = 0;
  while (std::fscanf(pipe, "%lf", &seconds) == 1) times.push_back(seconds * 1000);
  const int status = pclose(pipe);
  if (status != 0 || times.size() != size_t(kRepetitions)) return {};
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), times.back()};
}

// ---- velk's memory ---------------------------------------------------------------------

constexpr char kMemoryMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=100\r\n"
    "Disp2=Album\r\nData2=101\r\n"
    "Disp3=Title\r\nData3=102\r\n"
    "Disp4=Path\r\nData4=103\r\n"
    "Disp5=Memory\r\nData5=SHELL C:\\MEM\r\n"
    "Disp6=Quit\r\nData6=Quit\r\n";

// C:\MEM: writes the resident memory of the velk that runs it (its nearest
// ancestor named velk) into hwm.txt beside itself.
constexpr char kMemoryProgram[] =
    "#!/bin/sh\n"
    "p=$PPID\n"
    "while [ \"$p\" -gt 1 ] && [ \"$(cat /proc/$p/comm)\" != velk ]; do\n"
    "  p=$(cut -d' ' -f4 /proc/$p/stat)\n"
    "done\n"
    "grep -E '^Vm(HWM|RSS):' /proc/$p/status > \"$(dirname \"$0\")/hwm.txt\"\n";

struct VelkMemory {
  double peakMb = 0;   // VmHWM
  double nowMb = 0;    // VmRSS
  bool ok = false;
};

// Runs velk in a jukebox folder of its own with the full database loaded at
// start and the keys `keys`, which end on the Memory entry; its memory as
// C:\MEM found it.
VelkMemory RunVelk(const std::string& keys) {
  const fs::path juke = gDrive / "JUKEBOX";
  fs::remove_all(juke);
  fs::create_directories(juke / "DB");
  fs::copy_file(gDrive / "velklcd.cfg", juke / "velklcd.cfg");
  fs::copy_file(gDrive / "DB" / kDatabase, juke / "DB" / kDatabase);
  WriteFile(juke / "velkmenu.cfg", kMemoryMenu);
  WriteFile(juke / "VELK.CFG", "[Player Settings]\r\nPlaylistDir=C:\\\r\nDatabaseDir=C:\\DB\\\r\n");
  WriteFile(juke / "velk.ini", std::string("1.49b2\r\n") + kDatabase + "\r\n0\r\n0\r\n0\r\n");
  WriteFile(juke / "MEM", kMemoryProgram);
  fs::permissions(juke / "MEM", fs::perms::owner_all);
  WriteFile(juke / "keys", keys);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "VELK_", 5) != 0 && std::strncmp(*e, "COMSPEC=", 8) != 0) env.push_back(*e);
  env.push_back("VELK_CLOCK=virtual");
  env.push_back("VELK_KEYS=" + (juke / "keys").string());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = VELK_PROGRAM;
  char* argv[] = {binary.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (juke / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (juke / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, juke.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  VelkMemory m;
  if (rc != 0) return m;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream in(juke / "hwm.txt");
  std::string word;
  double kb = 0;
  int seen = 0;
  while (in >> word >> kb) {
    if (word == "VmHWM:") m.peakMb = kb / 1024, ++seen;
    if (word == "VmRSS:") m.nowMb = kb / 1024, ++seen;
    in >> word;   // "kB"
  }
  m.ok = seen == 2;
  return m;
}

// ---- The runs -----------------------------------------------------------------------

void TwoLayouts(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(Repeated);
}
void FolderSizes(benchmark::internal::Benchmark* b) {
  for (const int size : kFolderSizes) b->Arg(size);
  b->Unit(benchmark::kMillisecond)->Apply(Repeated);
}

BENCHMARK(BM_Scan)->Apply(TwoLayouts);
BENCHMARK(BM_ScanFloor)->Apply(TwoLayouts);
BENCHMARK(BM_PlaylistLoad)->Apply(TwoLayouts);
BENCHMARK(BM_PlaylistFloor)->Apply(TwoLayouts);
BENCHMARK(BM_ScanId3v2)->Unit(benchmark::kMillisecond)->Apply(Repeated);
BENCHMARK(BM_ScanId3v2Floor)->Unit(benchmark::kMillisecond)->Apply(Repeated);
BENCHMARK(BM_Scan)->Name("BM_ScanFolderSize")->Apply(FolderSizes);
BENCHMARK(BM_ScanFloor)->Name("BM_ScanFloorFolderSize")->Apply(FolderSizes);
BENCHMARK(BM_PlaylistLoad)->Name("BM_PlaylistLoadFolderSize")->Apply(FolderSizes);
BENCHMARK(BM_PlaylistFloor)->Name("BM_PlaylistFloorFolderSize")->Apply(FolderSizes);
BENCHMARK(BM_DbLoad)->Unit(benchmark::kMillisecond)->Apply(Repeated);
BENCHMARK(BM_DbFloor)->Unit(benchmark::kMillisecond)->Apply(Repeated);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->Apply(Repeated);
BENCHMARK(BM_SortFloor)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// Per file for the scan, per line for the .m3u load, in each folder size;
// the last row gives the largest figure over the smallest (1.0: flat).
void PrintFolderSizes(const FigureReporter& r) {
  std::printf("\n%-22s %16s %16s %16s %16s\n", "files in the folder", "scan (us/file)", "floor (us/file)",
              ".m3u (us/line)", "floor (us/line)");
  double least[4] = {1e300, 1e300, 1e300, 1e300}, greatest[4] = {0, 0, 0, 0};
  for (const int size : kFolderSizes) {
    const std::string arg = "/" + std::to_string(size);
    const Figure figures[4] = {r.Get("BM_ScanFolderSize" + arg), r.Get("BM_ScanFloorFolderSize" + arg),
                               r.Get("BM_PlaylistLoadFolderSize" + arg), r.Get("BM_PlaylistFloorFolderSize" + arg)};
    if (!figures[0].Valid()) return;
    // Our scan stops at a full store; the floor reads every file.
    const double per[4] = {1000 / double(std::min(size, kSongs)), 1000 / double(size), 1000.0 / kPlaylistSongs,
                           1000.0 / kPlaylistSongs};
    double value[4];
    for (int c = 0; c < 4; ++c) {
      value[c] = figures[c].median * per[c];
      least[c] = std::min(least[c], value[c]);
      greatest[c] = std::max(greatest[c], value[c]);
    }
    std::printf("%-22d %16.2f %16.2f %16.2f %16.2f\n", size, value[0], value[1], value[2], value[3]);
  }
  std::printf("%-22s %15.1fx %15.1fx %15.1fx %15.1fx\n", "largest / smallest", greatest[0] / least[0],
              greatest[1] / least[1], greatest[2] / least[2], greatest[3] / least[3]);
}

void PrintAnchor(const char* who, const Figure& theirs, const Figure& ours) {
  if (!theirs.Valid()) {
    std::printf("%-10s not installed (or left out of this run)\n", who);
    return;
  }
  const Ratio r = RatioOf(theirs, ours);
  std::printf("%-10s %8.2f us a file, our scan %.2f us a file: ours %.2f ±%.2fx faster\n", who,
              theirs.median * 1000 / kSongs, ours.median * 1000 / kSongs, r.value, r.spread);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchPc pc;
  gDrive = pc.Folder();
  Prepare();
  if (TagLibInstalled()) {
    BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond)->Apply(Repeated);
    BENCHMARK(BM_TagLibId3v2)->Unit(benchmark::kMillisecond)->Apply(Repeated);
  }
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const std::vector<Goal> goals = {
      {"scan, tree of 150 folders", "BM_Scan/0", "BM_ScanFloor/0", 2},
      {"scan, one folder of 14,800", "BM_Scan/1", "BM_ScanFloor/1", 2},
      {"scan, tree of ID3v2-only MP3s", "BM_ScanId3v2", "BM_ScanId3v2Floor", 2},
      {"load 300-song .m3u, tree", "BM_PlaylistLoad/0", "BM_PlaylistFloor/0", 3},
      {"load 300-song .m3u, one folder", "BM_PlaylistLoad/1", "BM_PlaylistFloor/1", 3},
      {"load 14,800-song .m3d", "BM_DbLoad", "BM_DbFloor", 3},
      {"sort by artist", "BM_Sort", "BM_SortFloor", 3},
  };
  bool met = ReportGoals(reporter, goals, "ms");
  PrintFolderSizes(reporter);

  std::printf("\n");
  const Figure ourScan = reporter.Get("BM_Scan/0");
  PrintAnchor("TagLib", reporter.Get("BM_TagLib"), ourScan);
  // On the ID3v2-only tree our scan is to be ahead of TagLib by 3x at least.
  const Figure ourId3v2 = reporter.Get("BM_ScanId3v2");
  const Figure theirId3v2 = reporter.Get("BM_TagLibId3v2");
  PrintAnchor("TagLib, ID3v2 tree", theirId3v2, ourId3v2);
  if (theirId3v2.Valid()) {
    const Ratio r = RatioOf(theirId3v2, ourId3v2);
    const bool ahead = r.value + r.spread >= 3;
    std::printf("ahead of TagLib on the ID3v2 tree by 3x or more: %s\n", ahead ? "met" : "MISSED");
    met = met && ahead;
  }
  PrintAnchor("mutagen", MutagenFigure(), ourScan);

  // velk at the start menu with the full store, then after each sort kind.
  const VelkMemory start = RunVelk("2222\n");
  const VelkMemory sorted = RunVelk("\n2\n22\n222\n2222\n");
  if (!start.ok || !sorted.ok) {
    std::printf("velk's memory: not measured (velk did not run C:\\MEM)\n");
    met = false;
  } else {
    const bool memoryMet = sorted.peakMb < kMemoryGoalMb;
    std::printf("velk's memory with a full store: %.1f MB at the start menu (peak %.1f MB); after sorting by "
                "artist, album, title and path %.1f MB, peak %.1f MB (goal under %.0f MB) %s\n",
                start.nowMb, start.peakMb, sorted.nowMb, sorted.peakMb, kMemoryGoalMb,
                memoryMet ? "met" : "MISSED");
    met = met && memoryMet;
  }
  benchmark::Shutdown();
  return met ? 0 : 2;
}
