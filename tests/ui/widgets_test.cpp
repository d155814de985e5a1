// The display widgets on the simulated PC: what the emulated display shows
// and what the widgets give back for keys and key scripts.
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "devices/displays/hd44780.h"
#include "display/lcd.h"
#include "platform/bios/keyboard.h"
#include "tests/support/display_fixture.h"
#include "ui/keys.h"

namespace {

class WidgetsTest : public ::testing::Test {
 protected:
  void Start(int lines = 4, int length = 20) {
    panel.lines = lines;
    panel.length = length;
    pc.WriteFile("velklcd.cfg", LcdConfigText(panel));
    pc.Start();
    LcdLoadConfig();
    LcdInit();
    SettingsRecord& s = Settings;
    s.EnterChar = 13;
    s.ExitChar = 'x';
    s.UpChar = 'u';
    s.DownChar = 'd';
    s.LeftChar = 'l';
    s.RightChar = 'r';
    s.ChoiceYes = "Yes";
    s.ChoiceNo = "No";
    s.ChoiceOK = "OK";
    s.ScrollDelay = 100;
  }
  void SetUp() override { Start(); }

  static void Script(const std::string& units) {
    Settings.StartupCommand = units;
    ScriptStart();
  }
  // A line as the display shows it: the text, then blanks to the line end.
  std::string Line(const std::string& text) const { return Padded(text, size_t(panel.length)); }
  // Margins of (length - size) div 2 on both sides, as the chooser centres.
  std::string Centred(const std::string& text) const {
    const std::string margin((size_t(panel.length) - text.size()) / 2, ' ');
    return Line(margin + text + margin);
  }
  void ExpectBlankDisplay() const {
    for (int i = 1; i <= panel.lines; ++i) EXPECT_EQ(pc.DisplayLine(uint8_t(i)), Line("")) << "line " << i;
  }

  LcdPanelConfig panel;
  SimPc pc;
};

std::vector<std::string> Entries(int n) {
  std::vector<std::string> list;
  for (int i = 1; i <= n; ++i) list.push_back("E" + std::to_string(i));
  return list;
}

// ---- The chooser window -------------------------------------------------------

struct WindowCase {
  int n, current;
  int shown[4];  // entry on each line, 0 for a blank line
  int currentLine;
};

TEST_F(WidgetsTest, ChooserWindowFollowsTheCurrentEntryAndStopsAtTheEnd) {
  const WindowCase cases[] = {
      {6, 2, {2, 3, 4, 5}, 1}, {6, 3, {3, 4, 5, 6}, 1}, {6, 5, {3, 4, 5, 6}, 3},
      {6, 6, {3, 4, 5, 6}, 4}, {4, 1, {1, 2, 3, 4}, 1}, {4, 2, {1, 2, 3, 4}, 2},
      {4, 4, {1, 2, 3, 4}, 4}, {3, 2, {2, 3, 0, 0}, 1}, {3, 3, {3, 0, 0, 0}, 1},
      {2, 1, {1, 2, 0, 0}, 1}, {1, 1, {1, 0, 0, 0}, 1},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " current=" + std::to_string(c.current));
    const std::vector<std::string> list = Entries(c.n);
    EXPECT_EQ(ListDraw(list, uint16_t(c.n), uint16_t(c.current)), c.currentLine);
    for (int i = 0; i < 4; ++i) {
      const int e = c.shown[i];
      std::string expected = Line("");
      if (e == c.current)
        expected = Centred("[E" + std::to_string(e) + "]");
      else if (e != 0)
        expected = Centred("E" + std::to_string(e));
      EXPECT_EQ(pc.DisplayLine(uint8_t(i + 1)), expected) << "line " << i + 1;
    }
  }
}

TEST_F(WidgetsTest, ChooserNamesTheCurrentMenuOnThePcScreen) {
  FrontEndState.CurrentMenu = "Start Menu";
  ListDraw(Entries(2), 2, 1);
  const std::string shown = "                     Processing Menu: [Start Menu]";
  EXPECT_EQ(pc.ScreenRow(12).substr(0, shown.size()), shown);
}

// ---- Choosing with keys -----------------------------------------------------------

TEST_F(WidgetsTest, ChooserKeys) {
  struct Case {
    const char* keys;
    uint16_t chosen;
  } cases[] = {
      {"\n", 1},     {"d\n", 2},    {"u\n", 5},  {"uu\n", 4}, {"ddddd\n", 1}, {"ud\n", 1},
      {"x", 5},      {"\x1b", 5},   {"dx", 5},   {"q\n", 1},
  };
  const std::vector<std::string> list = {"A", "B", "C", "D", "Cancel"};
  for (const Case& c : cases) {
    pc.Keys(c.keys);
    EXPECT_EQ(ListChoose(list, 5), c.chosen) << c.keys;
  }
}

