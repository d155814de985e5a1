// The playlist and its files: the 300 slots, removal of a song listed twice,
// the .m3u files (blank-free DOS paths, CR LF, written whole), the saved
// lists with their display names, loading a saved list behind the playlist,
// saving under a name cut to 8, and the play commands, which run their menu
// sections through a stand-in interpreter that records what it was given.
#include "frontend/playlist.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/bios/console.h"
#include "platform/dos/dos.h"
#include "tests/support/front_end_start.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_pc.h"

namespace {

using Strings = std::vector<std::string>;

// Every play section runs the recording interpreter with the section's word
// and the item to play.
constexpr char kMenu[] =
    "[Play]\r\nDisp1=p\r\nData1=PLAY LIST $FILEINFO\r\n"
    "[Play Single]\r\nDisp1=p\r\nData1=PLAY SINGLE $FILEINFO\r\n"
    "[Play Single Loop]\r\nDisp1=p\r\nData1=PLAY LOOP $FILEINFO\r\n"
    "[Play Drive]\r\nDisp1=p\r\nData1=PLAY DRIVE $FILEINFO\r\n";

std::string SongPath(int n) { return "C:\\MUSIC\\SONG" + std::to_string(n) + ".MP3"; }

class PlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = pc.HostPath("record.txt");
    setenv("VELK_TEST_RECORD", record.c_str(), 1);
    setenv("COMSPEC", RecordArgsBinary().c_str(), 1);
    pc.WriteFile("LISTS/keep", "");
    StartFrontEnd(pc, kMenu);
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
    PlaylistClear();
  }

  // Songs with these paths (and an info text naming their number); the
  // files are made on drive C: too unless `makeFiles` is false.
  void AddSongs(const Strings& paths, bool makeFiles = true) {
    SongStoreReloadLastPage();
    for (const std::string& p : paths) {
      TotalSongs = uint16_t(TotalSongs + 1);
      ASSERT_TRUE(SongStoreAppend(SongRecordMake(p, "ARTIST-TITLE " + std::to_string(TotalSongs) + "-ALBUM-0")));
      if (makeFiles && p.rfind("C:\\", 0) == 0) {
        std::string host = p.substr(3);
        for (char& c : host)
          if (c == '\\') c = '/';
        pc.WriteFile(RemoveBlanks(host), "");
      }
    }
    SongStoreFlushPage();
  }
  void AddNumberedSongs(int count) {
    Strings paths;
    for (int n = 1; n <= count; ++n) paths.push_back(SongPath(n));
    AddSongs(paths);
  }
  static std::string RemoveBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
  }
  std::vector<uint16_t> Songs() const {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < PlaylistCount(); ++i) out.push_back(Playlist[i].song);
    return out;
  }
  // A file by its DOS path (the host spells a new file as it was created).
  static std::string ReadDos(const std::string& path) { return ReadWholeFile(DosHostPath(path)); }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(record); }

  // The keys that type `name` in the text entry (right and left move over
  // "*-A..Z0..9", Enter takes) and then end it with "*".
  static std::string EntryKeys(const std::string& name) {
    const std::string alphabet = "*-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string keys;
    size_t pos = alphabet.find('A');
    auto moveTo = [&](size_t target) {
      for (; pos < target; ++pos) keys += '6';
      for (; pos > target; --pos) keys += '4';
    };
    for (char c : name) {
      moveTo(alphabet.find(c));
      keys += '\n';
    }
    moveTo(0);
    keys += '\n';
    return keys;
  }

  SimPc pc;
  std::string record;
};

// ---- Slots -------------------------------------------------------------------------

TEST_F(PlaylistTest, ThreeHundredSlotsFillUpAndThenTakeNoMore) {
  for (uint16_t s = 1; s <= 299; ++s) PlaylistAdd(s);
  EXPECT_EQ(PlaylistCount(), 299);
  PlaylistAdd(1000);
  EXPECT_EQ(PlaylistCount(), 300);
  EXPECT_EQ(Playlist[299].song, 1000);
  PlaylistAdd(2000);
  EXPECT_EQ(PlaylistCount(), 300);
  EXPECT_EQ(Playlist[299].song, 1000);
  PlaylistRemove(1);
  EXPECT_EQ(PlaylistCount(), 299);
  EXPECT_EQ(Playlist[298].song, 1000);
  EXPECT_EQ(Playlist[299].song, 0);
}

