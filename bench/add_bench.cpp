// The Add command as a user meets it, on a music tree laid out as real
// libraries are, measured as whole processes beside its floor:
//
//   the Add          the built velk, headless, from its start menu through
//                    "Add songs", drive D:, the help boxes, "Add subfolders?"
//                    Yes and "Save changes?" No to its quit, less a run of
//                    the same velk that quits at once (its start-up)
//   its floor        add_floor (a small program of its own, no project code):
//                    getdents64 per folder, per file openat, fstat and pread of
//                    the tag bytes, close; less its own run that ends at once
//   the second Add   one velk doing the Add twice, the songs already in the
//                    store the second time: its share of the first
//   velk's memory    VmHWM of the running velk after the Add and every sort,
//                    read by a menu entry running C:\MEM
//   mpd              Debian's music daemon building its database of the same
//                    tree, then updating it with nothing changed (an anchor:
//                    no goal; left out with its reason when it cannot start)
//
// The tree (14,800 songs of about 300 artists in 1,543 album folders,
// "Artist/Album (Year)/NN - Title.ext", MP3 with ID3v2 tags, some with an
// ID3v1 tag too, FLAC and Ogg Vorbis, a few KB each) is made once under the
// build folder and reused while its mark says it is whole.
//
// Each figure is the median of 5 repetitions with its spread; the runs of one
// repetition follow each other, so a baseline is taken off the run beside it.
// Every sample is a whole process, so the repetitions are timed here rather
// than by Google Benchmark (whose figure types and ratio rule are shared).
// Exits with 2 when a goal is missed by more than its spread.
//
// Run: build-rel/bench/add_bench
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_pc.h"
#include "tests/support/audio_files.h"
#include "tests/support/tag_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kArtists = 300;
constexpr int kAlbums = 1543;
constexpr int kSongs = 14800;          // the song store's capacity
constexpr double kRatioGoal = 2;        // the Add at most 2x its floor
constexpr double kShareGoal = 0.20;     // the second Add at most 20% of the first
constexpr double kMemoryGoalMb = 12;
constexpr int kVelkSeconds = 600;       // a velk run that takes longer has gone wrong
constexpr int kMpdSeconds = 600;
// Raised whenever the tree's contents change, so an older tree is made anew.
constexpr char kTreeMark[] = "add_bench tree 2: 14800 songs, 300 artists, 1543 albums\n";

// ---- The tree ------------------------------------------------------------------

const char* const kAccentedArtists[] = {
    "Bj\xC3\xB6rk", "Sigur R\xC3\xB3s", "M\xC3\xB6tley Cr\xC3\xBC" "e", "C\xC3\xA9line Dion", "Beyonc\xC3\xA9",
    "H\xC3\xA9roes del Silencio", "Mot\xC3\xB6rhead", "Blue \xC3\x96yster Cult", "Fran\xC3\xA7oise Hardy",
    "\xC3\x89" "dith Piaf", "Man\xC3\xA1", "Caf\xC3\xA9 Tacvba", "J\xC3\xB3hann J\xC3\xB3hannsson",
    "\xC3\x93lafur Arnalds", "R\xC3\xB8yksopp", "Sin\xC3\xA9" "ad O'Connor", "H\xC3\xBCsker D\xC3\xBC",
    "Die \xC3\x84rzte", "Ana\xC3\xAFs Mitchell", "Mercedes Sosa & Le\xC3\xB3n Gieco", "Ren\xC3\xA9" "e Fleming",
    "Zo\xC3\xA9", "Jos\xC3\xA9 Gonz\xC3\xA1lez", "Los Fabulosos Cadillacs"};
const char* const kBandA[] = {"Midnight", "Silver",  "Velvet",   "Electric", "Golden", "Crimson", "Broken",
                              "Northern", "Wild",    "Paper",    "Glass",    "Iron",   "Hollow",  "Neon",
                              "Quiet",    "Burning", "Lonely",   "Frozen",   "Lucky",  "Secret",  "Distant"};
const char* const kBandB[] = {"Orchestra", "Hearts", "Wolves",  "Rivers",   "Machines", "Lights",  "Brothers",
                              "Sisters",   "Horses", "Garden",  "Parade",   "Society",  "Collective", "Ensemble",
                              "Kings",     "Queens", "Shadows", "Engines",  "Birds",    "Tigers",  "Satellites"};
const char* const kFirst[] = {"John",   "Anna",  "Marcus", "Sofia",  "David",  "Elena", "Peter",
                              "Luc\xC3\xAD" "a", "Thomas", "In\xC3\xA9s", "Robert", "Maria", "James", "Chlo\xC3\xA9"};
const char* const kLast[] = {"Williams", "Johansson", "Miller", "Garc\xC3\xAD" "a", "Taylor", "Novak", "Brown",
                             "M\xC3\xBCller", "Anderson", "Dubois", "Wilson", "Kowalski", "Moore"};