TEST_F(WidgetsTest, SelectionMarkAnimatesThroughThreePhases) {
  struct Case {
    const char* keys;
    uint8_t line;
    const char* mark;
  } cases[] = {
      {"\n", 1, ">E1<"},
      {"d\n", 1, "]E2["},
      {"dd\n", 1, "-E3-"},
      {"ddd\n", 2, ">E4<"},  // phase 1 again; the window stops at the end
  };
  const std::vector<std::string> list = Entries(6);
  for (const Case& c : cases) {
    pc.Keys(c.keys);
    ListChoose(list, 6);
    EXPECT_EQ(pc.DisplayLine(c.line), Centred(c.mark)) << c.keys;
  }
}

TEST_F(WidgetsTest, ChooserLeavesItsListOnTheDisplay) {
  pc.Keys("ddd\n");
  EXPECT_EQ(ListChoose(Entries(6), 6), 4);
  EXPECT_EQ(pc.DisplayLine(1), Centred("E3"));
  EXPECT_EQ(pc.DisplayLine(3), Centred("E5"));
  EXPECT_EQ(pc.DisplayLine(4), Centred("E6"));
}

TEST_F(WidgetsTest, StatusPanelIsRedrawnAfterEveryThirdPhase) {
  pc.Keys("d\n");
  ListChoose(Entries(3), 3);
  EXPECT_EQ(pc.ScreenRow(9).find("4x20 LCD connected to"), std::string::npos);
  pc.Keys("dd\n");
  ListChoose(Entries(3), 3);
  EXPECT_NE(pc.ScreenRow(9).find("4x20 LCD connected to"), std::string::npos);
}

TEST_F(WidgetsTest, ChooserWithoutTheMenuEngineShowsTextsAsTheyAre) {
  UiHooks = UiHooksRecord();
  pc.Keys("\n");
  EXPECT_EQ(ListChoose({"Help $HELPBOXES", "Exit"}, 2), 1);
  EXPECT_EQ(pc.DisplayLine(1), Centred(">Help $HELPBOXES<"));
}

TEST_F(WidgetsTest, ChooserWaitsForTheUser) {
  pc.Keys("dd");
  EXPECT_EQ(ExitCodeOf([] { ListChoose(Entries(3), 3); }), kKeysExhaustedExit);
}

// ---- The key script at a list ----------------------------------------------------

