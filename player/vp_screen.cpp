// velkplay's screen in the colour text screen at B800h (80 columns): the
// spectrum in columns 1 to 28 of rows 1 to 16, the fields beside it, the file
// row with the full DOS path and the file list below it. The positions are
// the ones player/velktsr.cfg gives the resident display program.
#include <cstdio>

#include "platform/machine/machine.h"
#include "player/vp_output.h"
#include "player/vp_player.h"

using namespace vp;

namespace {

constexpr uint8_t kVLine = 0xB3;   // between fields and list columns
constexpr uint8_t kLit = 0xBA;     // a lit cell of the meter and the spectrum

// The 25 rows of the text screen, taken once a picture: the whole screen is
// redrawn many times a second, so cells are written straight into it.
uint8_t* gText = nullptr;

void Cell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  if (gText == nullptr || col < 1 || col > kTextCols || row < 1 || row > 25) return;
  uint8_t* p = gText + (row - 1) * 160 + (col - 1) * 2;
  p[0] = ch;
  p[1] = attr;
}

// `text` from `col`, padded with blanks to `width` cells (cut to it).
void Put(uint8_t col, uint8_t row, std::string_view text, uint8_t attr, uint8_t width = 0) {
  if (width == 0) width = uint8_t(text.size() > 80 ? 80 : text.size());
  for (uint8_t i = 0; i < width; ++i)
    Cell(uint8_t(col + i), row, i < text.size() ? uint8_t(text[i]) : ' ', attr);
}

std::string Clock(uint32_t ms, bool tenths) {
  char b[16];
  const uint32_t s = ms / 1000;
  if (tenths) std::snprintf(b, sizeof b, "%02u:%02u.%u", unsigned(s / 60 % 100), unsigned(s % 60), unsigned(ms / 100 % 10));
  else std::snprintf(b, sizeof b, "%02u:%02u", unsigned(s / 60 % 100), unsigned(s % 60));
  return b;
}

// The name part of a DOS path.
std::string_view NameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void Indicator(uint8_t col, uint8_t row, const char* two, bool on) {
  Put(col, row, two, on ? kActive : kDim);
}

void DrawSpectrum() {
  for (uint8_t c = 1; c <= 28; ++c) {
    const uint8_t h = VpState.playing && !VpState.paused ? VpState.bars[c - 1] : 0;
    for (uint8_t r = 1; r <= 16; ++r) {
      const bool lit = r > 16 - h;
      const uint8_t attr = r <= 4 ? 0x0C : r <= 8 ? 0x0E : 0x0A;
      Cell(c, r, lit ? kLit : ' ', lit ? attr : kLabel);
    }
  }
  for (uint8_t r = 1; r <= 16; ++r) Cell(29, r, kVLine, kLabel);
}

