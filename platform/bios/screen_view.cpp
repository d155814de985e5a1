// The text screen on a terminal: a full redraw at start, then only the
// cells that changed, at most every 20 ms; an interrupt source of the
// machine, so that a change is drawn also while the program waits. Beside
// (or below) the screen goes the panel the machine set-up hands in (the
// character display); a terminal too small for the whole screen gets a
// notice in its first row, and the rows that fit follow the cursor. After a
// stop (Ctrl-Z, then fg) the terminal is taken again and drawn whole; a
// change of the window's size draws it whole in the new layout.
#include "platform/bios/screen_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/bios/console.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"

namespace {

// Code page 437 by code; the control codes show as their screen glyphs,
// since the text screen stores glyphs, not controls.
const char* const kCp437[256] = {
    " ", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};

bool gActive = false;
bool gHooked = false;
uint8_t gShown[kTextCols * 25 * 2];
bool gShownValid = false;
uint16_t gShownCursor = 0;
uint64_t gLastDraw = 0;

ScreenPanelHook gPanelHook = nullptr;
ScreenPanelMarkHook gPanelMark = nullptr;
// The terminal's size, the layout drawn last and the panel rows on it.
uint16_t gTermColumns = 80, gTermRows = 25;
bool gSizeKnown = false;
ScreenPanel gLayout;
bool gLayoutValid = false;
uint8_t gFirstRow = 1;
// The panel as last asked for, and when (asked at most every draw period
// between draws, since a panel is rendered text).
ScreenPanel gPanel;
uint64_t gPanelAskedAt = 0;
bool gPanelAsked = false;
uint64_t gPanelMarkAsked = 0;

// At most 25 redraws a second: smooth enough on a terminal, and a text that
// scrolls on the display costs the program half of what 50 would.
constexpr uint64_t kDrawEveryUs = 40000;
constexpr uint64_t kPanelEveryUs = 100000;
const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// PC colours in the order of the ANSI ones.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Put(std::string& out, const char* s) { out += s; }

void AttrSgr(std::string& out, uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  out += "\x1b[0;";
  out += std::to_string(fg >= 8 ? 90 + kAnsiOfPc[fg - 8] : 30 + kAnsiOfPc[fg]);
  out += ";";
  out += std::to_string(40 + kAnsiOfPc[bg]);
  out += "m";
}

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The front of a UTF-8 row that fits `columns` terminal columns (combining
// marks take none).
std::string FitRow(const std::string& row, int columns) {
  int used = 0;
  size_t i = 0;
  while (i < row.size()) {
    const uint8_t b = uint8_t(row[i]);
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = b < 0x80 ? b : b < 0xE0 ? b & 0x1F : b < 0xF0 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < len && i + k < row.size(); ++k) c = (c << 6) | (uint8_t(row[i + k]) & 0x3F);
    const bool combining = c >= 0x300 && c <= 0x36F;
    if (!combining && used == columns) break;
    if (!combining) ++used;
    i += len;
  }
  return row.substr(0, std::min(i, row.size()));
}

// The layout for the terminal now: the panel's, or the screen alone.
ScreenPanel LayoutNow(uint64_t now) {
  ScreenPanel panel;
  if (gSizeKnown && gPanelHook && gPanelHook(gTermColumns, gTermRows, now, panel)) return panel;
  panel = ScreenPanel();
  if (gTermColumns >= kTextCols && gTermRows >= 25) return panel;
  panel.notice = "Terminal " + std::to_string(gTermColumns) + "x" + std::to_string(gTermRows) +
                 " is too small for the PC screen (80x25)";
  panel.notice = FitRow(panel.notice, gTermColumns);
  panel.screenRow = 2;
  panel.screenRows = uint16_t(gTermRows > 1 ? gTermRows - 1 : 0);
  panel.screenColumns = std::min<uint16_t>(gTermColumns, kTextCols);
  return panel;
}

bool SameLayout(const ScreenPanel& a, const ScreenPanel& b) {
  return a.panelRow == b.panelRow && a.panelColumn == b.panelColumn && a.screenRow == b.screenRow &&
         a.screenColumn == b.screenColumn && a.screenRows == b.screenRows && a.screenColumns == b.screenColumns &&
         a.notice == b.notice && a.rows.size() == b.rows.size();
}

void AskPanel(uint64_t now) {
  gPanelMarkAsked = gPanelMark ? gPanelMark(now) : 0;
  gPanel = LayoutNow(now);
  gPanelAskedAt = now;
  gPanelAsked = true;
}

// Whether the panel may show something else than when it was asked last:
// its mark moved, or its own next change (a blink) has come.
bool PanelMayHaveChanged(uint64_t now) {
  if (!gPanelAsked) return true;
  if (!gPanelHook || !gSizeKnown) return false;
  if (now >= gPanel.nextChangeUs) return true;
  return !gPanelMark || gPanelMark(now) != gPanelMarkAsked;
}

// The panel is rendered text: asked again at most every kPanelEveryUs.
bool PanelDue(uint64_t now) { return !gPanelAsked || now < gPanelAskedAt || now - gPanelAskedAt >= kPanelEveryUs; }

bool PanelDiffers() {
  return !gLayoutValid || !SameLayout(gPanel, gLayout) || gPanel.rows != gLayout.rows;
}

void Draw(bool all) {
  const uint64_t now = ClockNowUs();
  if (all || (PanelDue(now) && PanelMayHaveChanged(now))) AskPanel(now);
  std::string out;
  if (!gLayoutValid || !SameLayout(gPanel, gLayout)) all = true;
  const uint8_t col = PeekB(kBiosSeg, kBdaCursorPos), row = PeekB(kBiosSeg, kBdaCursorPos + 1);
  const uint8_t first = ScreenViewFirstRow(uint8_t(row + 1), gPanel.screenRows);
  if (first != gFirstRow) all = true;
  if (all) {
    out += "\x1b[0m\x1b[2J";
    gShownValid = false;
    gLayout = ScreenPanel();
  }
  gFirstRow = first;
  if (all && !gPanel.notice.empty()) {
    MoveTo(out, 1, 1);
    out += "\x1b[7m" + gPanel.notice + "\x1b[0m";
  }

  const uint8_t* text = Machine().text;
  int lastAttr = -1;
  int atRow = -1, atCol = -1;
  const int rows = std::min<int>(gPanel.screenRows, 25 - (first - 1));
  const int cols = std::min<int>(gPanel.screenColumns, kTextCols);
  // Only the panel changed (the display's glass): no cell to look at.
  const bool cells = !gShownValid || std::memcmp(gShown, text, sizeof gShown) != 0;
  for (int r = first - 1; cells && r < first - 1 + rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      int i = (r * kTextCols + c) * 2;
      if (gShownValid && gShown[i] == text[i] && gShown[i + 1] == text[i + 1]) continue;
      const int termRow = gPanel.screenRow + (r - (first - 1)), termCol = gPanel.screenColumn + c;
      if (atRow != termRow || atCol != termCol) MoveTo(out, termRow, termCol);
      if (text[i + 1] != lastAttr) {
        AttrSgr(out, text[i + 1]);
        lastAttr = text[i + 1];
      }
      Put(out, kCp437[text[i]]);
      gShown[i] = text[i];
      gShown[i + 1] = text[i + 1];
      atRow = termRow;
      atCol = termCol + 1;
    }
  }
  if (!gShownValid) {
    // Cells outside the window count as shown: they are drawn once they
    // scroll into it (a new window draws whole).
    std::memcpy(gShown, text, sizeof gShown);
  }
  gShownValid = true;

