/*
 * Draws a player's screen into text memory and builds the settings text that names the same
 * positions. The drawing goes cell by cell through ScreenPutCell, and later writes win over
 * earlier ones, so the order of the calls in DrawPlayerScreen matters. Both halves take their rows
 * and columns from the header's constants, so changing a constant moves the drawn mark and its
 * setting together.
 */
#include "tests/support/player_screen.h"

#include <cstdio>

#include "platform/machine/machine.h"

void ScreenPutCell(int col, int row, uint8_t character, uint8_t attr) {
  // A row is 160 bytes, 80 pairs of character and attribute: column 31 of row 2 is 160 + 60 = 220.
  // Nothing checks the range here.
  const uint16_t off = uint16_t((row - 1) * 160 + (col - 1) * 2);
  PokeB(kTextSeg, off, character);
  PokeB(kTextSeg, uint16_t(off + 1), attr);
}

void ScreenPut(int col, int row, const std::string& text, uint8_t attr) {
  // Text that would pass column 80 is cut off instead of running on into the next row.
  for (size_t i = 0; i < text.size() && col + int(i) <= 80; ++i)
    ScreenPutCell(col + int(i), row, uint8_t(text[i]), attr);
}

void ScreenBlank() {
  for (int row = 1; row <= 50; ++row)
    for (int col = 1; col <= 80; ++col) ScreenPutCell(col, row, ' ', 0x07);
}

// spectrumHeight has to stay within 0 to 16: 3 lights rows 14 to 16, 0 starts the loop at row 17
// and lights none.
void DrawPlayerScreen(const PlayerScreen& s) {
  ScreenBlank();
  // The spectrum: columns 1 to 28 of rows 1 to 16, lit from the bottom up.
  for (int col = 1; col <= 28; ++col)
    for (int row = 17 - s.spectrumHeight; row <= 16; ++row) ScreenPutCell(col, row, 0xBA, 0x0A);
  for (int row = 1; row <= 16; ++row) ScreenPutCell(29, row, 0xB3, 0x07);
  if (s.shown) ScreenPut(kMpxCol, kMpxRow, "Mpx", 0x0E);
  ScreenPut(kCodecCol, kCodecRow, s.codec, 0x0F);
  if (s.paused) ScreenPut(kPauseCol, kPauseRow, "P", 0x0B);
  ScreenPut(kBrtCol, kBrtRow, s.bitrate, 0x0F);
  ScreenPut(kSampCol, kSampRow, s.sampleRate, 0x0F);
  ScreenPut(kCpuCol, kCpuRow, s.cpu, 0x0F);
  ScreenPut(kVolCol, kVolRow, s.volume, 0x0F);
  // One blank stays between the volume and its bar: "75%" fills columns 31 to 33, the bar stands
  // at 35.
  ScreenPutCell(kVolCol + int(s.volume.size()) + 1, kVolRow, 0xB3, 0x07);
  ScreenPut(kTimeStartCol + 1, kTimeRow, s.time, 0x0F);
  ScreenPut(kPosCol + 1, kPosRow, s.position, 0x0F);
  // The meter: half of columns 59 to 79 lit.
  for (int col = 59; col <= 69; ++col) ScreenPutCell(col, kMeterRow, 0xBA, 0x0A);
  // Information rows: the separator dash drawn in light grey, the rest bright white.
  int col = kInfoStartCol;
  // "Artist" puts the dash at column 9 and the title at 11; without an artist the title starts at
  // column 2.
  if (!s.infoArtist.empty()) {
    ScreenPut(col, kInfoRow, s.infoArtist + " ", 0x0F);
    col += int(s.infoArtist.size()) + 1;
    ScreenPut(col, kInfoRow, "-", 0x07);
    ScreenPut(col + 1, kInfoRow, " ", 0x0F);
    col += 2;
  }
  ScreenPut(col, kInfoRow, s.infoTitle, 0x0F);
  ScreenPut(kInfoStartCol, kInfoRow + 1, s.infoSecond, 0x0F);
  // The file row: "---- path ----" from column 1.
  ScreenPut(1, kFileRow, "---- " + s.path + " ----", 0x07);
  for (size_t i = 0; i < s.list.size(); ++i) {
    const int row = kFileRow + 1 + int(i);
    const uint8_t attr = int(i) + 1 == s.highlight ? 0x1F : 0x07;
    char number[16];
    std::snprintf(number, sizeof number, "%3d.", int(i + 1) % 1000);
    // Fills up to column 79 in the row's attribute first, so the highlight is unbroken; the bars,
    // title and time then overwrite parts of it.
    ScreenPut(1, row, std::string(number) + std::string(75, ' '), attr);
    ScreenPutCell(5, row, 0xB3, attr);
    ScreenPut(kListCol, row, s.list[i], attr);
    ScreenPutCell(70, row, 0xB3, attr);
    ScreenPut(72, row, "3:45", attr);
  }
}

std::string PlayerScreenSettings(bool pauseCheck) {
  auto kv = [](const char* k, int v) { return std::string(k) + "=" + std::to_string(v) + "\r\n"; };
  std::string s = "[MPXPlay Settings]\r\n";
  s += std::string("PauseCheck=") + (pauseCheck ? "1" : "0") + "\r\n";
  s += kv("MpxLine", kMpxRow) + kv("MpxCol", kMpxCol) + kv("CodecLine", kCodecRow) + kv("CodecCol", kCodecCol);
  s += kv("PauseLine", kPauseRow) + kv("PauseCol", kPauseCol) + kv("BrtLine", kBrtRow) + kv("BrtCol", kBrtCol);
  s += kv("SampLine", kSampRow) + kv("SampCol", kSampCol) + kv("CpuLine", kCpuRow) + kv("CpuCol", kCpuCol);
  s += kv("VolLine", kVolRow) + kv("VolCol", kVolCol) + kv("TimeLine", kTimeRow);
  s += kv("TimeStartCol", kTimeStartCol) + kv("TimeEndCol", kTimeEndCol);
  s += kv("PLLine", kPosRow) + kv("PLCol", kPosCol) + kv("PLLen", kPosLen) + kv("MeterLine", kMeterRow);
  s += kv("InfoLine", kInfoRow) + kv("InfoStartCol", kInfoStartCol) + kv("InfoEndCol", kInfoEndCol);
  s += kv("FileLine", kFileRow);
  return s;
}