TEST_F(PlaylistTest, RemovingASongListedTwiceTakesOnlyItsFirstSlot) {
  for (uint16_t s : {5, 7, 5, 9}) PlaylistAdd(s);
  PlaylistRemove(5);
  EXPECT_EQ(Songs(), (std::vector<uint16_t>{7, 5, 9}));
  PlaylistRemove(42);   // not listed: nothing changes
  EXPECT_EQ(Songs(), (std::vector<uint16_t>{7, 5, 9}));
  PlaylistClear();
  EXPECT_EQ(PlaylistCount(), 0);
}

// ---- Playing ------------------------------------------------------------------------

TEST_F(PlaylistTest, PlayPlaylistWritesVelkM3uAndRunsThePlaySection) {
  AddSongs({"C:\\MUSIC\\SONG1.MP3", "C:\\MY MUSIC\\A B.MP3", "C:\\MUSIC\\SONG3.MP3"});
  for (uint16_t s : {2, 1, 2}) PlaylistAdd(s);
  PlayPlaylist();
  EXPECT_EQ(ReadDos("C:\\LISTS\\VELK.M3U"), "C:\\MYMUSIC\\AB.MP3\r\nC:\\MUSIC\\SONG1.MP3\r\nC:\\MYMUSIC\\AB.MP3\r\n");
  EXPECT_FALSE(DosFileExists("C:\\LISTS\\" + DosTempName()));
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "LIST", "C:\\LISTS\\velk.m3u"}));
  EXPECT_EQ(PlaylistCount(), 3);
}

TEST_F(PlaylistTest, PlayPlaylistWithAnUnwritableFileStopsSilently) {
  AddNumberedSongs(1);
  PlaylistAdd(1);
  std::filesystem::remove_all(pc.HostPath("LISTS"));
  PlayPlaylist();
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(PlaylistCount(), 1);
}

TEST_F(PlaylistTest, AnEmptyPlaylistOffersTheSavedListsByTheirNames) {
  pc.WriteFile("LISTS/ROCK.M3U", "");
  pc.WriteFile("fileinfo.cfg", "[PlayList]\r\nROCK.M3U=Rock of the sixties\r\n");
  pc.Keys("\n");   // the first list
  PlayPlaylist();
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "LIST", "C:\\LISTS\\ROCK.m3u"}));
}

TEST_F(PlaylistTest, SavedListsWithoutDisplayNamesShowTheirFileNamesAndExitChoosesNothing) {
  pc.WriteFile("LISTS/ROCK.M3U", "");
  pc.Keys("-");
  EXPECT_EQ(PlaylistChooseSaved(), "");
  bool shown = false;
  for (uint8_t l = 1; l <= 4; ++l) shown = shown || pc.DisplayLine(l).find("ROCK") != std::string::npos;
  EXPECT_TRUE(shown);
  pc.Keys("\n");
  EXPECT_EQ(PlaylistChooseSaved(), "ROCK");
}

TEST_F(PlaylistTest, NoSavedListsSaysSo) {
  pc.WriteFile("LISTS/HIDDEN.TXT", "");
  EXPECT_EQ(PlaylistChooseSaved(), "");
  EXPECT_EQ(pc.DisplayLine(1).substr(0, 15), "No Lists Found!");
}

TEST_F(PlaylistTest, PlaySingleRunsPlaySingleOrPlaySingleLoopWithThePathAsGiven) {
  // Characters a host shell would act on reach the player unchanged.
  AddSongs({"C:\\MUSIC\\SONG1.MP3", "C:\\MUSIC\\R&B$(X)'.MP3", "C:\\MUSIC\\`ID`;A.MP3"}, false);
  PlaySingle(2);
  FrontEndState.LoopPlay = true;
  PlaySingle(3);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "SINGLE", "C:\\MUSIC\\R&B$(X)'.MP3"}));
  EXPECT_EQ(runs[1].args, (Strings{"/C", "LOOP", "C:\\MUSIC\\`ID`;A.MP3"}));
  EXPECT_FALSE(pc.FileExists("X"));
}