void DrawFields() {
  const bool on = VpState.playing && !VpState.codec.empty();
  char b[64];
  // Row 1: the mark the resident program looks for, and the CPU field.
  Put(kMpxCol, kMpxRow, "Mpx", kPlain);
  Put(kMpxCol + 3, kMpxRow, " velkplay", kLabel, 36);
  Cell(kCpuCol - 2, kCpuRow, kVLine, kLabel);
  std::snprintf(b, sizeof b, "CPU%4u%%", unsigned(VpState.cpuPercent));
  Put(kCpuCol, kCpuRow, b, kPlain, 8);
  // Row 2: codec, sample rate, bit rate.
  Put(kCodecCol, kCodecRow, on ? VpState.codec : "Unk", kPlain, 8);
  Cell(kCodecCol + 8, kCodecRow, kVLine, kLabel);
  if (on) std::snprintf(b, sizeof b, "%5u Hz %s", unsigned(VpState.sampleRate % 100000),
                        VpState.channels >= 2 ? "St" : "Mo");
  else b[0] = 0;
  Put(kSampCol, kSampRow, b, kPlain, 11);
  Cell(kSampCol + 11, kSampRow, kVLine, kLabel);
  if (!on) {
    b[0] = 0;
  } else if (VpState.sampleBits != 0) {
    // Lossless: the sample size and rate, from which a reader works the rate out.
    std::snprintf(b, sizeof b, "%2ubit    %05u Hz %s", unsigned(VpState.sampleBits % 100),
                  unsigned(VpState.sampleRate % 100000), VpState.channels >= 2 ? "St" : "Mo");
  } else {
    unsigned k = unsigned(VpState.bitRate / 1000);
    if (k > 999) k = 999;
    std::snprintf(b, sizeof b, "%3ukbps", k);
  }
  Put(kBrtCol, kBrtRow, b, kPlain, 20);
  Cell(kBrtCol + 21, kBrtRow, kVLine, kLabel);
  // Row 3: times, volume, list position, pause mark.
  const std::string t = " " + Clock(VpState.elapsedMs, true) + "/" + Clock(VpState.totalMs, false);
  Put(kTimeStartCol, kTimeRow, on ? t : std::string(), kPlain, uint8_t(kTimeEndCol - kTimeStartCol + 1));
  Cell(kTimeEndCol + 1, kTimeRow, kVLine, kLabel);
  Put(kVolCol - 4, kVolRow, "Vol", kLabel, 4);
  std::snprintf(b, sizeof b, "%u%%", unsigned(VpState.volume));
  Put(kVolCol, kVolRow, b, kPlain, 5);
  Cell(kVolCol + 5, kVolRow, kVLine, kLabel);
  Put(kVolCol + 6, kVolRow, " ", kLabel, 2);
  std::snprintf(b, sizeof b, "%u/%u", unsigned(VpState.current), unsigned(VpList.count));
  Put(kPlCol, kPlRow, b, kPlain, kPlLen);
  Cell(kPlCol + kPlLen, kPlRow, kVLine, kLabel);
  Put(kPauseCol - 1, kPauseRow, " ", kLabel, 1);
  Cell(kPauseCol, kPauseRow, VpState.paused ? 'P' : ' ', kActive);
  // Rows 4 and 5: the status indicators, light cyan when active.
  Put(kStat1Col - 6, kStat1Row, "Mode", kLabel, 6);
  Indicator(kStat1Col + 0, kStat1Row, "RP", VpOptions.repeatList);
  Indicator(kStat1Col + 2, kStat1Row, "R1", VpOptions.repeatOne);
  Indicator(kStat1Col + 4, kStat1Row, "SH", VpOptions.shuffle);
  Indicator(kStat1Col + 6, kStat1Row, "EX", VpOptions.exitAtEnd);
  Put(kStat2Col - 6, kStat2Row, "State", kLabel, 6);
  Indicator(kStat2Col + 0, kStat2Row, "PA", VpState.paused);
  Indicator(kStat2Col + 4, kStat2Row, "ST", VpState.stopped);
  Indicator(kStat2Col + 8, kStat2Row, "PL", on && !VpState.paused);
  Indicator(kStat2Col + 12, kStat2Row, "NS", VpOutput.silentFallback || VpOutput.kind == kVpOutNull);
  Indicator(kStat2Col + 16, kStat2Row, "PR", VpState.preloading);
  Indicator(kStat2Col + 18, kStat2Row, "MU", VpState.volume == 0);
  // Row 6: the level meter, one lit cell per step of the louder channel.
  Put(kInfoStartCol, kMeterRow, "Level", kLabel, 29);
  const uint8_t level = on && !VpState.paused ? std::max(VpState.level[0], VpState.level[1]) : 0;
  for (uint8_t i = 0; i < 21; ++i) Cell(uint8_t(59 + i), kMeterRow, i < level ? kLit : ' ', i < 15 ? 0x0A : 0x0C);
  // Rows 8 and 9: the song information; the dash between artist and title is
  // drawn in another colour than plain text, so a dash inside a name is not taken for it.
  const uint8_t width = kInfoEndCol - kInfoStartCol + 1;
  Put(kInfoStartCol, kInfoRow, "", kPlain, width);
  Put(kInfoStartCol, kInfoRow + 1, "", kPlain, width);
  if (VpState.preloading) {
    Put(kInfoStartCol + 4, kInfoRow, "Prel", kActive);
    Put(kInfoStartCol + 8, kInfoRow, "oading the next file", kLabel);
  } else if (on) {
    uint8_t col = kInfoStartCol;
    if (!VpState.artist.empty()) {
      Put(col, kInfoRow, VpState.artist, kPlain);
      col = uint8_t(col + (VpState.artist.size() > 40 ? 40 : VpState.artist.size()));
      Put(col, kInfoRow, " - ", kLabel);
      col = uint8_t(col + 3);
    }
    if (col <= kInfoEndCol) Put(col, kInfoRow, VpState.title, kPlain, uint8_t(kInfoEndCol - col + 1));
    std::string second = VpState.album;
    if (!VpState.year.empty()) second += (second.empty() ? "(" : " (") + VpState.year + ")";
    if (!VpState.genre.empty()) second += (second.empty() ? "[" : " [") + VpState.genre + "]";
    if (!VpState.comment.empty()) second += (second.empty() ? "" : " ") + VpState.comment;
    Put(kInfoStartCol, kInfoRow + 1, second, kPlain, width);
  }
  Put(kInfoStartCol, kHelpRow, "+/- next/prev  P pause  S stop  \x1B\x1A seek  * / vol", kDim, width);
}

