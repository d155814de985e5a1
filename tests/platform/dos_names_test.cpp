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
  // The table sits right on the limits of eight characters before the dot and three after it:
  // ABCDEFGH.ABC passes, while ABCDEFGHI and A.ABCD fail. A dot needs text on both sides, so
  // ".MP3" and "A." fail too.
  for (const Case& c : cases) EXPECT_EQ(DosValidName(c.name), c.valid) << c.name;
}

TEST(DosNamesTest, ShortNamesOfAFolderAreValidUniqueAndDependOnTheHostNamesAlone) {
  Names hosts = {"01 Song.flac", "README", "Readme", "a.mp3", "A.MP3", ".hidden", "x.tar.gz",
                 "\xc3\xa9t\xc3\xa9.mp3", "ABC~0000.MP3", "very long name.mp3"};
  // The rule for case twins goes by byte order, so the list is sorted before it is handed over.
  // Result i belongs to hosts[i], which the loop and shortOf rely on.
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
    // The name asked for must be in hosts: for an unknown one find returns the end, and the index
    // would run past shorts.
    return shorts[size_t(std::find(hosts.begin(), hosts.end(), h) - hosts.begin())];
  };
  EXPECT_EQ(shortOf("A.MP3"), "A.MP3");
  EXPECT_NE(shortOf("a.mp3"), "A.MP3");
  EXPECT_EQ(shortOf("README"), "README");
  // The same names listed in another set keep their short names.
  Names fewer = {"01 Song.flac", "very long name.mp3"};
  // This list is already in byte order, as "0" sorts before "v".
  const Names again = DosShortNames(fewer);
  EXPECT_EQ(again[0], shortOf("01 Song.flac"));
  EXPECT_EQ(again[1], shortOf("very long name.mp3"));
}

