// The display widgets and the text operations that lay texts out on the
// character display.
#include "ui/widgets.h"

#include <algorithm>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "config/short_string.h"
#include "display/lcd.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "ui/keys.h"

UiHooksRecord UiHooks;

namespace {

constexpr uint8_t kEscape = 27;
constexpr uint8_t kFullBlock = 255;
constexpr size_t kShortStringMax = 255;

// The selection mark of the chooser, one character per phase 1..3.
constexpr char kLeftMarks[] = ">]-";
constexpr char kRightMarks[] = "<[-";

// "*" ends the entry, "-" deletes, then 36 characters; the blanks only fill
// the last window.
constexpr char kEntryAlphabet[] = "*-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789        ";
constexpr int kEntrySymbols = 38;
constexpr int kEntryEnd = 1;
constexpr int kEntryDelete = 2;

// Into SearchStars; kept for the whole run.
uint16_t ActivityIndex = 0;

// The key of the script's next unit, upper-cased; 0 when the script is empty.
uint8_t ScriptKey() {
  if (ScriptEmpty()) return 0;
  const uint8_t c = ScriptPeek();
  return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
}

// Waits of a configured length; a negative setting waits not at all.
uint32_t Ms(int32_t ms) { return ms > 0 ? uint32_t(ms) : 0; }

std::string YesNoLine(bool yes) {
  const SettingsRecord& s = Settings;
  return CentreText(yes ? "[" + s.ChoiceYes + "] / " + s.ChoiceNo : s.ChoiceYes + "/ [" + s.ChoiceNo + "]");
}

std::string OkLine() { return CentreText("[" + Settings.ChoiceOK + "]"); }

void TextBox(const std::string& message, uint8_t line, bool help) {
  if (ScriptKey() == '#') {
    ScriptAdvance();
    return;
  }
  LcdClear();
  Delay(50);
  if (help && !FrontEndState.HelpBoxes) return;
  // Blanks in front, so that the text scrolls in from the right edge.
  std::string text = Cut(Spaces(LcdLength) + message, kShortStringMax);
  LcdWriteLine(line, OkLine());
  uint8_t key = ' ';
  do {
    LcdWriteLine(1, text.substr(0, LcdLength));
    if (!text.empty()) std::rotate(text.begin(), text.begin() + 1, text.end());
    if (KeyWaiting()) key = KeyRead();
    KeyPause(2 * Ms(Settings.ScrollDelay));
  } while (key != Settings.EnterChar);
}

void TextEntryDraw(int position, const std::string& entered) {
  // Windows of W symbols; on displays narrower than 15 characters there are
  // simply more than three of them.
  const int w = std::max(1, int(LcdLength) - 2);
  const int start = (position - 1) / w * w + 1;
  const int column = position - start + 1;
  std::string window;
  for (int i = 0; i < w; ++i) {
    const size_t at = size_t(start - 1 + i);
    window += at < sizeof kEntryAlphabet - 1 ? kEntryAlphabet[at] : ' ';
  }
  LcdWriteLine(1, " " + window + " ");
  // The chosen symbol stands between two full blocks.
  LcdGotoXY(1, uint8_t(column));
  LcdWriteChar(kFullBlock);
  LcdGotoXY(1, uint8_t(column + 2));
  LcdWriteChar(kFullBlock);
  LcdWriteLine(2, "->" + entered + " ");
  LcdGotoXY(2, uint8_t(std::min<size_t>(entered.size() + 3, 255)));
}

}  // namespace

// ---- The list chooser ---------------------------------------------------------------

uint8_t ListDraw(const std::vector<std::string>& texts, uint16_t n, uint16_t current) {
  LcdClear();
  LcdCursorOff();
  ConGotoXY(1, 12);
  ConWriteScreen("                     Processing Menu: [" + FrontEndState.CurrentMenu + "]");

  const int lines = LcdLines;
  const int count = n;
  const int c = current;
  auto text = [&](int entry) { return texts[size_t(entry - 1)]; };
  if (count >= lines && c > count - lines + 1) {
    // Near the end the window stops at the last entries; the mark moves down.
    const int currentLine = lines - (count - c);
    for (int i = 1; i <= lines; ++i) {
      const int entry = count - lines + i;
      LcdWriteLine(uint8_t(i), CentreInLine(i == currentLine ? "[" + text(entry) + "]" : text(entry)));
    }
    return uint8_t(currentLine);
  }
  LcdWriteLine(1, CentreInLine("[" + text(c) + "]"));
  for (int i = 2; i <= lines; ++i) {
    const int entry = c + i - 1;
    LcdWriteLine(uint8_t(i), entry <= count ? CentreInLine(text(entry)) : Spaces(LcdLength));
  }
  return 1;
}

