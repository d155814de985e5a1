// The player's command line and its list: DOS-form options, .m3u files of
// DOS paths, drive patterns and single songs, and what it says when there is
// nothing to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/machine/machine_settings.h"
#include "player/vp_player.h"
#include "tests/support/sim_pc.h"

namespace {

// Feeds command lines and playlists to the player and checks the globals they fill, VpOptions and
// VpList, and the messages drawn. Option tests go through this helper, while most list tests write
// files to the simulated C: drive and call VpListBuild directly. Where the screen matters, audio
// is set to null and the whole player runs. As the results are global, each parse or build must
// replace what the last one left.
void Parse(std::vector<const char*> args) {
  // Argument 0 is the program's name; the parser takes it neither for an option nor for a song.
  args.insert(args.begin(), "velkplay");
  VpParseArgs(int(args.size()), args.data());
}

TEST(PlayerOptions, DosFormOptionsInAnyCase) {
  struct Case {
    std::vector<const char*> args;
    bool x, r, one, z, p;
    uint8_t volume;
    const char* unknown;
    const char* item;
  };
  // Parsing starts from the defaults each time: the row after "/v:0" expects 100 again. Unknown
  // options are gathered in one string with single blanks between, and a second song lands there
  // too, as the first keeps its place.
  const Case cases[] = {
      {{"C:\\A.MP3"}, false, false, false, false, false, 100, "", "C:\\A.MP3"},
      {{"/X", "/R", "/1", "/Z", "/P", "C:\\L.M3U"}, true, true, true, true, true, 100, "", "C:\\L.M3U"},
      {{"/x", "/r", "/z", "c:\\l.m3u"}, true, true, false, true, false, 100, "", "c:\\l.m3u"},
      {{"/V:40", "C:\\A.MP3"}, false, false, false, false, false, 40, "", "C:\\A.MP3"},
      {{"/v:0", "C:\\A.MP3"}, false, false, false, false, false, 0, "", "C:\\A.MP3"},
      // Out of range or malformed volumes are no options we know.
      {{"/V:101", "/V:", "/V:x", "C:\\A.MP3"}, false, false, false, false, false, 100, "/V:101 /V: /V:x", "C:\\A.MP3"},
      {{"/Q", "C:\\A.MP3", "/XX"}, false, false, false, false, false, 100, "/Q /XX", "C:\\A.MP3"},
      {{"C:\\A.MP3", "C:\\B.MP3"}, false, false, false, false, false, 100, "C:\\B.MP3", "C:\\A.MP3"},
      {{}, false, false, false, false, false, 100, "", ""},
  };
  for (const Case& c : cases) {
    Parse(c.args);
    SCOPED_TRACE(c.item);
    EXPECT_EQ(VpOptions.exitAtEnd, c.x);
    EXPECT_EQ(VpOptions.repeatList, c.r);
    EXPECT_EQ(VpOptions.repeatOne, c.one);
    EXPECT_EQ(VpOptions.shuffle, c.z);
    EXPECT_EQ(VpOptions.startPaused, c.p);
    EXPECT_EQ(VpOptions.volume, c.volume);
    EXPECT_EQ(VpOptions.unknown, c.unknown);
    EXPECT_EQ(VpOptions.item, c.item);
  }
}

TEST(PlayerOptions, AnUnknownOptionIsNamedOnTheScreen) {
  SimPc pc;
  pc.Start();
  MachineSettings().audio = "null";
  Parse({"/Q", "/X", "C:\\NONE.MP3"});
  // The song does not exist, so the run ends with 1; the option is named one row above the message
  // row.
  EXPECT_EQ(VpRun(), 1);
  EXPECT_NE(pc.ScreenRow(vp::kMessageRow - 1).find("Unknown option ignored: /Q"), std::string::npos)
      << pc.ScreenRow(vp::kMessageRow - 1);
}

// Returns a copy, which still holds the old order after VpList is shuffled.
std::vector<std::string> Paths() {
  std::vector<std::string> p;
  for (uint16_t i = 0; i < VpList.count; ++i) p.push_back(VpList.entries[i].path);
  return p;
}

TEST(PlayerList, M3uLinesAreDosPathsAndRelativeOnesLieBesideTheList) {
  SimPc pc;
  pc.Start();
  // The comment and the blank line drop out, and B.OGG is trimmed before it gets the list's
  // folder. \ROOT.FLA starts at the root and stays without a drive. None of these songs exists, so
  // building a list does not depend on finding them.
  pc.WriteFile("LISTS/VELK.M3U", "#EXTM3U\r\nC:\\MUSIC\\A.MP3\r\n\r\n  B.OGG  \r\n\\ROOT.FLA\r\nD:\\X.MP3\r\n");
  std::string why;
  ASSERT_TRUE(VpListBuild("C:\\LISTS\\VELK.M3U", why));
  EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\MUSIC\\A.MP3", "C:\\LISTS\\B.OGG", "\\ROOT.FLA", "D:\\X.MP3"}));
}

TEST(PlayerList, MissingAndEmptyListsSaySo) {
  SimPc pc;
  pc.Start();
  // The file has lines but none names a song, which counts as empty, not as missing.
  pc.WriteFile("EMPTY.M3U", "\r\n#EXTM3U\r\n");
  std::string why;
  EXPECT_FALSE(VpListBuild("C:\\GONE.M3U", why));
  EXPECT_EQ(why, "Playlist not found: C:\\GONE.M3U");
  EXPECT_FALSE(VpListBuild("C:\\EMPTY.M3U", why));
  EXPECT_EQ(why, "Playlist is empty: C:\\EMPTY.M3U");
  EXPECT_FALSE(VpListBuild("", why));
  EXPECT_EQ(why, "No playlist or song given");
  EXPECT_FALSE(VpListBuild("C:\\*.*\\*.*", why));   // a drive without songs
  EXPECT_EQ(why, "No songs found: C:\\*.*\\*.*");
}

TEST(PlayerList, AnEmptyListIsShownOnTheScreen) {
  SimPc pc;
  pc.Start();
  pc.WriteFile("EMPTY.M3U", "");
  MachineSettings().audio = "null";
  Parse({"C:\\EMPTY.M3U"});
  EXPECT_EQ(VpRun(), 1);
  EXPECT_NE(pc.ScreenRow(vp::kMessageRow).find("Playlist is empty: C:\\EMPTY.M3U"), std::string::npos);
  EXPECT_EQ(pc.ScreenRow(vp::kMpxRow).substr(vp::kMpxCol - 1, 3), "Mpx");
}

TEST(PlayerList, ADrivePatternGivesEverySongFolderByFolderWithShortNames) {
  SimPc pc;
  pc.Start();
  pc.WriteFile("TOP.MP3", "x");
  pc.WriteFile("NOTES.TXT", "x");
  pc.WriteFile("MUSIC/ROCK/ONE.MP3", "x");
  pc.WriteFile("MUSIC/ROCK/a long name.flac", "x");
  pc.WriteFile("MUSIC/JAZZ/TWO.OGG", "x");
  std::string why;
  ASSERT_TRUE(VpListBuild("C:\\*.*\\*.*", why));
  const std::vector<std::string> p = Paths();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], "C:\\TOP.MP3");   // the root's songs first, then each folder's
  int rock = 0, jazz = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    if (p[i].rfind("C:\\MUSIC\\ROCK\\", 0) == 0) ++rock;
    if (p[i].rfind("C:\\MUSIC\\JAZZ\\", 0) == 0) ++jazz;
    // 12 is eight characters, the dot and three more; "a long name.flac" has 16 and must come as
    // its short name.
    EXPECT_LE(p[i].substr(p[i].find_last_of('\\') + 1).size(), 12u) << p[i];   // 8.3
  }
  EXPECT_EQ(rock, 2);
  EXPECT_EQ(jazz, 1);
  // Each folder's songs stay together: one change of folder among the three.
  int changes = 0;
  // 14 characters cover "C:\MUSIC\ROCK\" or the same with JAZZ. Starting at 2 leaves out the step
  // from the root's song; an order of ROCK, JAZZ, ROCK would count 2.
  for (size_t i = 2; i < p.size(); ++i) changes += p[i].substr(0, 14) != p[i - 1].substr(0, 14);
  EXPECT_EQ(changes, 1);
}

TEST(PlayerList, ShuffleKeepsEverySongOnce) {
  SimPc pc;
  pc.Start();
  std::string m3u;
  for (int i = 0; i < 50; ++i) m3u += "C:\\S" + std::to_string(i) + ".MP3\r\n";
  pc.WriteFile("L.M3U", m3u);
  std::string why;
  ASSERT_TRUE(VpListBuild("C:\\L.M3U", why));
  const std::vector<std::string> before = Paths();
  // The seed is fixed, so the check for a changed order is not left to chance.
  VpListShuffle(12345);
  std::vector<std::string> after = Paths();
  EXPECT_NE(after, before);
  std::sort(after.begin(), after.end());
  std::vector<std::string> sorted = before;
  std::sort(sorted.begin(), sorted.end());
  // The sorted lists are equal only if no path was lost or doubled.
  EXPECT_EQ(after, sorted);
}

}  // namespace
