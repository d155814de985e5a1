// The resident display program velktsr: its settings, run-time state, line
// records and operations. The refresh step and the keyboard handler run at
// interrupt level, so everything they touch is fixed global storage and
// fixed-size texts.
#pragma once

#include <cstdint>

#include "tsr/tsr_text.h"

// ---- Settings (velktsr.cfg) ------------------------------------------------------

struct TsrSettingsRecord {
  // [TSR Settings]
  uint8_t DelayFactor = 0;
  uint16_t RefreshDelay = 0;
  uint8_t ScrollDelay = 0;
  uint8_t ScrollPause = 0;
  bool DisplayLogo = false;
  // [MPXPlay Settings]
  bool PauseCheck = false;
  uint8_t BrtLine = 0, BrtCol = 0;
  uint8_t CodecLine = 0, CodecCol = 0;
  uint8_t CpuLine = 0, CpuCol = 0;
  uint8_t FileLine = 0;
  uint8_t InfoLine = 0, InfoStartCol = 0, InfoEndCol = 0;
  uint8_t MeterLine = 0;
  uint8_t MpxLine = 0, MpxCol = 0;
  uint8_t PauseLine = 0, PauseCol = 0;
  uint8_t PLLine = 0, PLCol = 0, PLLen = 0;
  uint8_t SampLine = 0, SampCol = 0;
  uint8_t Stat1Line = 0, Stat1Col = 0;
  uint8_t Stat2Line = 0, Stat2Col = 0;
  uint8_t TimeLine = 0, TimeStartCol = 0, TimeEndCol = 0;
  uint8_t VolLine = 0, VolCol = 0;
  // [Keyboard Settings]
  uint8_t ChangeLineValue = 0;
  uint8_t ScrollingValue = 0;
  uint8_t LineUpValue = 0;
  uint8_t LineDownValue = 0;
  uint8_t PlayViewToggle = 0;
  bool KeyboardEnabled = false;
  // [LCD Output]
  bool ShowNumLock = false;
};
extern TsrSettingsRecord TsrSettings;

// ---- Display lines ---------------------------------------------------------------

constexpr int kTemplateMax = 50;

struct LineAlternative {
  bool scroll = false;
  uint8_t code = 0;     // layout number, 0 for a template
  TsrText text;         // up to 50 characters
  uint16_t time = 0;    // refresh steps
};

struct DisplayLine {
  uint8_t count = 1;
  bool currentScroll = false;
  uint8_t current = 0;  // 0 until the first reset
  uint16_t countdown = 0;
  LineAlternative alternatives[4];
};

struct ScrollState {
  bool enabled = false;
  int16_t position = 1;
  int16_t direction = 2;
  int16_t pause = 0;
  int16_t tick = 0;
};

extern DisplayLine TsrLines[4];    // display lines 1 to 4
extern ScrollState TsrScroll[4];

// ---- Run-time state ------------------------------------------------------------

extern bool TimerBusy;
extern uint8_t TickCount;
extern bool PlayerSeen;
extern bool Paused;
extern bool BrowseView;
extern TsrText LastFileName;
extern uint16_t RefreshCountdown;
extern bool LastNumLock;
extern uint8_t SelectedLine;
extern bool KeyBusy;
extern TsrText ListLastSelection;  // up to 80 characters

// Puts the run-time state to its start values.
void TsrResetState();

// ---- Lifecycle -----------------------------------------------------------------

// Reads velktsr.cfg into TsrSettings and the line records; false when the
// file cannot be opened. Refusing a DelayFactor of 0 is the caller's part.
bool TsrLoadConfig();
// The whole start-up; ends resident (or with exit code 1) and never returns.
[[noreturn]] void TsrInstall();
void TsrTimerHandler();
void TsrRefreshStep();
void TsrDelay(uint16_t n);
void TsrStartDisplay();
void TsrLogo();
TsrText FileNameIfDue();
void NumLockIndicator();

// ---- Platform operations ---------------------------------------------------------

bool NumLockState();
// Character and attribute of the text-screen cell at column `col`, row `row`
// (1-based); a cell outside the 80x50 screen reads as a blank with attribute 0.
void ScreenCell(uint8_t col, uint8_t row, uint8_t& character, uint8_t& attribute);
uint8_t ScreenChar(uint8_t col, uint8_t row);
uint8_t KeyboardScanCode();
uint8_t RtcRead(uint8_t reg);

// ---- Player screen reader -----------------------------------------------------

extern TsrText PlayerArtist, PlayerTitle, PlayerAlbum, PlayerYear, PlayerGenre, PlayerComment;
extern TsrText PlayerInfoAll;
// Information text 1 (artist) to 6 (comment).
const TsrText& PlayerInfoText(int number);

bool PlayerDetect();
bool PlayerStillPlaying();
bool PlayerPausedMark();
bool PlayerPreloading();
TsrText PlayerFileName();
TsrText PlayerFolderName();
TsrText PlayerPosition();
TsrText PlayerSongNumber();
TsrText PlayerTime();
TsrText PlayerShortTime();
TsrText PlayerVolume();
TsrText PlayerSampleRate();
TsrText PlayerCodec();
TsrText PlayerCpu();
TsrText PlayerBitrate();
TsrText PlayerMeter();
TsrText PlayerStatus1();
TsrText PlayerStatus2();
TsrText ScreenTextToBar(uint8_t col, uint8_t row);
TsrText PlayerListEntry();
TsrText PlayerBars(uint8_t mode, uint8_t first, uint8_t last, uint8_t count);
void PlayerInfoParse();
void PlayerClearInfo();
uint8_t PlayerHighlightRow();
TsrText PlayerListRow(int row, uint8_t col);
uint8_t PlayerListColumn(uint8_t row);

// ---- Templates, tokens, scrolling ------------------------------------------------

TsrText LineExpand(uint8_t line);
TsrText TokenValue(const char token[3]);
TsrText PresetLayout(uint8_t code);
TsrText LineCenter(const TsrText& text);
TsrText LineFit(const TsrText& text);
TsrText LineScroll(uint8_t line, const TsrText& text);
void LineAdvance(uint8_t line);
void LinesReset();
// Starts one line as a reset does, without touching the display.
void LineStart(uint8_t line);
// Writes a text on a display line (cut to the line first).
void TsrWriteLine(uint8_t line, const TsrText& text);

// ---- Keyboard and list view ----------------------------------------------------

void TsrKeyHandler();
// Installs TsrKeyHandler on vector 09h, keeping the previous handler to chain to.
void TsrHookKeyboard();
// Installs TsrTimerHandler on vector 1Ch, keeping the previous handler to chain to.
void TsrHookTimer();
void BrowserView();
TsrText ListMark(const TsrText& text);
void ListScrollMark(uint8_t line, const TsrText& text);

// ---- Clock tokens ----------------------------------------------------------------

TsrText RtcTime(bool hours24);
TsrText RtcDate(bool dayFirst);
TsrText RtcDayName();