const char* const kWords[] = {"Love",   "Night",  "Blue",  "Dream",    "Fire",     "Ocean",     "Don't",
                              "Heart",  "Summer", "Road",  "Caf\xC3\xA9", "Ni\xC3\xB1o", "\xC3\x89t\xC3\xA9",
                              "\xC3\x9C" "ber", "Se\xC3\xB1or", "Rain",  "City",  "Lights",  "Home",  "Forever",
                              "Gone",   "Morning", "Wine", "Stars",    "I'm",      "Waiting",   "Tomorrow",
                              "River",  "Golden", "Song",  "Last",     "Dance",    "Without",   "You"};
struct Genre {
  const char* name;
  uint8_t number;   // its ID3v1 number
};
const Genre kGenres[] = {{"Rock", 17},       {"Pop", 13},     {"Jazz", 8},       {"Blues", 0},
                         {"Electronic", 52}, {"Classical", 32}, {"Folk", 80},    {"Hip-Hop", 7},
                         {"Metal", 9},       {"Soundtrack", 24}, {"Country", 2}, {"Reggae", 16},
                         {"Alternative", 20}, {"Ambient", 26},   {"Latin", 86},  {"Soul", 42}};

// How an album's files are made: most MP3s carry only an ID3v2 tag, as
// today's tools write them.
enum class Kind { kMp3V2, kMp3V2V1, kFlac, kOgg };

struct Album {
  std::string artist, title;
  int year = 0;
  int songs = 0;
  Kind kind = Kind::kMp3V2;
  uint8_t id3Version = 3;
  const Genre* genre = nullptr;
};

// UTF-8 text as its code points (the names here are all in the BMP).
std::u32string CodePoints(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n && i + size_t(k) < text.size(); ++k) cp = cp << 6 | (uint8_t(text[i + size_t(k)]) & 0x3F);
    out.push_back(cp);
    i += size_t(n);
  }
  return out;
}

bool Ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// Latin-1 bytes, as taggers write an ID3v1 tag.
std::string Latin1(const std::string& text) {
  std::string out;
  for (char32_t cp : CodePoints(text)) out.push_back(cp < 0x100 ? char(cp) : '?');
  return out;
}

// An ID3v2 text frame as ffmpeg writes it: Latin-1 when the text is ASCII,
// else UTF-16 with a BOM in 2.3 and UTF-8 in 2.4.
std::string TextFrame(uint8_t version, const char* id, const std::string& text) {
  if (Ascii(text)) return Id3v2TextFrame(version, id, 0, text);
  if (version == 4) return Id3v2TextFrame(version, id, 3, text);
  std::u16string wide;
  for (char32_t cp : CodePoints(text)) wide.push_back(char16_t(cp));
  return Id3v2TextFrame(version, id, 1, "\xFF\xFE" + Utf16Bytes(wide, false));
}

// A number of `count` values in [least, most] adding up to `total`.
std::vector<int> Apportion(std::mt19937& random, int count, int least, int most, int total) {
  std::vector<int> v(static_cast<size_t>(count));
  int sum = 0;
  for (int& x : v) sum += x = least + int(random() % unsigned(most - least + 1));
  while (sum != total) {
    int& x = v[random() % v.size()];
    if (sum < total && x < most) ++x, ++sum;
    if (sum > total && x > least) --x, --sum;
  }
  return v;
}

std::vector<Album> PlanAlbums() {
  std::mt19937 random(2024);
  auto pick = [&random](const auto& list) { return std::string(list[random() % std::size(list)]); };
  std::set<std::string> artists(std::begin(kAccentedArtists), std::end(kAccentedArtists));
  while (artists.size() < size_t(kArtists)) {
    switch (random() % 3) {
      case 0: artists.insert(pick(kFirst) + " " + pick(kLast)); break;
      case 1: artists.insert("The " + pick(kBandA) + " " + pick(kBandB)); break;
      default: artists.insert(pick(kBandA) + " " + pick(kBandB)); break;
    }
  }
  const std::vector<int> albumsOf = Apportion(random, kArtists, 1, 9, kAlbums);
  const std::vector<int> songsOf = Apportion(random, kAlbums, 5, 15, kSongs);
  std::vector<Album> albums;
  size_t a = 0;
  for (const std::string& artist : artists) {
    const Genre* genre = &kGenres[random() % std::size(kGenres)];
    std::set<std::string> titles;
    for (int k = 0; k < albumsOf[a]; ++k) {
      Album al;
      al.artist = artist;
      do {
        al.title = pick(kWords);
        for (unsigned w = random() % 4; w > 0; --w) al.title += " " + pick(kWords);
      } while (!titles.insert(al.title).second);
      al.year = 1965 + int(random() % 59);
      al.songs = songsOf[albums.size()];
      const unsigned kind = random() % 100;
      al.kind = kind < 55 ? Kind::kMp3V2 : kind < 70 ? Kind::kMp3V2V1 : kind < 88 ? Kind::kFlac : Kind::kOgg;
      al.id3Version = random() % 4 == 0 ? 4 : 3;
      al.genre = genre;
      albums.push_back(al);
    }
    ++a;
  }
  return albums;
}

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, joint stereo: 417
// bytes each, side information and main data all zero), at least `bytes`
// of them: audio a decoder takes, so that mpd keeps the file.
std::string SilentMp3Frames(size_t bytes) {
  std::string frames;
  while (frames.size() < bytes) frames += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
  return frames;
}