uint16_t ListChoose(const std::vector<std::string>& list, uint16_t n) {
  const uint16_t count = uint16_t(std::min<size_t>({n, list.size(), kListMaxEntries}));
  if (count == 0) return 0;

  // A script digit chooses at once. One larger than the list names no entry:
  // it does not fit here, so it stays for a later widget and the user chooses.
  const uint8_t scripted = ScriptKey();
  if (scripted >= '1' && scripted <= '9' && scripted - '0' <= count) {
    ScriptAdvance();
    return uint16_t(scripted - '0');
  }

  std::vector<std::string> texts;
  texts.reserve(count);
  for (uint16_t i = 0; i < count; ++i) texts.push_back(Cut(UiHooks.ExpandDirectives ? UiHooks.ExpandDirectives(list[i]) : list[i], kListTextMax));

  // The display is re-initialised each time a list opens.
  Delay(50);
  LcdInit();
  Delay(50);
  ScreenClearEffect();
  LcdCursorOff();

  const SettingsRecord& s = Settings;
  uint16_t current = 1;
  uint8_t currentLine = ListDraw(texts, count, current);
  int phase = 1;
  uint8_t key;
  do {
    key = ' ';
    if (KeyWaiting()) key = KeyRead();
    if (key == kEscape) key = s.ExitChar;
    if (key == s.UpChar) {
      current = current == 1 ? count : uint16_t(current - 1);
      currentLine = ListDraw(texts, count, current);
    }
    if (key == s.DownChar) {
      current = current == count ? 1 : uint16_t(current + 1);
      currentLine = ListDraw(texts, count, current);
    }
    const std::string& entry = texts[current - 1];
    LcdWriteLine(currentLine, CentreInLine(kLeftMarks[phase - 1] + entry + kRightMarks[phase - 1]));
    Delay(60);
    if (++phase > 3) {
      phase = 1;
      LcdDrawStatusPanel();  // keeps the panel's clock running
    }
  } while (key != s.EnterChar && key != s.ExitChar);
  return key == s.ExitChar ? count : current;
}

// ---- Prompts and boxes -------------------------------------------------------------

bool AskYesNo(uint8_t line) {
  bool yes = true;
  const uint8_t scripted = ScriptKey();
  if (scripted == 'Y' || scripted == 'N') {
    ScriptAdvance();
    return scripted == 'Y';
  }
  LcdWriteLine(line, YesNoLine(yes));
  for (;;) {
    if (KeyRead() == Settings.EnterChar) return yes;
    yes = !yes;
    LcdWriteLine(line, YesNoLine(yes));
  }
}

void AskOk(uint8_t line) {
  LcdWriteLine(line, OkLine());
  while (KeyRead() != Settings.EnterChar) {
  }
}

void HelpBox(const std::string& text, uint8_t line) { TextBox(text, line, true); }

void MessageBox(const std::string& text, uint8_t line) { TextBox(text, line, false); }

std::string TextEntry() {
  const SettingsRecord& s = Settings;
  LcdCursorOn();
  LcdClear();
  std::string entered;
  int position = 3;  // the letter A
  TextEntryDraw(position, entered);
  bool done = false;
  while (!done) {
    // Asleep until a key or the next timer tick, which redraws the panel's clock.
    if (KeyWaiting() || BiosWaitKey(1)) {
      const uint8_t key = KeyRead();
      if (key == s.RightChar) position = position == kEntrySymbols ? 1 : position + 1;
      if (key == s.LeftChar) position = position == 1 ? kEntrySymbols : position - 1;
      if ((key == s.EnterChar && position == kEntryDelete) || key == s.ExitChar) {
        if (!entered.empty()) entered.pop_back();
      } else if (key == s.EnterChar && position > kEntryDelete) {
        if (entered.size() < kShortStringMax) entered += kEntryAlphabet[position - 1];
      }
      TextEntryDraw(position, entered);
      done = key == s.EnterChar && position == kEntryEnd;
    }
    LcdDrawStatusPanel();
  }
  LcdCursorOff();
  Delay(10);
  return entered;
}

// ---- Effects ------------------------------------------------------------------------

void ScreenClearEffect() {
  // The Gameboy display has no custom characters to sparkle with.
  if (LcdType != kLcdGameboy) {
    static const uint8_t kCodes[] = {0, 1, 2, 2, 1, 0};
    for (uint8_t code : kCodes) {
      // Counters wider than the 8-bit sizes they are compared with.
      for (int line = 1; line <= int(LcdLines); ++line) {
        LcdGotoXY(uint8_t(line), 1);
        // The last column is left alone.
        for (int k = 1; k < int(LcdLength); ++k) {
          LcdWriteChar(code);
          BusyLoop(Settings.ScreenClearDelay);
        }
      }
    }
  }
  LcdClear();
  LcdCursorOff();
}

void ActivityStep(uint8_t line) {
  const std::string& stars = Settings.SearchStars;
  ++ActivityIndex;
  if (stars.empty()) return;
  if (ActivityIndex > stars.size()) ActivityIndex = 1;
  LcdGotoXY(line, 1);
  LcdWriteChar(uint8_t(stars[ActivityIndex - 1]));
  if (ActivityIndex == stars.size()) ActivityIndex = 0;
}

// ---- Centring on the display's line -------------------------------------------

std::string CentreText(const std::string& text) { return CentreText(text, LcdLength); }

std::string CentreInLine(const std::string& text) { return CentreInLine(text, LcdLength); }

void WidgetsReset() {
  UiHooks = UiHooksRecord();
  ActivityIndex = 0;
}