  out += "\x1b[0m";
  const int panelColumns = std::max<int>(0, gTermColumns - gPanel.panelColumn + 1);
  for (size_t k = 0; k < gPanel.rows.size(); ++k) {
    const int termRow = gPanel.panelRow + int(k);
    if (termRow > gTermRows) break;
    if (k < gLayout.rows.size() && gLayout.rows[k] == gPanel.rows[k]) continue;
    MoveTo(out, termRow, gPanel.panelColumn);
    // A panel in a fitting layout is whole; only a terminal too small for it
    // cuts its rows.
    out += gPanel.notice.empty() ? gPanel.rows[k] : FitRow(gPanel.rows[k], panelColumns);
  }
  gLayout = gPanel;
  gLayoutValid = true;

  gShownCursor = PeekW(kBiosSeg, kBdaCursorPos);
  const int cursorRow = gPanel.screenRow + (row + 1 - first);
  if (row + 1 >= first && row + 1 < first + rows && col < cols) {
    MoveTo(out, cursorRow, gPanel.screenColumn + col);
    out += "\x1b[?25h";
  } else {
    out += "\x1b[?25l";
  }
  HostWrite(1, out.data(), out.size());
}

// A terminal that does not tell its size gets the PC screen alone, as an
// 80x25 one: where a panel would go is not known.
void TakeSize() {
  int columns = 0, rows = 0;
  gSizeKnown = HostTerminalSize(1, columns, rows) && rows > 0;
  if (!gSizeKnown) columns = kTextCols, rows = 25;
  gTermColumns = uint16_t(std::clamp(columns, 1, 1000));
  gTermRows = uint16_t(std::clamp(rows, 1, 1000));
}

