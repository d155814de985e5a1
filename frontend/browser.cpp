// The song-list browsers.
#include "frontend/browser.h"

#include <iterator>
#include <string>

#include "config/front_end_state.h"
#include "config/ini.h"
#include "config/settings.h"
#include "config/short_string.h"
#include "display/lcd.h"
#include "library/search.h"
#include "library/song_info.h"
#include "library/song_store.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "ui/keys.h"
#include "ui/widgets.h"

// Shows songs two display lines at a time and lets keys move, scroll, tag and play them.
// SongListBrowse and DatabaseBrowse both open through OpenBrowser and then loop: Pass advances and
// writes the text windows and fetches a key, the key tests act on it, and EndPass waits. The
// shared View says which list is open and where the cursor is, and Draw turns that into the
// ScrollLines that later passes move. Entry numbers count from 1 throughout, so list accesses
// subtract 1. Tagging goes straight to the playlist, while TagBalance decides what Enter plays.
ScrollLine ScrollLines[4];
int16_t TagBalance = 0;

namespace {

// Three digits and a bar fill columns 1 to 4, so the text starts at column 5 and Window subtracts
// 4 from the display length.
constexpr uint8_t kTextColumn = 5;
constexpr uint8_t kTaggedMark = 255;
constexpr uint8_t kUntaggedMark = 219;

constexpr const char* kListHelp[] = {
    "----------------", "8 Up Song       ", "2 Down Song     ", "+ Add/Remove    ", "* De/Select All ",
    "0 Loop   ON/OFF ", "5 Scroll ON/OFF ", "<CR> Play Song  ", "- EXIT Menu     ",
};
constexpr const char* kDatabaseHelp[] = {
    "----------------", "8,4 Back Song   ", "1,9 Back 10 Sngs", "2,6 Next Song   ", "3   Fwd 10 Songs",
    "+ Jump to Song  ", "0 Loop   ON/OFF ", "* Scroll ON/OFF ", "5   Play Song   ", "-  EXIT Menu    ",
};

// The window width: columns 5 to LcdLength.
size_t Window() { return LcdLength > 4 ? size_t(LcdLength - 4) : 0; }

// ScrollLines has four elements, so a taller display still uses only its first four lines.
uint8_t DisplayLines() { return LcdLines > 4 ? 4 : LcdLines; }

// The browser being shown: the list (null in DatabaseBrowse) and its length.
struct BrowserView {
  // Null doubles as the mode flag that InDatabase tests, so code that indexes the list must first
  // know that a list is open.
  SongListEntry* list = nullptr;
  uint16_t count = 0;       // n, or TotalSongs
  uint16_t current = 1;
};

BrowserView View;

bool InDatabase() { return View.list == nullptr; }

// In the database view the entry number is itself the song number; in a list the song has to be
// looked up.
uint16_t SongAt(uint16_t entry) { return InDatabase() ? entry : View.list[entry - 1].song; }

// Pads on the left to three digits: 7 gives "  7|" and 42 gives " 42|". A number such as 1000
// pushes its bar to column 5, where the text window is written over it later.
std::string NumberField(uint16_t number) {
  std::string digits = IntToText(number);
  if (digits.size() < 3) digits = Spaces(uint8_t(3 - digits.size())) + digits;
  return digits + "|";
}

std::string LinePrefix(uint16_t entry) {
  if (InDatabase()) return "   |";
  return std::string(" ") + char(View.list[entry - 1].tagged ? kTaggedMark : kUntaggedMark) + " |";
}

// Padding to the window width makes each write cover everything the line showed before.
void SetText(ScrollLine& s, const std::string& text) {
  s.full = text;
  if (s.full.size() < Window()) s.full += std::string(Window() - s.full.size(), ' ');
  s.shown = SlashForm(s.full.substr(0, Window()));
}

// Entry `entry` on display lines `first` and `first` + 1.
void DrawEntry(uint16_t entry, uint8_t first) {
  LcdGotoXY(first, 1);
  LcdWriteText(NumberField(entry));
  LcdGotoXY(uint8_t(first + 1), 1);
  LcdWriteText(LinePrefix(entry));
  const std::string info = SongStoreGetInfo(SongAt(entry));
  const std::string album = SongInfoField(info, 3);
  std::string artistLine = SongInfoField(info, 1);
  // An album text of one or two characters is left off, so the line then holds the artist alone.
  if (album.size() > 2) artistLine += " - " + album;
  SetText(ScrollLines[first - 1], SongInfoField(info, 2));
  SetText(ScrollLines[first], artistLine);
}

void WriteWindows() {
  for (uint8_t i = 1; i <= DisplayLines(); ++i) {
    LcdGotoXY(i, kTextColumn);
    LcdWriteText(ScrollLines[i - 1].shown);
  }
}

// Position 0 is one before the first character, so the first forward scroll step lands on 1 and
// shows the start of the text. Only the number fields are written here in scroll mode; the windows
// follow in the next Pass.
void Draw() {
  LcdClear();
  for (uint8_t i = 0; i < DisplayLines(); ++i) {
    ScrollLine& s = ScrollLines[i];
    s.forward = true;
    s.position = 0;
    if (InDatabase()) {
      s.shown.clear();
    } else {
      s.shown = " ";
      s.full = " ";
    }
  }
  DrawEntry(View.current, 1);
  if (LcdLines > 2 && View.current + 1u <= View.count) DrawEntry(uint16_t(View.current + 1), 3);
  if (!FrontEndState.ScrollMode) WriteWindows();
  Delay(InDatabase() ? 20 : 5);
}

void OpenBrowser(SongListEntry* list, uint16_t count) {
  for (ScrollLine& s : ScrollLines) s = ScrollLine();
  for (ScrollLine& s : ScrollLines) s.shown.clear();
  // View has to be complete before Draw, which reads the list, the count and the current entry
  // from it.
  View.list = list;
  View.count = count;
  View.current = 1;
  TagBalance = 0;
  Draw();
}

void ToggleLoop() {
  FrontEndState.LoopPlay = !FrontEndState.LoopPlay;
  LcdClear();
  LcdWriteLine(1, std::string("Loop is ") + (FrontEndState.LoopPlay ? "ON" : "OFF"));
  Delay(1000);
  Draw();
}

// One pass of the browser loop up to the key: scroll, write, activity.
uint8_t Pass() {
  const size_t w = Window();
  for (uint8_t i = 1; i <= DisplayLines(); ++i) {
    // Text that fits the window stays still. This test also gives BrowserScrollStep a last start
    // position of at least 2.
    if (FrontEndState.ScrollMode && ScrollLines[i - 1].full.size() > w && (!InDatabase() || i <= 2))
      BrowserScrollStep(i);
  }
  WriteWindows();
  ActivityStep(2);
  // A space stands for "no key", so a pass without input still runs through the key tests of the
  // loop.
  return KeyWaiting() ? KeyRead() : uint8_t(' ');
}

void EndPass() {
  // Each pass makes one scroll step, so this pause sets the scrolling speed. A negative setting
  // counts as 0.
  KeyPause(Settings.ScrollDelay > 0 ? uint32_t(Settings.ScrollDelay) : 0);
  LcdDrawStatusPanel();
}

// The flag, the playlist and TagBalance change together; setting a flag elsewhere would leave the
// playlist out of step with the marks shown.
void Toggle(uint16_t entry) {
  SongListEntry& e = View.list[entry - 1];
  if (e.tagged) {
    e.tagged = 0;
    PlaylistRemove(e.song);
    --TagBalance;
  } else {
    e.tagged = 1;
    PlaylistAdd(e.song);
    ++TagBalance;
  }
}

}  // namespace