TEST_F(WidgetsTest, ChooserTakesOnlyDigitsThatNameAnEntry) {
  struct Case {
    const char* script;
    const char* keys;
    uint16_t chosen;
    const char* left;
    bool drawn;
  } cases[] = {
      {"2,", "", 2, "", false},
      {"2,Y,", "", 2, "Y,", false},
      {"3", "", 3, "", false},
      {"0,2,", "\n", 1, "0,2,", true},  // 0 chooses nothing
      {"4,", "d\n", 2, "4,", true},     // no fourth entry: the user chooses
      {"Y,1,", "\n", 1, "Y,1,", true},
      {"#,", "x", 3, "#,", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    LcdClear();
    LcdWriteLine(1, "before");
    Script(c.script);
    pc.Keys(c.keys);
    EXPECT_EQ(ListChoose(Entries(3), 3), c.chosen);
    EXPECT_EQ(Settings.StartupCommand, c.left);
    EXPECT_EQ(pc.DisplayLine(1) == Line("before"), !c.drawn);
  }
}

TEST_F(WidgetsTest, DigitReachingAYesNoPromptWaitsForTheNextList) {
  Script("1,Y,");
  LcdWriteLine(2, "before");
  pc.Keys("a\n");
  EXPECT_FALSE(AskYesNo(2));  // shown and answered by the user
  EXPECT_EQ(pc.DisplayLine(2), Line("     Yes/ [No]"));
  EXPECT_EQ(Settings.StartupCommand, "1,Y,");
  EXPECT_EQ(ListChoose(Entries(2), 2), 1);
  EXPECT_EQ(Settings.StartupCommand, "Y,");
  EXPECT_TRUE(AskYesNo(2));
  EXPECT_TRUE(ScriptEmpty());
}

// ---- Yes/no and OK -----------------------------------------------------------------

TEST_F(WidgetsTest, YesNoTogglesWithEveryOtherKey) {
  struct Case {
    const char* keys;
    bool yes;
  } cases[] = {{"\n", true}, {"a\n", false}, {"ab\n", true}, {"xuu\n", false}};
  const std::string yesForm = Line("     [Yes] / No");
  const std::string noForm = Line("     Yes/ [No]");
  for (const Case& c : cases) {
    pc.Keys(c.keys);
    EXPECT_EQ(AskYesNo(3), c.yes) << c.keys;
    EXPECT_EQ(pc.DisplayLine(3), c.yes ? yesForm : noForm) << c.keys;
  }
}

TEST_F(WidgetsTest, YesNoShowsYesFirstAndWaits) {
  EXPECT_EQ(ExitCodeOf([] { AskYesNo(2); }), kKeysExhaustedExit);
  EXPECT_EQ(pc.DisplayLine(2), Line("     [Yes] / No"));
}

TEST_F(WidgetsTest, YesNoFromTheScriptInEitherCase) {
  struct Case {
    const char* script;
    bool yes;
    const char* left;
  } cases[] = {{"Y,", true, ""}, {"y", true, ""}, {"N,", false, ""}, {"n,1,", false, "1,"}};
  for (const Case& c : cases) {
    LcdWriteLine(2, "before");
    Script(c.script);
    EXPECT_EQ(AskYesNo(2), c.yes) << c.script;
    EXPECT_EQ(Settings.StartupCommand, c.left) << c.script;
    EXPECT_EQ(pc.DisplayLine(2), Line("before")) << c.script;
  }
}

TEST_F(WidgetsTest, AskOkWaitsForEnterAndIgnoresTheScript) {
  Script("#,");
  pc.Keys("ab\n");
  AskOk(4);
  EXPECT_EQ(pc.DisplayLine(4), Line("        [OK]"));
  EXPECT_EQ(Settings.StartupCommand, "#,");
  pc.Keys("ab");
  EXPECT_EQ(ExitCodeOf([] { AskOk(4); }), kKeysExhaustedExit);
}

// ---- Help and message boxes ------------------------------------------------------

TEST_F(WidgetsTest, HashInTheScriptSkipsEitherBox) {
  using Box = void (*)(const std::string&, uint8_t);
  const Box boxes[] = {HelpBox, MessageBox};
  FrontEndState.HelpBoxes = true;
  for (Box box : boxes) {
    LcdWriteLine(1, "before");
    Script("#");
    box("Hello", 4);  // no keys: it would wait forever if shown
    EXPECT_TRUE(ScriptEmpty());
    EXPECT_EQ(pc.DisplayLine(1), Line("before"));
  }
}

TEST_F(WidgetsTest, HelpBoxWithHelpBoxesOffOnlyClears) {
  FrontEndState.HelpBoxes = false;
  LcdWriteLine(1, "before");
  HelpBox("Hello", 4);
  ExpectBlankDisplay();
}

TEST_F(WidgetsTest, MessageBoxScrollsInFromTheRightUntilEnter) {
  FrontEndState.HelpBoxes = false;  // message boxes show anyway
  struct Case {
    int keysBefore;
    const char* line1;
  } cases[] = {{0, ""}, {15, "     Hello"}, {20, "Hello"}, {22, "llo"}, {25, ""}, {26, "                   H"}};
  for (const Case& c : cases) {
    pc.Keys(std::string(size_t(c.keysBefore), 'a') + "\n");
    MessageBox("Hello", 4);
    EXPECT_EQ(pc.DisplayLine(1), Line(c.line1)) << c.keysBefore;
    EXPECT_EQ(pc.DisplayLine(4), Line("        [OK]"));
  }
}

TEST_F(WidgetsTest, HelpBoxShowsWhileHelpBoxesAreOn) {
  FrontEndState.HelpBoxes = true;
  pc.Keys(std::string(20, 'a') + "\n");
  HelpBox("Hello", 2);
  EXPECT_EQ(pc.DisplayLine(1), Line("Hello"));
  EXPECT_EQ(pc.DisplayLine(2), Line("        [OK]"));
  pc.Keys("aaa");
  EXPECT_EQ(ExitCodeOf([] { HelpBox("Hello", 2); }), kKeysExhaustedExit);
}

// ---- Text entry -------------------------------------------------------------------

class TextEntryTest : public WidgetsTest {
 protected:
  void SetUp() override { Start(2, 16); }
};

TEST_F(TextEntryTest, EnteredText) {
  struct Case {
    const char* keys;
    const char* text;
  } cases[] = {
      {"\nll\n", "A"},            // enter on A appends it; twice left is "*"
      {"ll\n", ""},
      {"\nr\nll\nl\n", "A"},      // "-" deletes the last character
      {"\n\nxll\n", "A"},         // so does the exit key, anywhere
      {"xl\nl\n", ""},            // deleting from nothing does nothing
      {"lll\nr\n", "9"},          // left of "*" is "9"; right of "9" is "*"
      {"rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr\nll\n", "A"},  // 38 steps go round
  };
  for (const Case& c : cases) {
    pc.Keys(c.keys);
    EXPECT_EQ(TextEntry(), c.text) << c.keys;
  }
}

TEST_F(TextEntryTest, WindowsOfFourteenSymbolsBetweenBlocks) {
  struct Case {
    int rights;
    const char* line1;
  } cases[] = {
      {0, " *\xFF" "A\xFF" "CDEFGHIJKL "},
      {11, " *-ABCDEFGHIJ\xFF" "L\xFF"},
      {12, "\xFF" "M\xFF" "OPQRSTUVWXYZ "},
      {26, "\xFF" "0\xFF" "23456789     "},
      {35, " 01234567\xFF" "9\xFF" "    "},
      {36, "\xFF*\xFF" "ABCDEFGHIJKL "},
  };
  for (const Case& c : cases) {
    pc.Keys(std::string(size_t(c.rights), 'r'));
    EXPECT_EQ(ExitCodeOf([] { TextEntry(); }), kKeysExhaustedExit);
    EXPECT_EQ(pc.DisplayLine(1), c.line1) << c.rights;
  }
}

TEST_F(TextEntryTest, EnteredTextOnLineTwoWithTheCursorAfterIt) {
  pc.Keys("\nr\n");
  EXPECT_EQ(ExitCodeOf([] { TextEntry(); }), kKeysExhaustedExit);
  EXPECT_EQ(pc.DisplayLine(2), Line("->AB"));
  uint8_t line = 0, column = 0;
  bool blinking = false;
  ASSERT_TRUE(Hd44780Cursor(line, column, blinking));
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 5);

  pc.Keys("ll\n");
  EXPECT_EQ(TextEntry(), "");
  EXPECT_FALSE(Hd44780Cursor(line, column, blinking));
}