TEST(DosNamesTest, AccentedLatinLettersFoldToTheirBaseLetters) {
  struct Case {
    const char* host;
    const char* folded;
  } cases[] = {
      {"\xc3\x84rger", "Arger"},                                   // A umlaut
      {"\xc3\xa4rger", "Arger"},                                   // a umlaut: upper case, as DOS shows it
      {"A\xcc\x88rger", "Arger"},                                  // A and a combining umlaut (NFD)
      {"\xc3\x89t\xc3\xa9", "EtE"},                               // E acute, e acute
      {"Stra\xc3\x9f" "e", "StraSSe"},                            // sharp s: SS
      {"\xc3\x86on \xc5\x92uvre", "AEon OEuvre"},                 // AE, OE
      {"\xc5\x81\xc3\xb3" "d\xc5\xba", "LOdZ"},                   // Lodz
      {"\xc8\x98tiin\xc8\x9b" "a", "StiinTa"},                    // S and t with comma below
      {"\xc3\x9e\xc3\xb3r", "THOr"},                              // thorn
      {"\xc3\x97\xc3\xb7", "\xc3\x97\xc3\xb7"},                  // times and divide: no letters
      {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},  // Japanese: kept
      {"\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f", "\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f"},  // Cyrillic: kept
      {"\xe9t\xe9", "\xe9t\xe9"},                                  // Latin-1 bytes, no UTF-8: kept
      {"a\xc3", "a\xc3"},                                           // a cut sequence: kept
      {"plain.mp3", "plain.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(DosFoldLatin(c.host), c.folded) << c.host;
}

TEST(DosNamesTest, NamesThatFitOnceFoldedTakeTheFoldedName) {
  auto shortsOf = [](Names hosts) {
    std::sort(hosts.begin(), hosts.end());
    const Names shorts = DosShortNames(hosts);
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < hosts.size(); ++i) out.emplace_back(hosts[i], shorts[i]);
    return out;
  };
  auto shortOf = [&](const Names& hosts, const std::string& host) {
    for (const auto& [h, s] : shortsOf(hosts))
      if (h == host) return s;
    return std::string("(none)");
  };
  const std::string arger = "\xc3\x84rger.mp3";
  EXPECT_EQ(shortOf({arger}, arger), "ARGER.MP3");
  EXPECT_EQ(shortOf({"Stra\xc3\x9f" "e.ogg"}, "Stra\xc3\x9f" "e.ogg"), "STRASSE.OGG");
  const std::string cafe = shortOf({"Caf\xc3\xa9.flac"}, "Caf\xc3\xa9.flac");   // the extension is too long
  EXPECT_EQ(cafe.substr(0, 4), "CAF~");
  EXPECT_EQ(cafe.substr(8), ".FLA");
  EXPECT_EQ(shortOf({"\xc3\x89t\xc3\xa9"}, "\xc3\x89t\xc3\xa9"), "ETE");
  EXPECT_EQ(shortOf({"a.\xc3\xb6gg"}, "a.\xc3\xb6gg"), "A.OGG");
  // A name that fits as it is keeps it; the folded one gets its hashed form,
  // whose letters are folded too.
  const std::string hashedArger = shortOf({"ARGER.MP3", arger}, arger);
  EXPECT_EQ(shortOf({"ARGER.MP3", arger}, "ARGER.MP3"), "ARGER.MP3");
  EXPECT_EQ(hashedArger.substr(0, 4), "ARG~");
  EXPECT_EQ(hashedArger.substr(8), ".MP3");
  // Of two that fold alike, the first in byte order (A umlaut before a umlaut).
  EXPECT_EQ(shortOf({arger, "\xc3\xa4rger.mp3"}, arger), "ARGER.MP3");
  EXPECT_EQ(shortOf({arger, "\xc3\xa4rger.mp3"}, "\xc3\xa4rger.mp3").substr(0, 4), "ARG~");
  // Too long once folded: the hashed form with the folded letters.
  EXPECT_EQ(shortOf({"\xc3\x84rger ist gut.mp3"}, "\xc3\x84rger ist gut.mp3").substr(0, 4), "ARG~");
  // No letter of code page 437 left: the hashed form of the name, all of it
  // hash, valid and unique like any other.
  const Names scripts = {"\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c.mp3",
                         "\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.mp3", "\xce\xa4\xcf\x81\xce\xb1\xce\xb3\xce\xbf\xcf\x8d\xce\xb4\xce\xb9.mp3"};   // Japanese, Russian, Greek
  std::set<std::string> seen;
  for (const auto& [h, s] : shortsOf(scripts)) {
    EXPECT_EQ(s.size(), 9u) << s;
    EXPECT_EQ(s[0], '~') << s;
    EXPECT_EQ(s.substr(5), ".MP3") << s;
    EXPECT_TRUE(DosValidName(s)) << s;
    EXPECT_TRUE(seen.insert(s).second) << s;
  }
  // The folded names depend on the host names alone, as every short name does.
  EXPECT_EQ(shortOf({arger, "x.mp3", "very long name.mp3"}, arger), "ARGER.MP3");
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
    // Eight bytes for the base and three for the extension, with no terminating zero.
    char fcb[11];
    DosPatternToFcb(c.pattern, fcb);
    // The two parts are compared on their own, so "*" without a dot asks for an empty extension
    // and misses A.MP3, while "*.*" also takes README.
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
    // Drives count from 0 for A, so the default of 3 passed here is D, and a path without a letter
    // must come back with 3.
    const bool ok = DosPathDrive(c.path, 3, drive, rest);
    EXPECT_EQ(ok, c.ok) << c.path;
    if (!ok) continue;
    // The list goes in holding the current folder and is changed in place. From {X}, "..\..\..\B"
    // drops X, finds nothing more to drop and ends as {B}; a leading backslash discards X at once.
    Names parts = c.cwd;
    DosPathParts(rest, parts);
    EXPECT_EQ(drive, c.drive) << c.path;
    EXPECT_EQ(parts, c.parts) << c.path;
  }
}

}  // namespace