void DrawList() {
  // The file row: the full DOS path of the song, between dashes.
  const std::string path = VpState.current >= 1 && VpState.current <= VpList.count
                               ? VpList.entries[VpState.current - 1].path
                               : std::string();
  Put(1, kFileRow, "----- ", kLabel);
  Put(7, kFileRow, path.empty() ? std::string() : path + " ", kPlain, 74);
  // The list: a window of kListRows entries that keeps the selected one in view.
  uint16_t first = 1;
  if (VpState.selected > kListRows) first = uint16_t(VpState.selected - kListRows + 1);
  for (uint8_t i = 0; i < kListRows; ++i) {
    const uint8_t row = uint8_t(kListFirstRow + i);
    const uint16_t n = uint16_t(first + i);
    if (n > VpList.count) {
      Put(1, row, "", kLabel, 80);
      continue;
    }
    const VpEntry& e = VpList.entries[n - 1];
    const bool sel = n == VpState.selected;
    const uint8_t attr = sel ? kBar : kPlain;
    char num[8];
    std::snprintf(num, sizeof num, "%4u", unsigned(n % 10000));
    Put(1, row, num, sel ? kBar : kLabel, 4);
    Cell(5, row, n == VpState.current ? 0x10 : ' ', attr);   // 10h: the song playing
    Cell(6, row, kVLine, attr);
    Put(7, row, NameOf(e.path), attr, 56);
    Cell(63, row, kVLine, attr);
    Put(64, row, e.state == kVpEntryBad ? " cannot play" : e.state == kVpEntryPlayed ? " played" : "", attr, 17);
  }
}

}  // namespace

void VpMessage(std::string_view text) { VpState.message = std::string(text.substr(0, 51)); }

void VpScreenDraw() {
  // 80-column colour text mode, 25 rows.
  PokeB(kBiosSeg, 0x49, 3);
  PokeW(kBiosSeg, kBdaVideoCols, 80);
  PokeB(kBiosSeg, kBdaVideoRows, 24);
  gText = MemAt(FarPtr{kTextSeg, 0}, 25 * 160);
  VpAnalyseUpdate();
  DrawSpectrum();
  DrawFields();
  Put(kInfoStartCol, kMessageRow - 1, VpOptions.unknown.empty() ? std::string() : "Unknown option ignored: " + VpOptions.unknown,
      0x0E, kInfoEndCol - kInfoStartCol + 1);
  Put(kInfoStartCol, kMessageRow, VpState.message, 0x0E, kInfoEndCol - kInfoStartCol + 1);
  DrawList();
  Put(1, 25, "", kLabel, 80);
}
