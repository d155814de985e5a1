// 8.3 names and DOS path parsing as pure functions: no host folder, no drives.
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(DosNamesTest, ValidNamesAsAProgramMayWriteThem) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"A", true},         {"song.mp3", true},  {"ABCDEFGH.ABC", true}, {"{}~!#$%&.'()", true},
      {"VK00ABCD.$$$", true}, {"", false},     {".MP3", false},         {"ABCDEFGHI", false},
      {"A.ABCD", false},   {"A.", false},       {"A B", false},          {"A.B.C", false},
      {"A+B", false},      {"A\\B", false},     {"\xe9T\xe9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DosValidName(c.name), c.valid) << c.name;
}

TEST(DosNamesTest, ShortNamesOfAFolderAreValidUniqueAndDependOnTheHostNamesAlone) {
  Names hosts = {"01 Song.flac", "README", "Readme", "a.mp3", "A.MP3", ".hidden", "x.tar.gz",
                 "\xc3\xa9t\xc3\xa9.mp3", "ABC~0000.MP3", "very long name.mp3"};
  std::sort(hosts.begin(), hosts.end());
  const Names shorts = DosShortNames(hosts);
  ASSERT_EQ(shorts.size(), hosts.size());
  std::set<std::string> seen;
  for (size_t i = 0; i < shorts.size(); ++i) {
    EXPECT_TRUE(DosValidName(shorts[i])) << hosts[i] << " -> " << shorts[i];
    EXPECT_EQ(shorts[i], DosUpperText(shorts[i]));
    EXPECT_TRUE(seen.insert(shorts[i]).second) << shorts[i];
  }
  // Case twins: the first in byte order keeps the name.
  auto shortOf = [&](const std::string& h) {
    return shorts[size_t(std::find(hosts.begin(), hosts.end(), h) - hosts.begin())];
  };
  EXPECT_EQ(shortOf("A.MP3"), "A.MP3");
  EXPECT_NE(shortOf("a.mp3"), "A.MP3");
  EXPECT_EQ(shortOf("README"), "README");
  // The same names listed in another set keep their short names.
  Names fewer = {"01 Song.flac", "very long name.mp3"};
  const Names again = DosShortNames(fewer);
  EXPECT_EQ(again[0], shortOf("01 Song.flac"));
  EXPECT_EQ(again[1], shortOf("very long name.mp3"));
}

TEST(DosNamesTest, PatternsMatchBaseAndExtensionSeparately) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},     {"*.*", "A.MP3", true},     {"*.MP3", "A.MP3", true},
      {"*.MP3", "A.MP", false},    {"A?.*", "A.X", true},      {"A?.*", "AB.X", true},
      {"A?.*", "ABC.X", false},    {"*", "A.MP3", false},      {"S*.M*", "SONG.MP3", true},
      {"so*.mp3", "SONG.MP3", true}, {"..", "..", true},       {"*.*", "..", true},
  };
  for (const Case& c : cases) {
    char fcb[11];
    DosPatternToFcb(c.pattern, fcb);
    EXPECT_EQ(DosFcbMatch(fcb, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(DosNamesTest, PathsSplitIntoDriveAndPartsThatNeverClimbAboveTheRoot) {
  struct Case {
    const char* path;
    Names cwd;
    bool ok;
    uint8_t drive;
    Names parts;
  } cases[] = {
      {"C:\\MUSIC\\A.MP3", {"X"}, true, 2, {"MUSIC", "A.MP3"}},
      {"A.MP3", {"X", "Y"}, true, 3, {"X", "Y", "A.MP3"}},
      {"d:a.mp3", {"X"}, true, 3, {"X", "a.mp3"}},
      {"\\..\\..\\ETC\\PASSWD", {"X"}, true, 3, {"ETC", "PASSWD"}},
      {"..\\..\\..\\B", {"X"}, true, 3, {"B"}},
      {"C:/a//b/./c.", {}, true, 2, {"a", "b", "c"}},
      {"C:\\", {"X"}, true, 2, {}},
      {"1:\\A", {}, false, 0, {}},
  };
  for (const Case& c : cases) {
    uint8_t drive = 0;
    std::string_view rest;
    const bool ok = DosPathDrive(c.path, 3, drive, rest);
    EXPECT_EQ(ok, c.ok) << c.path;
    if (!ok) continue;
    Names parts = c.cwd;
    DosPathParts(rest, parts);
    EXPECT_EQ(drive, c.drive) << c.path;
    EXPECT_EQ(parts, c.parts) << c.path;
  }
}

}  // namespace