// The Ogg page checksum: CRC-32, polynomial 04C11DB7h, not reflected, over
// the page with its checksum field zero.
uint32_t OggChecksum(const std::string& page) {
  uint32_t crc = 0;
  for (unsigned char c : page) {
    crc ^= uint32_t(c) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// A real Ogg Vorbis stream (libvorbis's headers and audio, made once with
// ffmpeg) cut at its packets: the identification header, the setup
// header and the audio pages as they are. Empty when ffmpeg cannot make one.
struct VorbisSample {
  std::string identification, setup;
  std::vector<std::string> audioPages;
  uint32_t serial = 0;
};

VorbisSample ReadVorbisSample(const std::string& file) {
  VorbisSample v;
  std::vector<std::string> packets;
  std::string packet;
  for (size_t at = 0; at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0;) {
    const size_t segments = uint8_t(file[at + 26]);
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += uint8_t(file[at + 27 + k]);
    const size_t size = 27 + segments + body;
    if (at + size > file.size()) break;
    v.serial = uint32_t(uint8_t(file[at + 14])) | uint32_t(uint8_t(file[at + 15])) << 8 |
               uint32_t(uint8_t(file[at + 16])) << 16 | uint32_t(uint8_t(file[at + 17])) << 24;
    if (packets.size() >= 3) {
      v.audioPages.push_back(file.substr(at, size));
    } else {
      size_t data = at + 27 + segments;
      for (size_t k = 0; k < segments; ++k) {
        const size_t n = uint8_t(file[at + 27 + k]);
        packet += file.substr(data, n);
        data += n;
        if (n < 255) packets.push_back(std::move(packet)), packet.clear();
      }
    }
    at += size;
  }
  if (packets.size() < 3 || v.audioPages.empty()) return {};
  v.identification = packets[0];
  v.setup = packets[2];
  return v;
}

VorbisSample MakeVorbisSample(const fs::path& folder) {
  const fs::path made = folder / "sample.ogg";
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 0.05 "
                              "-c:a libvorbis -q:a 0 -map_metadata -1 -fflags +bitexact -flags:a +bitexact '" +
                              made.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(made, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return ReadVorbisSample(s.str());
}

VorbisSample gVorbis;

// The sample's stream with `commentList` as its comment header: one page a
// header, then the audio pages renumbered after them.
std::string VorbisFile(const std::string& commentList) {
  const VorbisSample& v = gVorbis;
  std::string file = OggPage(v.serial, 0, 0, 0x02, v.identification) +
                     OggPage(v.serial, 1, 0, 0, "\x03vorbis" + commentList + "\x01") +
                     OggPage(v.serial, 2, 0, 0, v.setup);
  uint32_t sequence = 3;
  for (std::string page : v.audioPages) {
    for (int k = 0; k < 4; ++k) page[size_t(18 + k)] = char((sequence >> (8 * k)) & 0xFF);
    for (int k = 0; k < 4; ++k) page[size_t(22 + k)] = 0;
    const uint32_t crc = OggChecksum(page);
    for (int k = 0; k < 4; ++k) page[size_t(22 + k)] = char((crc >> (8 * k)) & 0xFF);
    file += page;
    ++sequence;
  }
  return file;
}

// One song's file.
std::string SongBytes(const Album& al, int track, const std::string& title, size_t audioBytes) {
  const std::string year = std::to_string(al.year);
  const std::vector<std::string> comments = {"TITLE=" + title, "ARTIST=" + al.artist, "ALBUM=" + al.title,
                                             "DATE=" + year,   "TRACKNUMBER=" + std::to_string(track),
                                             "GENRE=" + std::string(al.genre->name)};
  switch (al.kind) {
    case Kind::kFlac:
      return FlacTaggedFile(VorbisCommentList("reference libFLAC 1.4.2 20221022", comments), audioBytes);
    case Kind::kOgg: {
      const std::string list = VorbisCommentList("Xiph.Org libVorbis I 20200704 (Reducing Environment)", comments);
      return gVorbis.audioPages.empty() ? OggVorbisFile(list, audioBytes) : VorbisFile(list);
    }
    case Kind::kMp3V2:
    case Kind::kMp3V2V1: {
      const uint8_t v = al.id3Version;
      const std::string frames =
          TextFrame(v, "TIT2", title) + TextFrame(v, "TPE1", al.artist) + TextFrame(v, "TALB", al.title) +
          TextFrame(v, "TRCK", std::to_string(track) + "/" + std::to_string(al.songs)) +
          TextFrame(v, v == 4 ? "TDRC" : "TYER", year) + TextFrame(v, "TCON", al.genre->name) +
          TextFrame(v, "TSSE", "Lavf59.27.100");
      std::string bytes = Id3v2Tag(v, 0, frames, v == 4 ? 1024 : 0) + SilentMp3Frames(audioBytes);
      if (al.kind == Kind::kMp3V2V1)
        bytes += Id3v1Tag(Latin1(title), Latin1(al.artist), Latin1(al.title), al.genre->number, year);
      return bytes;
    }
  }
  return {};
}

const char* Extension(Kind kind) {
  return kind == Kind::kFlac ? ".flac" : kind == Kind::kOgg ? ".ogg" : ".mp3";
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "add_bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tree below `library`/tree, made when its mark is missing or older:
// written beside it first, and put in its place only when whole.
fs::path MakeTree(const fs::path& library) {
  const fs::path tree = library / "tree";
  if (ReadWhole(library / "complete") == kTreeMark) {
    std::printf("the tree of %d songs: %s (made before)\n", kSongs, tree.c_str());
    return tree;
  }
  std::printf("making the tree of %d songs in %s ...\n", kSongs, tree.c_str());
  std::fflush(stdout);
  const fs::path fresh = library.string() + ".new";
  fs::remove_all(fresh);
  fs::create_directories(fresh);
  gVorbis = MakeVorbisSample(fresh);
  if (gVorbis.audioPages.empty())
    std::printf("(ffmpeg made no Ogg Vorbis sample: the .ogg files hold headers of their own, which mpd refuses)\n");
  fs::remove(fresh / "sample.ogg");
  std::mt19937 random(77);
  int songs = 0;
  for (const Album& al : PlanAlbums()) {
    const fs::path folder = fresh / "tree" / al.artist / (al.title + " (" + std::to_string(al.year) + ")");
    fs::create_directories(folder);
    for (int track = 1; track <= al.songs; ++track) {
      std::string title = kWords[random() % std::size(kWords)];
      for (unsigned w = 1 + random() % 5; w > 0; --w) title += std::string(" ") + kWords[random() % std::size(kWords)];
      const size_t audio = 2000 + random() % 2000;
      WriteWhole(folder / (TwoDigits(track) + " - " + title + Extension(al.kind)), SongBytes(al, track, title, audio));
      ++songs;
    }
  }
  if (songs != kSongs) {
    std::fprintf(stderr, "add_bench: the plan made %d songs, not %d\n", songs, kSongs);
    std::exit(1);
  }
  // A tree without ffmpeg's Ogg Vorbis is made again on the next run.
  WriteWhole(fresh / "complete", gVorbis.audioPages.empty() ? std::string(kTreeMark) + "(own Ogg headers)\n"
                                                             : std::string(kTreeMark));
  fs::remove_all(library);
  fs::rename(fresh, library);
  return tree;
}

// ---- Processes -------------------------------------------------------------------

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Every process started here and not yet waited for: ended at exit, also
// when the benchmark stops on a failure or on SIGINT or SIGTERM (a fixed
// table, which the signal handler may read).
constexpr int kMaxLive = 8;
volatile pid_t gLive[kMaxLive] = {};

void Track(pid_t pid, bool live) {
  for (volatile pid_t& slot : gLive) {
    if (live ? slot == 0 : slot == pid) {
      slot = live ? pid : 0;
      return;
    }
  }
}

void EndAll() {
  for (volatile pid_t& slot : gLive) {
    if (slot <= 0) continue;
    kill(slot, SIGKILL);
    waitpid(slot, nullptr, 0);
    slot = 0;
  }
}

void OnSignal(int signal) {
  for (const volatile pid_t& slot : gLive)
    if (slot > 0) kill(slot, SIGKILL);
  _exit(128 + signal);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "add_bench: %s\n", what.c_str());
  EndAll();
  std::exit(1);
}

struct Started {
  pid_t pid = -1;
  double at = 0;   // when it was started (Now)
};

// Starts `argv` in `folder` with the environment `env`, its standard input
// from /dev/null, its output into `out` and `err` ("" = /dev/null).
Started Start(const std::vector<std::string>& argv, const fs::path& folder, const std::vector<std::string>& env,
              const std::string& out, const std::string& err) {
  std::vector<std::string> args = argv, envs = env;
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argp = pointers(args), envp = pointers(envs);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  Started s;
  s.at = Now();
  const int rc = posix_spawnp(&s.pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) Fail("cannot start " + argv[0] + ": " + std::strerror(rc));
  Track(s.pid, true);
  return s;
}

// Waits for `pid` to end, `seconds` at most (asleep on its pidfd until then);
// its exit code (128 + signal), or -1 when it was still running and was
// killed.
int WaitEnd(pid_t pid, double seconds) {
  const int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd p = {fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&p, 1, int(seconds * 1000));
    } while (ready < 0 && errno == EINTR);
    close(fd);
    if (ready == 0) kill(pid, SIGKILL);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Track(pid, false);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The environment without the machine settings of whoever runs this, with
// `extra` over it.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "VELK_", 5) != 0 && std::strncmp(*e, "COMSPEC=", 8) != 0) env.push_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// ---- velk -------------------------------------------------------------------------

// The jukebox's start menu: the Add, the four sorts, the memory reader, quit.
constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Add songs\r\nData1=22\r\n"
    "Disp2=Artist\r\nData2=100\r\n"
    "Disp3=Album\r\nData3=101\r\n"
    "Disp4=Title\r\nData4=102\r\n"
    "Disp5=Path\r\nData5=103\r\n"
    "Disp6=Memory\r\nData6=SHELL C:\\MEM\r\n"
    "Disp7=Quit\r\nData7=Quit\r\n";

// The keys, each line feed an Enter, on the menu's cursor, which is back on
// the first entry after every command; 2 moves down. The Add: its entry,
// the help box on the database in memory, down to drive D: and Enter, the
// two help boxes on subfolders, Yes, then No to "Save changes?".
constexpr char kAddKeys[] = "\n\n2\n\n\n\n2\n";
// The same Add saving the database as "A" (the check run): Yes, then the
// name entry: A, and left twice to its end.
constexpr char kAddSaveKeys[] = "\n\n2\n\n\n\n\n\n44\n";
constexpr char kSortKeys[] = "2\n22\n222\n2222\n";
constexpr char kMemoryKeys[] = "22222\n";
// Down to Quit, Enter, Yes.
constexpr char kQuitKeys[] = "222222\n\n";

// A display with no delays of its own: the Add's time is the library's.
constexpr char kLcd[] =
    "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Panel\r\n"
    "[Panel]\r\nLCDType=1\r\nLPTPort=888\r\nRS_Pin=16\r\nRW_Pin=14\r\nEnable_Pin=1\r\n"
    "Enable_Pin2=0\r\n4bit=0\r\nCharDelay=0\r\nControlDelay=0\r\n"
    "Line1Offset=0\r\nLine2Offset=64\r\nLine3Offset=20\r\nLine4Offset=84\r\n";

// Help boxes on (they are answered as a user would), no database yet.
constexpr char kState[] = "1.49b2\r\nNo Name\r\n1\r\n0\r\n0\r\n";

// C:\MEM: writes the memory of the velk that runs it (its nearest ancestor
// named velk) into hwm.txt beside itself.
constexpr char kMemoryProgram[] =
    "#!/bin/sh\n"
    "p=$PPID\n"
    "while [ \"$p\" -gt 1 ] && [ \"$(cat /proc/$p/comm)\" != velk ]; do\n"
    "  p=$(cut -d' ' -f4 /proc/$p/stat)\n"
    "done\n"
    "grep -E '^Vm(HWM|RSS):' /proc/$p/status > \"$(dirname \"$0\")/hwm.txt\"\n";

fs::path gScratch;   // the runs' folder, removed at the end
fs::path gTree;

fs::path Jukebox() { return gScratch / "jukebox"; }

// A fresh jukebox folder: the configuration, an empty DB folder, the state.
void ResetJukebox() {
  const fs::path j = Jukebox();
  fs::remove_all(j);
  fs::create_directories(j / "DB");
  fs::create_directories(j / "LISTS");
  WriteWhole(j / "velkmenu.cfg", kMenu);
  WriteWhole(j / "VELK.CFG", "[Player Settings]\r\nPlaylistDir=C:\\LISTS\\\r\nDatabaseDir=C:\\DB\\\r\n");
  WriteWhole(j / "velklcd.cfg", kLcd);
  WriteWhole(j / "velk.ini", kState);
  WriteWhole(j / "MEM", kMemoryProgram);
  fs::permissions(j / "MEM", fs::perms::owner_all);
}

struct VelkRun {
  double seconds = 0;
  int exitCode = -1;
};

// velk in a fresh jukebox folder on `keys`, drive D: the tree; with `dump`
// its last display and screen in scratch/dump.
VelkRun RunVelk(const std::string& keys, bool dump = false) {
  ResetJukebox();
  const fs::path keyFile = gScratch / "keys";
  WriteWhole(keyFile, keys);
  std::vector<std::string> extra = {"VELK_CLOCK=virtual", "VELK_KEYS=" + keyFile.string(), "VELK_MACHINE=private",
                                    "VELK_DRIVES=C=" + Jukebox().string() + ";D=" + gTree.string(),
                                    "VELK_AUDIO=null"};
  if (dump) extra.push_back("VELK_DUMP=" + (gScratch / "dump").string());
  const Started s = Start({VELK_PROGRAM}, Jukebox(), Environment(extra), "", (gScratch / "velk-err.txt").string());
  VelkRun r;
  r.exitCode = WaitEnd(s.pid, kVelkSeconds);
  r.seconds = Now() - s.at;
  return r;
}

// What velk said and showed, for a run that went wrong.
std::string VelkAccount() {
  return "its errors: " + ReadWhole(gScratch / "velk-err.txt") + "\nits display at the end:\n" +
         ReadWhole(gScratch / "dump" / "display.utf8.txt");
}

// A timed velk run, which must end through the menu's Quit (exit code 0:
// the keys ran as planned, none left over or missing).
double TimedVelk(const std::string& keys, const char* what) {
  const VelkRun r = RunVelk(keys);
  if (r.exitCode != 0) {
    RunVelk(keys, true);
    Fail(std::string(what) + ": velk ended with " + std::to_string(r.exitCode) + "; " + VelkAccount());
  }
  return r.seconds;
}

// The check before the timing: one velk adds the tree twice and saves; the
// database must hold every song once, each with its tag.
void CheckAdd() {
  const VelkRun r = RunVelk(std::string(kAddKeys) + kAddSaveKeys + kQuitKeys, true);
  if (r.exitCode != 0) Fail("the check run: velk ended with " + std::to_string(r.exitCode) + "; " + VelkAccount());
  const std::string db = ReadWhole(Jukebox() / "DB" / "A.m3d");
  const size_t records = db.size() < 200 ? 0 : db.size() / 200 - 1;
  if (records != size_t(kSongs))
    Fail("the check run saved " + std::to_string(records) + " songs, not " + std::to_string(kSongs));
  std::set<std::string> paths;
  for (size_t at = 200; at + 200 <= db.size(); at += 200) {
    paths.insert(db.substr(at, 100));
    if (db.compare(at + 100, 6, "No ID3") == 0) Fail("a song came in without its tag: " + db.substr(at, 100));
  }
  if (paths.size() != size_t(kSongs)) Fail("the second Add added songs again");
  std::printf("check: two Adds in one velk keep %d songs, each once and tagged\n", kSongs);
}

struct Memory {
  double peakMb = 0;
  bool ok = false;
};

// velk's memory after the Add and the four sorts.
Memory VelkMemory() {
  Memory m;
  const VelkRun r = RunVelk(std::string(kAddKeys) + kSortKeys + kMemoryKeys + kQuitKeys);
  if (r.exitCode != 0) return m;
  std::ifstream in(Jukebox() / "hwm.txt");
  std::string word, unit;
  double kb = 0;
  while (in >> word >> kb >> unit)
    if (word == "VmHWM:") m.peakMb = kb / 1024, m.ok = true;
  return m;
}

// ---- The floor ----------------------------------------------------------------------

double TimedFloor(bool walk) {
  std::vector<std::string> argv = {ADD_FLOOR_PROGRAM};
  if (walk) argv.push_back(gTree.string());
  const fs::path out = gScratch / "floor.txt";
  const Started s = Start(argv, gScratch, Environment({}), out.string(), "");
  const int rc = WaitEnd(s.pid, kVelkSeconds);
  const double seconds = Now() - s.at;
  if (rc != 0) Fail("add_floor ended with " + std::to_string(rc));
  if (walk) {
    const std::string expected = "files " + std::to_string(kSongs) + " tagged " + std::to_string(kSongs) + "\n";
    if (ReadWhole(out) != expected) Fail("add_floor did not read every tag: " + ReadWhole(out));
  }
  return seconds;
}

// ---- mpd ------------------------------------------------------------------------------

// A free TCP port on the loopback address.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

// The program's full path on PATH, "" when it is not there.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream s(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(s, dir, ':'))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return {};
}

// One connection to mpd, speaking its text protocol.
class MpdLink {
 public:
  ~MpdLink() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connect(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      return false;
    }
    std::string greeting;
    return ReadLine(greeting) && greeting.rfind("OK MPD", 0) == 0;
  }
  // Sends `command`; its answer's lines up to "OK", false on "ACK" or when
  // none came within the deadline.
  bool Command(const std::string& command, std::vector<std::string>& lines) {
    lines.clear();
    const std::string text = command + "\n";
    if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) return false;
    std::string line;
    while (ReadLine(line)) {
      if (line == "OK") return true;
      if (line.rfind("ACK", 0) == 0) return false;
      lines.push_back(line);
    }
    return false;
  }

 private:
  bool ReadLine(std::string& line) {
    line.clear();
    const double deadline = Now() + kMpdSeconds;
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      pollfd p = {fd_, POLLIN, 0};
      const double left = deadline - Now();
      if (left <= 0 || poll(&p, 1, int(left * 1000) + 1) <= 0) return false;
      char chunk[4096];
      const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      buffer_.append(chunk, size_t(got));
    }
  }

  int fd_ = -1;
  std::string buffer_;
};

