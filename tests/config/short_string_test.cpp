// Fixed-width texts: every way a ShortString can grow cuts it to its width,
// it reads as a string, and each record field whose width is behaviour cuts
// where the programs' files and displays expect it to.
#include "config/short_string.h"

#include <gtest/gtest.h>

#include <string>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/settings.h"

namespace {

// The checks run in order on one text of width five: each step starts from what the one before
// left, so moving or dropping a statement changes the later results.
TEST(ShortString, EveryWayOfGrowingCutsToTheWidth) {
  ShortString<5> s("abcdefg");
  EXPECT_EQ(s, "abcde");
  s = std::string("0123456789");
  EXPECT_EQ(s, "01234");
  s = "xy";
  // Two characters plus four would make six. The part that fits is kept, giving "xyzuv"; the
  // append is not refused as a whole.
  s += "zuvw";
  EXPECT_EQ(s, "xyzuv");
  // The text is full already, so one more character is dropped and the last one is not
  // overwritten.
  s += 'q';
  EXPECT_EQ(s, "xyzuv");
  s = "ab";
  s.push_back('c');
  // "abc" has room for two more, so only "de" of "defg" goes in.
  s.append("defg");
  EXPECT_EQ(s, "abcde");
  // Growing past the width stops at five characters, so no fill character appears.
  s.resize(9, '.');
  EXPECT_EQ(s, "abcde");
  s.resize(2);
  EXPECT_EQ(s, "ab");
  s.assign("123456");
  EXPECT_EQ(s, "12345");
  // The source was itself cut to "12345"; copying it into a width of three cuts again, to "123".
  const ShortString<3> narrower = s;   // from a wider one
  EXPECT_EQ(narrower, "123");
  ShortString<5> t;
  EXPECT_TRUE(t.empty());
  t = s;
  EXPECT_EQ(t, s);
}

TEST(ShortString, ReadsAsAString) {
  ShortString<10> s = "Yes";
  EXPECT_EQ("[" + s + "]", "[Yes]");
  EXPECT_EQ(s + '!', "Yes!");
  EXPECT_EQ(std::string("a") + s, "aYes");   // "+" gives a plain, uncut text
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(s.find('e'), 1u);
  EXPECT_EQ(s.substr(1), "es");
  EXPECT_TRUE(s == std::string("Yes"));
  EXPECT_NE(s, "No");
  // This compiles only while a ShortString is accepted as a std::string without a cast, which code
  // taking const std::string& depends on.
  const std::string& plain = s;
  EXPECT_EQ(plain, "Yes");
  // Googletest puts quotes around a printed string, so the escaped quotes show that a ShortString
  // is printed as text in failure messages.
  EXPECT_EQ(testing::PrintToString(s), "\"Yes\"");
}

// One field of a record, filled with a text far over any width; its length
// afterwards.
struct WidthCase {
  const char* field;
  // Assigns the text to the field and returns the length kept. The lambdas in the table capture
  // nothing, so they convert to this plain function pointer.
  size_t (*fill)(const std::string& text);
  // Must lie between 5 and 299: the test needs 300 characters to be too many and "short" to fit
  // whole.
  size_t width;
};

// Googletest finds this by the argument's type, so it stays in the same namespace as WidthCase.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.field; }

// Each size is taken from the result of the assignment, so it is the field's length only because
// the assignment yields the field and not the text given. The fields are global, and the last text
// put in stays there after the test.
const WidthCase kWidths[] = {
    {"Settings.StartupCommand", [](const std::string& t) { return (Settings.StartupCommand = t).size(); }, 100},
    {"Settings.StartLine1", [](const std::string& t) { return (Settings.StartLine1 = t).size(); }, 40},
    {"Settings.StartLine2", [](const std::string& t) { return (Settings.StartLine2 = t).size(); }, 40},
    {"Settings.StartLine3", [](const std::string& t) { return (Settings.StartLine3 = t).size(); }, 40},
    {"Settings.StartLine4", [](const std::string& t) { return (Settings.StartLine4 = t).size(); }, 40},
    {"Settings.SearchStars", [](const std::string& t) { return (Settings.SearchStars = t).size(); }, 255},
    {"Settings.Player", [](const std::string& t) { return (Settings.Player = t).size(); }, 255},
    {"Settings.MPXPlaylistNormal", [](const std::string& t) { return (Settings.MPXPlaylistNormal = t).size(); }, 255},
    {"Settings.PlaylistDir", [](const std::string& t) { return (Settings.PlaylistDir = t).size(); }, 255},
    {"Settings.DatabaseDir", [](const std::string& t) { return (Settings.DatabaseDir = t).size(); }, 255},
    {"Settings.OBRI", [](const std::string& t) { return (Settings.OBRI = t).size(); }, 12},
    {"Settings.MPXPlay", [](const std::string& t) { return (Settings.MPXPlay = t).size(); }, 12},
    {"Settings.ChoiceYes", [](const std::string& t) { return (Settings.ChoiceYes = t).size(); }, 10},
    {"Settings.ChoiceNo", [](const std::string& t) { return (Settings.ChoiceNo = t).size(); }, 10},
    {"Settings.ChoiceOK", [](const std::string& t) { return (Settings.ChoiceOK = t).size(); }, 10},
    {"Settings.Artist", [](const std::string& t) { return (Settings.Artist = t).size(); }, 12},
    {"Settings.Album", [](const std::string& t) { return (Settings.Album = t).size(); }, 12},
    {"Settings.Song", [](const std::string& t) { return (Settings.Song = t).size(); }, 12},
    {"Settings.Songs", [](const std::string& t) { return (Settings.Songs = t).size(); }, 12},
    {"Settings.Loading", [](const std::string& t) { return (Settings.Loading = t).size(); }, 12},
    {"FrontEndState.DatabaseName", [](const std::string& t) { return (FrontEndState.DatabaseName = t).size(); }, 30},
    {"FrontEndState.CurrentMenu", [](const std::string& t) { return (FrontEndState.CurrentMenu = t).size(); }, 100},
    {"FrontEndState.FileInfo", [](const std::string& t) { return (FrontEndState.FileInfo = t).size(); }, 255},
    {"FrontEndState.PlayOptions", [](const std::string& t) { return (FrontEndState.PlayOptions = t).size(); }, 255},
    {"TagEntry.name", [](const std::string& t) { return (GenreGroupList[0].name = t).size(); }, 40},
    {"TagEntry.data", [](const std::string& t) { return (PlayOptionList[0].data = t).size(); }, 20},
};

class FieldWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(FieldWidthTest, CutsAtItsWidth) {
  const WidthCase& c = GetParam();
  // For a width of 12, 300 characters leave 12. The next check gives exactly 12 and must lose
  // none, which catches a cut one character early.
  EXPECT_EQ(c.fill(std::string(300, 'w')), c.width);
  EXPECT_EQ(c.fill(std::string(c.width, 'w')), c.width);
  // Follows a full field, so it also shows that a shorter text replaces the old one with no
  // remainder or padding.
  EXPECT_EQ(c.fill("short"), 5u);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldWidthTest, testing::ValuesIn(kWidths),
                         [](const testing::TestParamInfo<WidthCase>& info) {
                           // Googletest allows no dots in a test name, so "Settings.Player"
                           // becomes "Settings_Player". The field texts must differ, since the
                           // names must be unique.
                           std::string name;
                           for (const char* p = info.param.field; *p; ++p)
                             name += (*p == '.') ? '_' : *p;
                           return name;
                         });

}  // namespace
