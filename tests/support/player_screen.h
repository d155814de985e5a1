// A drawn player screen for tests of the resident display program: cells
// written at B800h as an MPXPlay-like player shows them (its "Mpx" mark,
// codec, pause mark, times, volume, information rows, file row and a file
// list with a highlight bar), and the [MPXPlay Settings] of velktsr.cfg whose
// positions hit those marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `text` from column `col` of `row` (1-based) with `attr`.
void ScreenPut(int col, int row, const std::string& text, uint8_t attr = 0x07);
// One cell.
void ScreenPutCell(int col, int row, uint8_t character, uint8_t attr);
// Blanks on black, all 50 rows.
void ScreenBlank();

// What the player shows. Rows and columns are those of PlayerScreenSettings.
struct PlayerScreen {
  bool shown = true;              // "Mpx" at its cell
  std::string codec = "MP3";      // "Unk" when nothing plays
  bool paused = false;            // "P" at the pause cell
  std::string bitrate = "128kbps";
  std::string sampleRate = "44100Hz";
  std::string cpu = "CPU: 3%";
  std::string volume = "75%";      // followed by a B3h
  std::string time = "01:23.4/03:45";
  std::string position = "7/12";
  std::string infoArtist = "Artist";      // first information row "artist - title"
  std::string infoTitle = "Title";
  std::string infoSecond = "Album (1999) [Rock] Comment";
  std::string path = "C:\\MP3\\ROCK\\SONG.MP3";  // on the file row, framed by dashes
  std::vector<std::string> list = {"First song", "Second song", "Third song"};
  int highlight = 2;              // 1-based entry with the highlight bar; 0 for none
  int spectrumHeight = 0;         // lit rows at the bottom of the bars (0: none)
};

// Rows and columns of the drawn screen.
constexpr int kMpxRow = 1, kMpxCol = 31;
constexpr int kCodecRow = 2, kCodecCol = 31;
constexpr int kPauseRow = 2, kPauseCol = 45;
constexpr int kBrtRow = 3, kBrtCol = 31;
constexpr int kSampRow = 4, kSampCol = 31;
constexpr int kCpuRow = 5, kCpuCol = 31;
constexpr int kVolRow = 6, kVolCol = 31;
constexpr int kTimeRow = 7, kTimeStartCol = 30, kTimeEndCol = 45;
constexpr int kPosRow = 8, kPosCol = 31, kPosLen = 9;
constexpr int kMeterRow = 17;
constexpr int kInfoRow = 18, kInfoStartCol = 2, kInfoEndCol = 79;
constexpr int kFileRow = 20;
constexpr int kListCol = 6;  // after the B3h at column 5

// Draws the whole screen (after blanking it). The list starts on the row
// below the file row.
void DrawPlayerScreen(const PlayerScreen& s);

// The [MPXPlay Settings] section matching the drawn screen.
std::string PlayerScreenSettings(bool pauseCheck = true);