bool Updating(MpdLink& link, bool& updating) {
  std::vector<std::string> lines;
  if (!link.Command("status", lines)) return false;
  updating = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("updating_db:", 0) == 0; });
  return true;
}

// Waits until mpd's running update (if any) has ended, asleep in "idle".
bool UpdateEnded(MpdLink& link) {
  std::vector<std::string> lines;
  for (;;) {
    bool updating = false;
    if (!Updating(link, updating)) return false;
    if (!updating) return true;
    if (!link.Command("idle update", lines)) return false;
  }
}

// A private mpd: its configuration in `dir`, its database `db`.
class Mpd {
 public:
  Mpd(const fs::path& dir, const fs::path& music, const fs::path& db) : dir_(dir) {
    port_ = FreePort();
    fs::create_directories(dir);
    WriteWhole(dir / "mpd.conf", "music_directory \"" + music.string() + "\"\n" + "db_file \"" + db.string() +
                                     "\"\n" + "log_file \"" + (dir / "mpd.log").string() + "\"\n" +
                                     "bind_to_address \"127.0.0.1\"\nport \"" + std::to_string(port_) + "\"\n" +
                                     "zeroconf_enabled \"no\"\n" +
                                     "audio_output {\n  type \"null\"\n  name \"silent\"\n}\n");
  }
  ~Mpd() { Stop(); }