// ---- Effects --------------------------------------------------------------------

TEST_F(WidgetsTest, ScreenClearSparklesAllButTheLastColumnThenClears) {
  LcdWriteLine(1, "before");
  PortRecorder rec;
  rec.Attach(0x378, 3);
  ScreenClearEffect();
  std::vector<uint8_t> sparkles;
  for (const BusCycle& b : DecodeCycles(rec.writes, 0x378, panel))
    if (b.rs) sparkles.push_back(b.data);
  PortDetach(0x378, 3);
  // Codes 0, 1, 2, 2, 1, 0, each on 4 lines of 19 characters.
  ASSERT_EQ(sparkles.size(), 6u * 4 * 19);
  const uint8_t order[] = {0, 1, 2, 2, 1, 0};
  for (size_t i = 0; i < sparkles.size(); ++i) ASSERT_EQ(sparkles[i], order[i / 76]) << i;
}

TEST_F(WidgetsTest, ScreenClearLeavesAClearDisplay) {
  LcdWriteLine(1, "before");
  LcdCursorOn();
  ScreenClearEffect();
  ExpectBlankDisplay();
  uint8_t line, column;
  bool blinking;
  EXPECT_FALSE(Hd44780Cursor(line, column, blinking));
}

TEST_F(WidgetsTest, ScreenClearEndsForTheLargestSizesAnEightBitRecordHolds) {
  // An 8-bit line counter never passes 255: this effect looped for ever.
  for (uint8_t lines : {uint8_t(255), uint8_t(4)}) {
    LcdLines = lines;
    LcdLength = 255;
    ScreenClearEffect();
  }
  LcdLength = 20;
  ExpectBlankDisplay();
}

TEST_F(WidgetsTest, ActivityStepCyclesThroughSearchStars) {
  Settings.SearchStars = "ab";
  std::string seen;
  for (int i = 0; i < 5; ++i) {
    ActivityStep(2);
    seen += pc.DisplayLine(2)[0];
  }
  EXPECT_EQ(seen, "ababa");
}

TEST_F(WidgetsTest, ActivityStepWithoutSearchStarsWritesNothing) {
  Settings.SearchStars = "";
  LcdWriteLine(2, "before");
  ActivityStep(2);
  ActivityStep(2);
  EXPECT_EQ(pc.DisplayLine(2), Line("before"));
}

// ---- Centring on the display's line --------------------------------------------

// The display's line length is the width (the operations themselves are
// tested in tests/config/text_test.cpp).
TEST(TextOperations, CentreTextAndCentreInLineUseTheLineLength) {
  LcdLength = 16;
  EXPECT_EQ(CentreText("abc"), "      abc       ");
  EXPECT_EQ(CentreInLine("abc"), "      abc      ");
  LcdLength = 20;
  EXPECT_EQ(CentreText("123456789012"), "    123456789012    ");
}

}  // namespace