void Enter() {
  HostTerminalEventsTake();
  HostTerminalRaw(0);
  const char* init = "\x1b[?1049h\x1b[2J";
  HostWrite(1, init, std::strlen(init));
  HostTerminalStopLeave(kLeave);
  gActive = true;
  gShownValid = false;
  gLayoutValid = false;
  gPanelAsked = false;
  TakeSize();
  Draw(true);
}

void Leave() {
  if (!gActive) return;
  gActive = false;
  HostTerminalStopLeave(nullptr);
  HostWrite(1, kLeave, std::strlen(kLeave));
  HostTerminalRestore();
}

// A program that fails wrote why on the PC screen, which goes with the
// view: its console lines go on the terminal given back, where they stay
// readable (on stderr, so that a log the user sends errors to has them too).
void PrintLinesOfFailure() {
  std::vector<std::string> lines = ConUnechoedLines();
  for (std::string& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  size_t first = 0, end = lines.size();
  while (first < end && lines[first].empty()) ++first;
  while (end > first && lines[end - 1].empty()) --end;
  std::string out;
  for (size_t i = first; i < end; ++i) {
    for (char ch : lines[i]) out += kCp437[static_cast<unsigned char>(ch)];
    out += "\n";
  }
  if (!out.empty()) HostWrite(2, out.data(), out.size());
}

void OnExit() {
  Leave();
  if (PlatformEndIsFailure()) PrintLinesOfFailure();
}

bool ScreenChanged() {
  return !gShownValid || std::memcmp(gShown, Machine().text, sizeof gShown) != 0 ||
         gShownCursor != PeekW(kBiosSeg, kBdaCursorPos);
}

bool RefreshPending(bool hostReady) {
  if (!gActive) return false;
  if (hostReady || HostTerminalEventsRecorded() != 0) return true;
  const uint64_t now = ClockNowUs();
  if (now - gLastDraw < kDrawEveryUs) return false;
  if (ScreenChanged()) return true;
  if (!PanelDue(now) || !PanelMayHaveChanged(now)) return false;
  AskPanel(now);
  return PanelDiffers();
}

void RefreshDeliver() {
  const int events = HostTerminalEventsTake();
  if (events & kHostTermContinued) {
    // Back from a stop: the shell had the terminal in its own mode.
    Leave();
    Enter();
  } else if (events & kHostTermResized) {
    TakeSize();
    gPanelAsked = false;
    Draw(true);
  } else {
    Draw(false);
  }
  gLastDraw = ClockNowUs();
}

uint64_t RefreshDeadline() {
  if (!gActive) return kNoDeadline;
  const uint64_t now = ClockNowUs();
  if (ScreenChanged() || PanelDiffers()) return gLastDraw + kDrawEveryUs;
  if (PanelMayHaveChanged(now)) return std::max(gLastDraw + kDrawEveryUs, gPanelAskedAt + kPanelEveryUs);
  return gPanel.nextChangeUs;
}

int RefreshFd() { return gActive ? HostTerminalEventsFd() : -1; }

constexpr InterruptSource kRefreshSource = {"screen refresh", RefreshPending, RefreshDeliver, RefreshDeadline,
                                            RefreshFd, false};

}  // namespace

const char* Cp437ToUtf8(unsigned char c) { return kCp437[c]; }

void ScreenViewSetPanel(ScreenPanelHook hook, ScreenPanelMarkHook mark) {
  gPanelHook = hook;
  gPanelMark = mark;
  gPanelAsked = false;
}

uint8_t ScreenViewFirstRow(uint8_t cursorRow, uint16_t shown) {
  if (shown >= 25 || shown == 0) return 1;
  if (cursorRow <= shown || cursorRow > 25) return 1;
  return uint8_t(cursorRow - shown + 1);
}

void ScreenViewStart() {
  if (!MachineSettings().terminalOut || gActive) return;
  if (!gHooked) {
    AtPlatformExit(OnExit);
    HostTerminalEventsInstall();
    InterruptSourceAdd(&kRefreshSource);
    gHooked = true;
  }
  Enter();
}

void ScreenViewRefresh(bool force) {
  if (!gActive) return;
  uint64_t now = ClockNowUs();
  if (!force && now - gLastDraw < kDrawEveryUs) return;
  gLastDraw = now;
  Draw(false);
}

void ScreenViewRelease() { Leave(); }

void ScreenViewReclaim() {
  if (MachineSettings().terminalOut && !gActive) Enter();
}

bool ScreenViewActive() { return gActive; }