  // Starts it (in the foreground, no daemon) and connects; "" or why not.
  std::string Begin(const std::string& binary, MpdLink& link) {
    started_ = Start({binary, "--no-daemon", (dir_ / "mpd.conf").string()}, dir_, Environment({}), "",
                     (dir_ / "mpd-err.txt").string());
    const double deadline = Now() + 20;
    const int fd = int(syscall(SYS_pidfd_open, started_.pid, 0));
    while (!link.Connect(port_)) {
      // Asleep until mpd ends or 10 ms pass, then the next try.
      pollfd p = {fd, POLLIN, 0};
      const bool ended = fd >= 0 ? poll(&p, 1, 10) > 0 : (usleep(10000), false);
      if (ended || Now() > deadline) {
        if (fd >= 0) close(fd);
        const std::string why = ReadWhole(dir_ / "mpd-err.txt") + ReadWhole(dir_ / "mpd.log");
        Stop();
        return ended ? "mpd ended at start: " + why : "mpd did not answer on its port: " + why;
      }
    }
    if (fd >= 0) close(fd);
    return {};
  }
  // SIGTERM, then SIGKILL when it has not ended within 10 s.
  void Stop() {
    if (started_.pid <= 0) return;
    kill(started_.pid, SIGTERM);
    WaitEnd(started_.pid, 10);
    started_.pid = -1;
  }
  int Port() const { return port_; }