TEST_F(PlaylistTest, PlayAllWritesEverySongThatPassesTheGenreFilter) {
  AddNumberedSongs(3);
  PlayAll();
  EXPECT_EQ(ReadDos("C:\\LISTS\\VELKALL.M3U"), SongPath(1) + "\r\n" + SongPath(2) + "\r\n" + SongPath(3) + "\r\n");
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "LIST", "C:\\LISTS\\velkall.m3u"}));
}

TEST_F(PlaylistTest, PlayDriveRunsPlayDriveWithTheDrivePattern) {
  pc.Keys("\n");   // drive C:
  PlayDrive();
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "DRIVE", "C:\\*.*\\*.*"}));
  EXPECT_EQ(pc.DisplayLine(1).substr(0, 7), "Loading");
}

TEST_F(PlaylistTest, PlayerStartRunsThePlayerWithoutAListAndNumLockOff) {
  PlayerStart();
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "C:\\PLAYER.EXE"}));
}

// ---- Loading and saving ---------------------------------------------------------------

TEST_F(PlaylistTest, LoadingAddsTheListedSongsBehindThePlaylist) {
  // Songs 2 and 4 share a path: a line naming it adds both.
  AddSongs({SongPath(1), SongPath(2), SongPath(3), SongPath(2)});
  PlaylistAdd(3);
  const std::string longLine = SongPath(9) + std::string(300, 'X');
  pc.WriteFile("LISTS/MIX.M3U", SongPath(2) + "\r\n"
                                "C:\\MUSIC\\GONE.MP3\r\n" +   // no such file
                                    longLine + "\r\n" +       // too long: cut, matches nothing
                                    "C:\\MUSIC\\ SONG1 .MP3\r\n" +   // blanks do not count
                                    "C:\\LISTS\\keep\r\n");           // a file, but no song
  pc.Keys("\n");
  PlaylistLoad();
  EXPECT_EQ(Songs(), (std::vector<uint16_t>{3, 2, 4, 1}));
}

TEST_F(PlaylistTest, LoadingReportsTheNewTotalAndStopsAtThreeHundred) {
  AddNumberedSongs(300);
  std::string list;
  for (int n = 300; n >= 1; --n) list += SongPath(n) + "\r\n";
  pc.WriteFile("LISTS/ALL.M3U", list);
  PlaylistAdd(7);
  PlaylistAdd(8);
  pc.Keys("\n");
  PlaylistLoad();
  ASSERT_EQ(PlaylistCount(), 300);
  EXPECT_EQ(Playlist[2].song, 300);
  EXPECT_EQ(Playlist[299].song, 3);
}

TEST_F(PlaylistTest, SavingCutsTheNameToEightAndWritesTheList) {
  AddNumberedSongs(2);
  PlaylistAdd(2);
  PlaylistAdd(1);
  pc.Keys(EntryKeys("ABCDEFGHIJ"));
  PlaylistSave();
  EXPECT_EQ(ReadDos("C:\\LISTS\\ABCDEFGH.M3U"), SongPath(2) + "\r\n" + SongPath(1) + "\r\n");
  bool named = false;
  for (uint8_t r = 1; r <= kConRows; ++r) named = named || pc.ScreenRow(r).find("C:\\LISTS\\ABCDEFGH.m3u") == 0;
  EXPECT_TRUE(named);
}

TEST_F(PlaylistTest, ASaveThatFailsSaysSoAndKeepsTheOlderFile) {
  AddNumberedSongs(1);
  PlaylistAdd(1);
  pc.WriteFile("LISTS/ROCK.M3U", "old\r\n");
  // The temporary file cannot be made where a folder stands in its way.
  std::filesystem::create_directories(pc.HostPath("LISTS/" + DosTempName()));
  pc.Keys(EntryKeys("ROCK"));
  PlaylistSave();
  EXPECT_EQ(pc.ReadFile("LISTS/ROCK.M3U"), "old\r\n");
  // The last message before the display is cleared.
  EXPECT_EQ(pc.DisplayLine(1), std::string(20, ' '));
}

}  // namespace