std::string SlashForm(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

void BrowserScrollStep(uint8_t line) {
  ScrollLine& s = ScrollLines[line - 1];
  const int32_t w = int32_t(Window());
  // With a window of 16 and a text of 20 characters the last start is 5, which shows characters 5
  // to 20.
  const int32_t last = int32_t(s.full.size()) - w + 1;   // the window's last start
  // The number of steps the window rests at an end: a ScrollPause of 40 gives 11. Adding 1 keeps
  // it above 0, which the counter uses for "not resting".
  const uint16_t rest = uint16_t(Settings.ScrollPause / 4 + 1);
  int32_t pos = int32_t(s.position) + (s.forward ? 1 : -1);
  // A step past the end is taken back while the counter runs down. With last 5 and rest 11, ten
  // steps hold position 5 and bring the counter from 11 to 1; the eleventh holds it once more and
  // turns the direction.
  if (pos > last) {
    if (s.pause == 0) s.pause = rest;
    if (s.pause == 1) {
      pos = last;
      s.forward = false;
      s.pause = 0;
    } else {
      --s.pause;
      --pos;
    }
  }
  // The same rest and turn at the start of the text, with 1 as the limit.
  if (pos < 1) {
    if (s.pause == 0) s.pause = rest;
    if (s.pause == 1) {
      pos = 1;
      s.forward = true;
      s.pause = 0;
    } else {
      --s.pause;
      ++pos;
    }
  }
  s.position = uint16_t(pos);
  s.shown = SlashForm(s.full.substr(size_t(pos - 1), size_t(w)));
}

void SongListBrowse(SongListEntry* list, uint16_t n) {
  if (list == nullptr || n == 0) return;
  if (n > kSongListMax) n = kSongListMax;
  OpenBrowser(list, n);
  const SettingsRecord& k = Settings;
  uint8_t key = 0;
  do {
    key = Pass();
    if (key == k.LoopToggleChar) ToggleLoop();
    if (key == k.TagChar) {
      Toggle(View.current);
      LcdGotoXY(2, 2);
      LcdWriteChar(View.list[View.current - 1].tagged ? kTaggedMark : kUntaggedMark);
    }
    if (key == k.ScrollToggleChar) {
      FrontEndState.ScrollMode = !FrontEndState.ScrollMode;
      Draw();
    }
    if (key == k.UpChar) {
      // Moving up from entry 1 wraps to entry n, and moving down from n wraps to 1.
      View.current = View.current == 1 ? n : uint16_t(View.current - 1);
      Draw();
    }
    if (key == k.DownChar) {
      View.current = View.current == n ? 1 : uint16_t(View.current + 1);
      Draw();
    }
    if (key == k.LCDHelpChar) {
      BrowserHelp(kListHelp, int(std::size(kListHelp)));
      Draw();
    }
    if (key == k.TagAllChar) {
      // Flips each entry by itself: with 2 of 5 entries tagged, the result is the other 3 tagged
      // and TagBalance one higher.
      for (uint16_t e = 1; e <= n; ++e) Toggle(e);
      Draw();
    }
    if (key == k.EnterChar) {
      if (TagBalance == 0) {
        PlaySingle(View.list[View.current - 1].song);
      } else {
        PlayPlaylist();
      }
      Draw();
    }
    EndPass();
  } while (key != k.ExitChar);
  ScreenEcho = true;
}

// Browses a copy in SearchResults, because untagging closes gaps in Playlist and would shift
// entries under the cursor. The results of the last search are overwritten. TagBalance starts at 0
// although every entry is tagged, so Enter first plays the single song.
void PlaylistReview() {
  const uint16_t n = PlaylistCount();
  if (n == 0) return;
  for (uint16_t i = 0; i < kSongListMax; ++i) {
    SearchResults[i].song = Playlist[i].song;
    SearchResults[i].tagged = i < n ? 1 : 0;
  }
  SongListBrowse(SearchResults, n);
}

void DatabaseBrowse() {
  if (TotalSongs == 0) {
    MessageBox("No Songs in Database!", LcdLines);
    return;
  }
  OpenBrowser(nullptr, TotalSongs);
  const SettingsRecord& k = Settings;
  uint8_t key = 0;
  do {
    key = Pass();
    const uint16_t t = TotalSongs;
    uint16_t& c = View.current;
    if (key == k.LoopToggleChar) ToggleLoop();
    if (key == k.ScrollToggleChar) {
      FrontEndState.ScrollMode = !FrontEndState.ScrollMode;
      Draw();
    }
    if (key == k.LeftChar || key == k.UpChar) {
      c = c == 1 ? t : uint16_t(c - 1);
      Draw();
    }
    if (key == k.RightChar || key == k.DownChar) {
      c = c == t ? 1 : uint16_t(c + 1);
      Draw();
    }
    if (key == k.Down10Char) {
      // From song 10 or below this goes to the last song and does not carry the remainder: song 8
      // of 200 leads to 200.
      c = c > 10 ? uint16_t(c - 10) : t;
      Draw();
    }
    if (key == k.Up10Char) {
      // With 200 songs, 189 leads to 199, while 190 starts again at song 1.
      c = uint32_t(c) + 10 < t ? uint16_t(c + 10) : 1;
      Draw();
    }
    if (key == k.LCDHelpChar) {
      BrowserHelp(kDatabaseHelp, int(std::size(kDatabaseHelp)));
      Draw();
    }
    if (key == k.JumpChar) {
      const int16_t j = JumpToSong();
      // A number outside 1 to TotalSongs leaves the current song as it was.
      if (j >= 1 && j <= t) c = uint16_t(j);
      Draw();
    }
    if (key == k.EnterChar) {
      PlaySingle(c);
      Draw();
    }
    EndPass();
  } while (key != k.ExitChar);
  ScreenEcho = true;
}

int16_t JumpToSong() {
  LcdClear();
  LcdWriteLine(1, "Jump to");
  LcdWriteLine(2, "  Song#");
  LcdCursorOn();
  std::string typed;
  for (;;) {
    const uint8_t key = KeyRead();
    if (key >= '0' && key <= '9') {
      typed += char(key);
      // The prompt "  Song#" fills seven columns, so the first digit goes to column 8 and the
      // third to column 10.
      LcdGotoXY(2, uint8_t(8 + typed.size() - 1));
      LcdWriteChar(key);
    }
    // The exit key acts as backspace here and does nothing once no digits are left; the entry ends
    // only with the Enter or the jump key.
    if (key == Settings.ExitChar && !typed.empty()) {
      const uint8_t column = uint8_t(8 + typed.size() - 1);
      typed.pop_back();
      LcdGotoXY(2, column);
      LcdWriteChar(' ');
      // Writing the blank moves the cursor on, so it is set back to where the next digit belongs.
      LcdGotoXY(2, column);
      LcdCursorOn();
    }
    if (key == Settings.EnterChar || key == Settings.JumpChar) break;
  }
  const int16_t result = IniValueToInt(typed);
  LcdClear();
  LcdCursorOff();
  return result;
}

void BrowserHelp(const char* const* lines, int count) {
  LcdClear();
  const uint8_t height = LcdLines;
  // Without this return, shown would be 0 and the title would be stored before the start of
  // buffer.
  if (height == 0) return;
  std::string buffer[4];
  const uint8_t shown = height > 4 ? 4 : height;
  for (uint8_t i = 0; i < shown; ++i) buffer[i] = " ";
  // The title waits in the bottom row until the first help line pushes it up. On a display of one
  // line it is replaced before anything is written.
  buffer[shown - 1] = "HELP Commands   ";
  auto scrollIn = [&](const std::string& text) {
    for (uint8_t i = 0; i + 1 < shown; ++i) buffer[i] = buffer[i + 1];
    buffer[shown - 1] = text;
    for (uint8_t i = 0; i < shown; ++i) LcdWriteLine(uint8_t(i + 1), buffer[i]);
    Delay(700);
  };
  for (int i = 0; i < count; ++i) scrollIn(lines[i]);
  Delay(1500);
  scrollIn("----------------");
}

void BrowserReset() {
  for (ScrollLine& l : ScrollLines) l = ScrollLine();
  TagBalance = 0;
  View = BrowserView();
}