 private:
  fs::path dir_;
  int port_ = 0;
  Started started_;
};

// One update of mpd's database, to its end: `mpc update --wait` when mpc is
// there, else "update" and the protocol's status; seconds, or -1.
double TimedUpdate(MpdLink& link, int port, const std::string& mpc) {
  const double start = Now();
  if (!mpc.empty()) {
    const Started s = Start({mpc, "-q", "-h", "127.0.0.1", "-p", std::to_string(port), "update", "--wait"}, gScratch,
                            Environment({}), "", "");
    if (WaitEnd(s.pid, kMpdSeconds) != 0) return -1;
  } else {
    std::vector<std::string> lines;
    if (!link.Command("update", lines) || !UpdateEnded(link)) return -1;
  }
  return Now() - start;
}

struct MpdFigures {
  std::string skipped;   // why there are none
  std::vector<double> build, again;
};

MpdFigures MeasureMpd() {
  MpdFigures f;
  const std::string mpd = OnPath("mpd");
  if (mpd.empty()) {
    f.skipped = "mpd is not installed (sh tools/install-deps.sh bench installs it)";
    return f;
  }
  const std::string mpc = OnPath("mpc");
  // An empty database first, from an empty music folder: mpd started on a
  // missing database builds it at once, which would start the clock unseen.
  const fs::path dir = gScratch / "mpd";
  const fs::path empty = dir / "empty.db";
  {
    fs::create_directories(dir / "nothing");
    Mpd d(dir / "first", dir / "nothing", empty);
    MpdLink link;
    const std::string why = d.Begin(mpd, link);
    if (!why.empty()) {
      f.skipped = why;
      return f;
    }
    if (!UpdateEnded(link)) {
      f.skipped = "mpd did not make its empty database";
      return f;
    }
    d.Stop();
    if (!fs::exists(empty)) {
      f.skipped = "mpd wrote no database file";
      return f;
    }
  }
  for (int k = 0; k < kRepetitions; ++k) {
    const fs::path db = dir / "tree.db";
    fs::copy_file(empty, db, fs::copy_options::overwrite_existing);
    Mpd d(dir / "tree", gTree, db);
    MpdLink link;
    const std::string why = d.Begin(mpd, link);
    if (!why.empty()) {
      f.skipped = why;
      return f;
    }
    const double build = TimedUpdate(link, d.Port(), mpc);
    const double again = build < 0 ? -1 : TimedUpdate(link, d.Port(), mpc);
    if (build < 0 || again < 0) {
      f.skipped = "mpd's update did not end";
      return f;
    }
    std::vector<std::string> lines;
    if (k == 0 && link.Command("stats", lines)) {
      for (const std::string& l : lines)
        if (l.rfind("songs:", 0) == 0) std::printf("mpd's database: %s\n", l.c_str());
    }
    f.build.push_back(build);
    f.again.push_back(again);
  }
  return f;
}

