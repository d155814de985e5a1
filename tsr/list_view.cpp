// Keyboard control and the list view: five keys act on the display lines
// while every key still reaches the player, and the entry highlighted in the
// player's file list is shown with its neighbours.
#include "display/lcd.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "tsr/tsr.h"

TsrText ListLastSelection;

namespace {

InterruptHandler gPreviousKeyHandler = nullptr;

// The line number a text goes on: the marked entry's place in the table of
// highlight rows (48 and 49 keep the entry near the bottom of the list).
uint8_t MarkedLine(uint8_t row) {
  const bool four = LcdLines == 4;
  if (row == 48) return four ? 3 : 1;
  if (row == 49) return four ? 4 : 2;
  return four ? 2 : 1;
}

void ChangeLayout(uint8_t line) {
  DisplayLine& l = TsrLines[line - 1];
  const uint8_t current = l.current >= 1 && l.current <= 4 ? l.current : 1;
  LineAlternative& alt = l.alternatives[current - 1];
  uint8_t code = uint8_t(alt.code + 1);
  if (code > 14) code = uint8_t(TsrTextToInt(alt.text));
  alt.code = code;
  TsrScroll[line - 1].position = 1;
}

}  // namespace

uint8_t KeyboardScanCode() { return KeyboardDataPort(); }

void TsrHookKeyboard() {
  gPreviousKeyHandler = GetIntVec(0x09);
  SetIntVec(0x09, TsrKeyHandler);
}

void TsrKeyHandler() {
  if (!KeyBusy && PlayerSeen && !LastNumLock) {
    KeyBusy = true;
    const uint8_t sc = KeyboardScanCode();
    const TsrSettingsRecord& s = TsrSettings;
    if (sc != 0) {
      if (sc == s.LineDownValue) {
        SelectedLine = uint8_t(SelectedLine - 1);
        if (SelectedLine == 0) SelectedLine = 1;
      } else if (sc == s.LineUpValue) {
        SelectedLine = uint8_t(SelectedLine + 1);
        if (SelectedLine > LcdLines) SelectedLine = LcdLines;
      } else if (sc == s.ScrollingValue) {
        if (SelectedLine >= 1 && SelectedLine <= 4) {
          ScrollState& st = TsrScroll[SelectedLine - 1];
          st.enabled = !st.enabled;
          st.position = 1;
          st.direction = 2;
          st.pause = s.ScrollPause;
          st.tick = 0;
        }
      } else if (sc == s.PlayViewToggle) {
        BrowseView = !BrowseView;
      } else if (sc == s.ChangeLineValue) {
        if (SelectedLine >= 1 && SelectedLine <= 4) ChangeLayout(SelectedLine);
      }
    }
    KeyBusy = false;
  }
  // The key is never taken away: the BIOS and the player get it too.
  if (gPreviousKeyHandler) gPreviousKeyHandler();
}

TsrText ListMark(const TsrText& text) {
  TsrText t(">");
  t.Add(text);
  if (text.len + 2 > LcdLength) {
    if (LcdLength >= 1 && LcdLength <= t.len) t.ch[LcdLength - 1] = '<';
  } else {
    t.Add('<');
  }
  return t;
}

void ListScrollMark(uint8_t line, const TsrText& text) {
  const TsrText t = ListMark(LineScroll(line, text));
  TsrWriteLine(line, LineCenter(t));
}

void BrowserView() {
  const uint8_t row = PlayerHighlightRow();
  const uint8_t col = PlayerListColumn(row);
  const TsrText sel = PlayerListRow(row, col);
  if (sel == ListLastSelection) {
    ListScrollMark(MarkedLine(row), sel);
    return;
  }
  LinesReset();
  for (uint8_t i = 1; i <= LcdLines && i <= 4; ++i) TsrScroll[i - 1].enabled = true;
  LcdClear();
  ListLastSelection = sel;
  ListLastSelection.Cut(80);
  const TsrText marked = ListMark(sel);
  auto entry = [&](int k) { return PlayerListRow(row + k, col); };
  if (LcdLines == 4) {
    if (row == 48) {
      TsrWriteLine(1, LineFit(entry(-2)));
      TsrWriteLine(2, LineFit(entry(-1)));
      TsrWriteLine(3, LineFit(marked));
      TsrWriteLine(4, LineFit(entry(1)));
    } else if (row == 49) {
      TsrWriteLine(1, LineFit(entry(-3)));
      TsrWriteLine(2, LineFit(entry(-2)));
      TsrWriteLine(3, LineFit(entry(-1)));
      TsrWriteLine(4, LineFit(marked));
    } else {
      TsrWriteLine(1, LineCenter(entry(-1)));
      TsrWriteLine(2, LineCenter(marked));
      TsrWriteLine(3, LineCenter(entry(1)));
      TsrWriteLine(4, LineCenter(entry(2)));
    }
  } else if (row == 48) {
    TsrWriteLine(1, LineFit(marked));
    TsrWriteLine(2, LineFit(entry(1)));
  } else if (row == 49) {
    TsrWriteLine(1, LineFit(entry(-1)));
    TsrWriteLine(2, LineFit(marked));
  } else {
    TsrWriteLine(1, LineCenter(marked));
    TsrWriteLine(2, LineCenter(entry(1)));
  }
}
