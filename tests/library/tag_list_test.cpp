// The tag list of genre groups and play options on the emulated display.
#include "library/tag_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "platform/bios/keyboard.h"
#include "tests/support/display_fixture.h"

namespace {

constexpr char kMark = 2;  // custom character 2

// Each test queues its keys before calling TagList, because the call handles them all itself, and
// then checks what is left on the display, in the tags or in the saved file.
class TagListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The panel size comes first because the configuration text is made from it, and that file has
    // to be written before LcdLoadConfig and LcdInit run.
    panel.lines = 4;
    panel.length = 20;
    pc.WriteFile("velklcd.cfg", LcdConfigText(panel));
    pc.Start();
    LcdLoadConfig();
    LcdInit();
    Settings.EnterChar = 13;
    Settings.ExitChar = 'x';
    Settings.UpChar = 'u';
    Settings.DownChar = 'd';
  }
  // Genre groups G1..Gn, the odd ones tagged.
  static void Groups(int n) {
    GenreGroupCount = uint16_t(n);
    for (int i = 0; i < n; ++i) {
      GenreGroupList[i].name = "G" + std::to_string(i + 1);
      // i counts from 0, so an even i is an odd group number: G1, G3 and G5 start tagged.
      GenreGroupList[i].tagged = i % 2 == 0;
    }
  }
  std::vector<std::string> Display() const {
    std::vector<std::string> lines;
    for (uint8_t i = 1; i <= 4; ++i) lines.push_back(pc.DisplayLine(i));
    return lines;
  }
  static std::string L(const std::string& text) { return Padded(text, 20); }
  // The mark takes the column that is blank in an untagged line, so the name begins at index 2
  // either way.
  static std::string Tagged(const std::string& prefix, const std::string& name) {
    return L(prefix + kMark + name);
  }

  LcdPanelConfig panel;
  SimPc pc;
};

TEST_F(TagListTest, ShowsCursorAndTagMarks) {
  Groups(3);
  pc.Keys("x");
  TagList(GenreGroupList, GenreGroupCount);
  const std::vector<std::string> want = {Tagged(">", "G1"), L("  G2"), Tagged(" ", "G3"), L("")};
  EXPECT_EQ(Display(), want);
}

TEST_F(TagListTest, EnterTogglesTheCursorEntry) {
  Groups(3);
  // d moves to G2, two Enters (written \n) set and clear its tag, d moves to G3, and one Enter
  // clears the tag it started with.
  pc.Keys("d\n\nd\nx");
  TagList(GenreGroupList, GenreGroupCount);
  EXPECT_TRUE(GenreGroupList[0].tagged);
  EXPECT_FALSE(GenreGroupList[1].tagged);  // toggled twice
  EXPECT_FALSE(GenreGroupList[2].tagged);
  // The window starts at the cursor even though three entries would fit, so the lines below G3 are
  // blank.
  const std::vector<std::string> want = {L("> G3"), L(""), L(""), L("")};
  EXPECT_EQ(Display(), want);
}

TEST_F(TagListTest, CursorWrapsAtBothEnds) {
  struct Case {
    const char* keys;
    const char* cursor;
  } cases[] = {{"ux", "G6"}, {"uux", "G5"}, {"dddddx", "G6"}, {"ddddddx", "G1"}, {"udx", "G1"}};
  for (const Case& c : cases) {
    Groups(6);
    pc.Keys(c.keys);
    TagList(GenreGroupList, GenreGroupCount);
    std::string atCursor;
    // The names of all cursor lines are joined, so a second cursor gives a longer text and a
    // missing one an empty text.
    for (const std::string& line : Display())
      if (line[0] == '>') atCursor += line.substr(2, 2);
    EXPECT_EQ(atCursor, c.cursor) << c.keys;
  }
}

// With six entries on four lines the cursor's entry is on top up to G3; after that G3 to G6 stay
// and only the cursor moves down.
TEST_F(TagListTest, WindowStopsAtTheEndOfALongList) {
  struct Case {
    const char* keys;
    std::vector<std::string> shown;
  } cases[] = {
      {"dx", {L("> G2"), Tagged(" ", "G3"), L("  G4"), Tagged(" ", "G5")}},
      {"ddx", {Tagged(">", "G3"), L("  G4"), Tagged(" ", "G5"), L("  G6")}},
      {"dddx", {Tagged(" ", "G3"), L("> G4"), Tagged(" ", "G5"), L("  G6")}},
      {"ux", {Tagged(" ", "G3"), L("  G4"), Tagged(" ", "G5"), L("> G6")}},
  };
  for (const Case& c : cases) {
    Groups(6);
    pc.Keys(c.keys);
    TagList(GenreGroupList, GenreGroupCount);
    EXPECT_EQ(Display(), c.shown) << c.keys;
  }
}

TEST_F(TagListTest, WaitsUntilTheExitKey) {
  Groups(2);
  // Without an exit key the script runs out inside TagList, which ends the run with the expected
  // exit code.
  pc.Keys("\n\n");
  EXPECT_EQ(ExitCodeOf([] { TagList(GenreGroupList, GenreGroupCount); }), kKeysExhaustedExit);
}

TEST_F(TagListTest, SavesTheTagsAtTheEnd) {
  // The groups are set up although the play options are edited, because their tags 1, 0, 1 are
  // saved ahead of the option's.
  Groups(3);
  PlayOptionCount = 1;
  PlayOptionList[0].name = "Loud";
  PlayOptionList[0].tagged = false;
  pc.Keys("\nx");
  TagList(PlayOptionList, PlayOptionCount);
  EXPECT_TRUE(PlayOptionList[0].tagged);
  // Version, database, help boxes, genre use, three group tags, the option.
  const std::string ini = pc.ReadFile("velk.ini");
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = ini.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(ini.substr(from, at - from));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[4], "1");
  EXPECT_EQ(lines[5], "0");
  EXPECT_EQ(lines[6], "1");
  EXPECT_EQ(lines[7], "1");
}

TEST_F(TagListTest, EmptyListCanOnlyBeLeft) {
  GenreGroupCount = 0;
  pc.Keys("\nudx");
  TagList(GenreGroupList, GenreGroupCount);
  const std::vector<std::string> want = {L(""), L(""), L(""), L("")};
  EXPECT_EQ(Display(), want);
  EXPECT_TRUE(pc.FileExists("velk.ini"));
}

}  // namespace