// ---- The report ------------------------------------------------------------------------

// The figure of samples in seconds, in ms.
Figure FigureOf(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  Figure f;
  if (seconds.empty()) return f;
  f.median = seconds[seconds.size() / 2] * 1000;
  f.least = seconds.front() * 1000;
  f.greatest = seconds.back() * 1000;
  return f;
}

// printf into a string.
template <typename... Args>
std::string Text(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// `text` and blanks to `width` characters (UTF-8: "±" is one).
std::string Pad(const std::string& text, size_t width) {
  const size_t chars = size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
  return chars >= width ? text + " " : text + std::string(width - chars, ' ');
}

// One line of the table.
void Row(const std::string& what, const std::string& time, const std::string& floor, const std::string& ratio,
         const std::string& goal) {
  std::printf("%s\n", (Pad(what, 44) + Pad(time, 17) + Pad(floor, 17) + Pad(ratio, 24) + goal).c_str());
}

const char* Verdict(double value, double spread, double goal) {
  return value <= goal ? "met" : value - spread <= goal ? "met within the spread" : "MISSED";
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  const fs::path library = ADD_LIBRARY_DIR;
  fs::create_directories(library.parent_path());
  gTree = MakeTree(library);
  // The runs' own folder beside the tree, left over only by a run that a
  // signal ended, and cleared by the next.
  gScratch = library.parent_path() / "add-run";
  fs::remove_all(gScratch);
  fs::create_directories(gScratch);
  std::atexit([] {
    EndAll();
    std::error_code ec;
    fs::remove_all(gScratch, ec);
  });

  CheckAdd();
  // Once each before the repetitions, so that none meets a cold cache.
  TimedFloor(true);
  TimedVelk(std::string(kAddKeys) + kQuitKeys, "warming up");

  std::vector<double> add, floor, second, shares;
  for (int k = 0; k < kRepetitions; ++k) {
    const double base = TimedVelk(kQuitKeys, "the baseline");
    const double one = TimedVelk(std::string(kAddKeys) + kQuitKeys, "the Add");
    const double two = TimedVelk(std::string(kAddKeys) + kAddKeys + kQuitKeys, "the two Adds");
    const double floorBase = TimedFloor(false);
    const double walk = TimedFloor(true);
    add.push_back(one - base);
    second.push_back(two - one);
    shares.push_back((two - one) / (one - base));
    floor.push_back(walk - floorBase);
    std::printf("repetition %d: start-up %.0f ms, one Add %.0f ms, two Adds %.0f ms; floor %.1f ms (start %.1f ms)\n",
                k + 1, base * 1000, one * 1000, two * 1000, walk * 1000, floorBase * 1000);
    std::fflush(stdout);
  }
  const Memory memory = VelkMemory();
  const MpdFigures mpd = MeasureMpd();

  std::vector<std::string> missed;
  const Figure addF = FigureOf(add), floorF = FigureOf(floor), secondF = FigureOf(second);
  const Ratio ratio = RatioOf(addF, floorF);
  std::sort(shares.begin(), shares.end());
  const double share = shares[shares.size() / 2], shareSpread = (shares.back() - shares.front()) / 2;

  std::printf("\n");
  Row("operation (whole processes)", "time", "floor", "ratio", "goal");
  Row("Add, 14,800 songs in 1,543 folders", Text("%.0f ±%.0f ms", addF.median, addF.Spread()),
      Text("%.1f ±%.1f ms", floorF.median, floorF.Spread()), Text("%.2f ±%.2fx", ratio.value, ratio.spread),
      Text("<= %.0fx %s", kRatioGoal, Verdict(ratio.value, ratio.spread, kRatioGoal)));
  if (ratio.value - ratio.spread > kRatioGoal) missed.push_back("the Add takes more than 2x its floor");
  Row("second Add, the songs already in", Text("%.0f ±%.0f ms", secondF.median, secondF.Spread()), "-",
      Text("%.0f%% ±%.0f%% of the 1st", share * 100, shareSpread * 100),
      Text("<= %.0f%% %s", kShareGoal * 100, Verdict(share, shareSpread, kShareGoal)));
  if (share - shareSpread > kShareGoal) missed.push_back("the second Add takes more than 20% of the first");
  if (memory.ok) {
    const bool memoryMet = memory.peakMb < kMemoryGoalMb;
    Row("velk's peak memory (VmHWM), Add + 4 sorts", Text("%.1f MB", memory.peakMb), "-", "-",
        Text("< %.0f MB %s", kMemoryGoalMb, memoryMet ? "met" : "MISSED"));
    if (!memoryMet) missed.push_back("velk's peak memory is 12 MB or more");
  } else {
    Row("velk's peak memory (VmHWM), Add + 4 sorts", "not measured (velk did not run C:\\MEM)", "", "", "");
    missed.push_back("velk's peak memory was not measured");
  }
  if (!mpd.skipped.empty()) {
    std::printf("mpd: left out: %s\n", mpd.skipped.c_str());
  } else {
    const Figure build = FigureOf(mpd.build), again = FigureOf(mpd.again);
    const Ratio faster = RatioOf(build, addF);
    Row("mpd, building its database of the tree", Text("%.0f ±%.0f ms", build.median, build.Spread()), "-",
        Text("%.1f ±%.1fx our Add", faster.value, faster.spread), "-");
    Row("mpd, updating it with nothing changed", Text("%.1f ±%.1f ms", again.median, again.Spread()), "-", "-", "-");
    std::printf("(mpd %s)\n", OnPath("mpc").empty() ? "timed over its protocol: update, then status until done"
                                                     : "timed as mpc update --wait");
  }
  for (const std::string& m : missed) std::printf("goal missed: %s\n", m.c_str());
  return missed.empty() ? 0 : 2;
}
