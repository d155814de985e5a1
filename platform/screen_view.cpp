// The text screen on a terminal: a full redraw at start, then only the
// cells that changed, at most every 20 ms; an interrupt source of the
// machine, so that a change is drawn also while the program waits.
#include "platform/screen_view.h"

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/machine_settings.h"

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

// True between Enter and Leave, while the terminal shows the alternate screen. The refresh source
// stays registered after Leave and is silenced by this flag alone.
bool gActive = false;
bool gHooked = false;
// The character and attribute pairs last sent to the terminal, in the layout of the machine's text
// memory, so that ScreenChanged can compare the two with one memcmp.
uint8_t gShown[kTextCols * 25 * 2];
bool gShownValid = false;
uint16_t gShownCursor = 0;
uint64_t gLastDraw = 0;

// PC colours in the order of the ANSI ones.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Put(std::string& out, const char* s) { out += s; }

// Bit 7 of the attribute is masked off and has no effect here. Attribute 1Eh has foreground 14,
// which gives 90 + kAnsiOfPc[6] = 93, and background 1, which gives 40 + kAnsiOfPc[1] = 44, so
// "0;93;44" is sent. The leading 0 clears what the previous cell had set.
void AttrSgr(std::string& out, uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  out += "\x1b[0;";
  out += std::to_string(fg >= 8 ? 90 + kAnsiOfPc[fg - 8] : 30 + kAnsiOfPc[fg]);
  out += ";";
  out += std::to_string(40 + kAnsiOfPc[bg]);
  out += "m";
}

// Collects the cells to send in one string and writes it once, recording each in gShown on the
// way. With all set, or while gShownValid is false, no cell is skipped.
void Draw(bool all) {
  const uint8_t* text = Machine().text;
  std::string out;
  // No attribute byte equals -1, so the first cell sent always brings its colours along.
  int lastAttr = -1;
  int atRow = -1, atCol = -1;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < kTextCols; ++c) {
      int i = (r * kTextCols + c) * 2;
      if (!all && gShownValid && gShown[i] == text[i] && gShown[i + 1] == text[i + 1]) continue;
      // A cell right after the one just sent needs no cursor move. After the last column atCol
      // equals kTextCols, which no cell has, so a new row always gets its own move and nothing
      // depends on how the terminal wraps a line.
      if (atRow != r || atCol != c) {
        out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
      }
      if (text[i + 1] != lastAttr) {
        AttrSgr(out, text[i + 1]);
        lastAttr = text[i + 1];
      }
      Put(out, kCp437[text[i]]);
      gShown[i] = text[i];
      gShown[i + 1] = text[i + 1];
      atRow = r;
      atCol = c + 1;
    }
  }
  gShownValid = true;
  // The low byte is the column and the high byte the row, both from 0, while the terminal counts
  // from 1: a cursor word of 0A05h becomes row 11, column 6.
  uint8_t col = PeekB(kBiosSeg, kBdaCursorPos), row = PeekB(kBiosSeg, kBdaCursorPos + 1);
  gShownCursor = PeekW(kBiosSeg, kBdaCursorPos);
  out += "\x1b[0m\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  HostWrite(1, out.data(), out.size());
}

// Switches to the alternate screen and clears it, so nothing in gShown matches the terminal any
// more; it is marked invalid and every cell is sent.
void Enter() {
  HostTerminalRaw(0);
  const char* init = "\x1b[?1049h\x1b[2J";
  HostWrite(1, init, std::strlen(init));
  gActive = true;
  gShownValid = false;
  Draw(true);
}

// Runs from both ScreenViewRelease and the exit hook; the check makes the second call do nothing,
// so the terminal is not restored twice.
void Leave() {
  if (!gActive) return;
  gActive = false;
  const char* done = "\x1b[0m\x1b[?1049l";
  HostWrite(1, done, std::strlen(done));
  HostTerminalRestore();
}

void OnExit() { Leave(); }

constexpr uint64_t kDrawEveryUs = 20000;

// The cursor counts as well, so moving it without changing a cell still brings a redraw.
bool ScreenChanged() {
  return !gShownValid || std::memcmp(gShown, Machine().text, sizeof gShown) != 0 ||
         gShownCursor != PeekW(kBiosSeg, kBdaCursorPos);
}

// The tests run from cheap to dear: the screen is compared only once the view is active and the
// interval has passed.
bool RefreshPending(bool) {
  return gActive && ClockNowUs() - gLastDraw >= kDrawEveryUs && ScreenChanged();
}

void RefreshDeliver() {
  gLastDraw = ClockNowUs();
  Draw(false);
}

// An unchanged screen sets no deadline and so does not wake the wait. Otherwise the time returned
// is the first at which RefreshPending agrees: after a draw at 50000, both give 70000.
uint64_t RefreshDeadline() {
  if (!gActive || !ScreenChanged()) return kNoDeadline;
  return gLastDraw + kDrawEveryUs;
}

// The source has no host descriptor, so a waiting program comes back for it through the deadline.
constexpr InterruptSource kRefreshSource = {"screen refresh", RefreshPending, RefreshDeliver, RefreshDeadline,
                                            nullptr, false};

}  // namespace

const char* Cp437ToUtf8(unsigned char c) { return kCp437[c]; }

void ScreenViewStart() {
  if (!MachineSettings().terminalOut || gActive) return;
  // The exit hook and the source outlive a Leave, so a later start only has to enter the screen
  // again.
  if (!gHooked) {
    AtPlatformExit(OnExit);
    InterruptSourceAdd(&kRefreshSource);
    gHooked = true;
  }
  Enter();
}

// With force only the interval is passed over; cells that did not change are still left out. The
// cursor position is sent even when no cell changed.
void ScreenViewRefresh(bool force) {
  if (!gActive) return;
  uint64_t now = ClockNowUs();
  if (!force && now - gLastDraw < kDrawEveryUs) return;
  gLastDraw = now;
  Draw(false);
}

void ScreenViewRelease() { Leave(); }

// Registers nothing itself: ScreenViewStart must have run before, since it adds the hook that
// restores the terminal at exit and the source that draws changes during waits.
void ScreenViewReclaim() {
  if (MachineSettings().terminalOut && !gActive) Enter();
}

bool ScreenViewActive() { return gActive; }
