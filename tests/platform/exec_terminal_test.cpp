// What an outside program writes to its terminal, as the text that goes into
// the PC screen; and which PC screen rows a short terminal shows.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios/screen_view.h"
#include "platform/dos/exec_terminal.h"

namespace {

std::string TextOf(const std::string& bytes) {
  TerminalTextState state;
  return ExecTerminalText(state, bytes.data(), bytes.size());
}

TEST(ExecTerminalText, SequencesAreLeftOutAndTextKept) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"plain line\r\n", "plain line\r\n"},
      {"\x1b[1;31mred\x1b[0m\r\n", "red\r\n"},               // colours
      {"\x1b[2J\x1b[H\x1b[?25lhome", "home"},                // clear, home, cursor off
      {"\x1b]0;title\a after", " after"},                    // a window title
      {"\x1b]0;title\x1b\\ after", " after"},
      {"\x1b" "7saved\x1b" "8", "saved"},                    // two-byte sequences
      {"a\tb", "a       b"},                                 // tabs to the next multiple of 8
      {"abc\b\bX", "abc\b\bX"},                              // backspace as DOS does it
      {"bell\a", "bell\a"},
      {"\x01\x02" "ctl\x7f", "ctl\x7f"},                      // other controls are dropped
      {"Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e", "Cr\x8ame br\x96l\x82" "e"},   // UTF-8 to CP437
      {"\xe2\x94\x80\xe2\x82\xac", "\xc4?"},                 // a box line; no euro sign in CP437
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.bytes), c.text) << c.bytes;
}

TEST(ExecTerminalText, ASequenceOrCharacterSplitBetweenReadsIsWhole) {
  const std::string bytes = "x\x1b[1;3" "1my\xc3\xa9z";
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    TerminalTextState state;
    std::string text = ExecTerminalText(state, bytes.data(), cut);
    text += ExecTerminalText(state, bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(text, "xy\x82z") << cut;
  }
}

TEST(ScreenViewFirstRow, TheRowsShownFollowTheCursor) {
  struct Case {
    uint8_t cursorRow;
    uint16_t shown;
    uint8_t first;
  } cases[] = {
      {25, 25, 1},   // the whole screen fits
      {1, 24, 1},    // 80x24: from the top while the cursor is in it
      {24, 24, 1},
      {25, 24, 2},   // the cursor on row 25: the window ends there
      {25, 17, 9},
      {10, 17, 1},
      {5, 0, 1},     // nothing of the screen fits
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenViewFirstRow(c.cursorRow, c.shown), c.first) << int(c.cursorRow) << " " << c.shown;
}

}  // namespace
