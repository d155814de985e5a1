// velkplay, our own player: the options, the play list, the playing state
// and the screen. The logic here makes no host call: audio comes from the
// decoder (vp_decode.h), goes to the output (vp_output.h), keys come from the
// BIOS keyboard buffer and the screen is the text screen at B800h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t kVpMaxEntries = 2000;     // songs in one list
constexpr uint8_t kVpMaxVolume = 100;

struct VpOptionsRecord {
  bool exitAtEnd = false;    // /X
  bool repeatList = false;   // /R
  bool repeatOne = false;    // /1
  bool shuffle = false;      // /Z
  bool startPaused = false;  // /P
  uint8_t volume = 100;      // /V:n, 0 to 100 percent
  std::string unknown;       // the options not understood, as given
  std::string item;          // the playlist, song or drive pattern
};

enum VpEntryState : uint8_t { kVpEntryNew, kVpEntryPlayed, kVpEntryBad };

struct VpEntry {
  std::string path;          // full DOS path, up to 255 characters
  uint8_t state = kVpEntryNew;
};

struct VpListRecord {
  VpEntry entries[kVpMaxEntries];
  uint16_t count = 0;
  bool cut = false;          // more songs than the list holds
};

struct VpStateRecord {
  uint16_t current = 0;      // 1-based entry playing (or to play); 0 = none
  uint16_t selected = 1;     // highlighted entry of the file list
  bool playing = false;      // a song is open
  bool paused = false;
  bool stopped = false;      // stopped by the user or at the end of the list
  bool preloading = false;   // opening the next file
  bool leave = false;
  uint8_t volume = 100;
  uint32_t elapsedMs = 0;
  uint32_t totalMs = 0;
  uint64_t framesDone = 0;   // frames decoded of the current song
  std::string codec;         // "" = nothing plays
  uint32_t sampleRate = 0;
  uint8_t channels = 0;
  uint8_t sampleBits = 0;
  uint32_t bitRate = 0;
  std::string artist, title, album, year, genre, comment;
  std::string message;       // shown on the message row until replaced
  uint8_t cpuPercent = 0;
  uint8_t level[2] = {0, 0};     // meter, 0 to 21 cells
  uint8_t bars[28] = {};         // spectrum, 0 to 16 cells
};

extern VpOptionsRecord VpOptions;
extern VpListRecord VpList;
extern VpStateRecord VpState;

// ---- Command line (vp_args.cpp) ----
// Reads DOS-form options (/X /R /1 /Z /P /V:n, any case) and the item.
void VpParseArgs(int argc, const char* const* argv);

// ---- The list (vp_list.cpp) ----
// Fills VpList from the item: an .m3u file, a drive pattern "D:\*.*\*.*", or
// one song. False with a message in `why` when no list could be made.
bool VpListBuild(std::string_view item, std::string& why);
// Whether a DOS file name has the extension of a song the player plays.
bool VpIsSongName(std::string_view name);
// Puts the list in a random order (seeded from the clock).
void VpListShuffle(uint32_t seed);

// ---- Analysis (vp_analysis.cpp) ----
// Takes the newest stereo frames in for the meter and the spectrum.
void VpAnalyse(const int16_t* samples, uint32_t frames);
// Works the meter and spectrum of VpState out from them (once a picture).
void VpAnalyseUpdate();
void VpAnalyseClear();

// ---- Screen (vp_screen.cpp) ----
// Screen positions (1-based), as the velktsr.cfg shipped with the player names them.
namespace vp {
constexpr uint8_t kMpxRow = 1, kMpxCol = 30;
constexpr uint8_t kCpuRow = 1, kCpuCol = 71;
constexpr uint8_t kCodecRow = 2, kCodecCol = 30;
constexpr uint8_t kSampRow = 2, kSampCol = 40;
constexpr uint8_t kBrtRow = 2, kBrtCol = 53;
constexpr uint8_t kTimeRow = 3, kTimeStartCol = 30, kTimeEndCol = 45;
constexpr uint8_t kVolRow = 3, kVolCol = 51;
constexpr uint8_t kPlRow = 3, kPlCol = 59, kPlLen = 11;
constexpr uint8_t kPauseRow = 3, kPauseCol = 72;
constexpr uint8_t kStat1Row = 4, kStat1Col = 36;
constexpr uint8_t kStat2Row = 5, kStat2Col = 36;
constexpr uint8_t kMeterRow = 6;          // cells 59 to 79
constexpr uint8_t kInfoRow = 8, kInfoStartCol = 30, kInfoEndCol = 80;
constexpr uint8_t kMessageRow = 15;
constexpr uint8_t kHelpRow = 16;
constexpr uint8_t kFileRow = 17;
constexpr uint8_t kListFirstRow = 18, kListRows = 7;
constexpr uint8_t kPlain = 0x0F, kLabel = 0x07, kDim = 0x08, kActive = 0x0B, kBar = 0x1F;
}  // namespace vp

void VpScreenDraw();
// A message on the message row (cut to the row).
void VpMessage(std::string_view text);

// ---- The run (vp_run.cpp) ----
// The whole player: list, output, keys, screen; returns the exit code
// (0 after Esc or the end of the list, 1 when nothing could be played).
int VpRun();
// Back to the state before a run (closes the song and the output).
void VpReset();
// One key as the player acts on it (scan code high, character low).
void VpHandleKey(uint16_t key);
// One step of the playing loop: decode what the output needs, draw. Waits
// at most `waitMs` through the platform clock.
void VpStep(uint32_t waitMs);
// Opens entry n (1-based) and starts playing it; false when it is bad.
bool VpPlayEntry(uint16_t n);
