// The player screen readers on drawn rows, the tricky ones included.
#include <gtest/gtest.h>

#include "tests/tsr/tsr_fixture.h"

namespace {

class ScreenReaderTest : public TsrTest {
 protected:
  void SetUp() override {
    InstallWith("[TSR Settings]\r\nDelayFactor=1\r\n", 2, 20);
    ScreenBlank();
  }
};

TEST_F(ScreenReaderTest, FileAndFolderFromAFramedPath) {
  ScreenPut(1, kFileRow, "------ C:\\MP3\\ROCK\\SONG.MP3 ------");
  EXPECT_EQ(Text(PlayerFileName()), "SONG.MP3");
  EXPECT_EQ(Text(PlayerFolderName()), "ROCK");
}

TEST_F(ScreenReaderTest, FileNameCases) {
  struct Case {
    const char* row;
    const char* name;
  } cases[] = {
      // No dash at the probed columns and no point: columns 3 to 77, after the last backslash.
      {"  C:\\MUSIC\\NOEXT", "NOEXT"},
      // A dash at column 40 wins over the frame.
      {"---- C:\\A\\B.MP3 ----------------------- D:\\X\\Y.OGG ----", "Y.OGG"},
      // No backslash at all: everything but the first character collected
      // (from column 3, since the probe ends on the dash at column 2).
      {"---- SONG.WAV ----", "- SONG.WAV"},
      // A backslash only as the first collected character.
      {"----\\TOP.MP3", "TOP.MP3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ScreenBlank();
    ScreenPut(1, kFileRow, c.row);
    const std::string name = Text(PlayerFileName());
    // The no-extension row collects the rest of the line up to column 77.
    EXPECT_EQ(name.substr(0, std::string(c.name).size()), c.name);
    if (std::string(c.row).find('.') != std::string::npos) {
      EXPECT_EQ(name, c.name);
    }
  }
}

TEST_F(ScreenReaderTest, FolderNeedsTwoBackslashes) {
  ScreenPut(1, kFileRow, "---- C:\\SONG.MP3 ----");
  EXPECT_EQ(Text(PlayerFolderName()), "");
  ScreenBlank();
  // Backslashes before column 6 are not looked at.
  ScreenPut(1, kFileRow, "C:\\A\\B\\C\\SONG.MP3");
  EXPECT_EQ(Text(PlayerFolderName()), "C");
}

TEST_F(ScreenReaderTest, TimesAndPosition) {
  ScreenPut(kTimeStartCol, kTimeRow, " 01:23.4/03:45 ");
  EXPECT_EQ(Text(PlayerTime()), "01:23/03:45");
  EXPECT_EQ(Text(PlayerShortTime()), "01:23");
  ScreenPut(kPosCol, kPosRow, "  7/12   ");
  EXPECT_EQ(Text(PlayerPosition()), "7/12");
  EXPECT_EQ(Text(PlayerSongNumber()), "7");
  ScreenPut(kPosCol, kPosRow, "   712   ");
  EXPECT_EQ(Text(PlayerSongNumber()), "");
}

TEST_F(ScreenReaderTest, Bitrates) {
  struct Case {
    const char* field;
    const char* rate;
  } cases[] = {
      {"128kbps", "128kb"},
      {"/ ~192kbps", "192kb"},
      {"16bit    44100    S", "1411k"},
      {"16bit    44100     S", "1411k"},
      {"16bit    44100  mono", "705k"},
      {"08bit    x8000", "0k"},  // a rate that is no number counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ScreenBlank();
    ScreenPut(kBrtCol, kBrtRow, c.field);
    EXPECT_EQ(Text(PlayerBitrate()), c.rate);
  }
}

TEST_F(ScreenReaderTest, FieldsAsTheyStand) {
  ScreenPut(kSampCol, kSampRow, "44100Hz");
  ScreenPut(kCodecCol, kCodecRow, "MP3");
  ScreenPut(kCpuCol, kCpuRow, "CPU: 3%");
  EXPECT_EQ(Text(PlayerSampleRate()), "44100Hz    ");
  EXPECT_EQ(Text(PlayerCodec()), "MP3     ");
  EXPECT_EQ(Text(PlayerCpu()), "CPU: 3% ");
  ScreenPut(kVolCol, kVolRow, "  75%  \xB3 rest");
  EXPECT_EQ(Text(PlayerVolume()), "75%");
  EXPECT_EQ(Text(ScreenTextToBar(79, kVolRow)), "");
}

TEST_F(ScreenReaderTest, StatusIndicatorsInLightCyanOnly) {
  ScreenPut(10, 9, "RP", 0x0B);
  ScreenPut(12, 9, "SH", 0x07);
  ScreenPut(14, 9, "ED", 0x1B);  // light cyan on blue: the foreground counts
  ScreenPut(16, 9, "XX", 0x0A);
  TsrSettings.Stat1Line = 9;
  TsrSettings.Stat1Col = 10;
  EXPECT_EQ(Text(PlayerStatus1()), "RPED");
  ScreenPut(10, 10, "A1", 0x0B);
  ScreenPut(26, 10, "B2", 0x0B);
  ScreenPut(28, 10, "C3", 0x0B);
  ScreenPut(12, 10, "no", 0x0B);  // offset 2 is not a pair of the second row
  TsrSettings.Stat2Line = 10;
  TsrSettings.Stat2Col = 10;
  EXPECT_EQ(Text(PlayerStatus2()), "A1B2C3");
}

TEST_F(ScreenReaderTest, MeterOverItsColumns) {
  for (int col = 59; col <= 79; col += 2) ScreenPutCell(col, kMeterRow, 0xBA, 0x0A);
  const std::string wide = Text(PlayerMeter());
  ASSERT_EQ(wide.size(), 21u);
  EXPECT_EQ(uint8_t(wide[0]), 0xFF);
  EXPECT_EQ(wide[1], ' ');
  LcdLength = 16;
  const std::string narrow = Text(PlayerMeter());
  ASSERT_EQ(narrow.size(), 17u);  // columns 61 to 77
  EXPECT_EQ(uint8_t(narrow[0]), 0xFF);
}

TEST_F(ScreenReaderTest, BarsCountAndHeights) {
  PlayerScreen s;
  s.spectrumHeight = 8;  // rows 9 to 16 lit
  DrawPlayerScreen(s);
  EXPECT_EQ(PlayerBars(11, 1, 16, 20).len, 19);
  EXPECT_EQ(PlayerBars(11, 1, 16, 30).len, 27);
  EXPECT_EQ(PlayerBars(11, 1, 16, 1).len, 0);
  EXPECT_EQ(PlayerBars(11, 1, 16, 0).len, 0);
  // Mode 21, rows 1 to 8: no lit cell there, h = 8.
  EXPECT_EQ(Text(PlayerBars(21, 1, 8, 3)), std::string(2, '\x08'));
  // Mode 22, rows 8 to 16: lit at row 9, the second row scanned: h - 1 = 1.
  EXPECT_EQ(Text(PlayerBars(22, 8, 16, 3)), std::string(2, '\x01'));
  // Mode 11 over all 16 rows: lit at row 9, h = 9, 9 * 79 div 150 = 4.
  EXPECT_EQ(Text(PlayerBars(11, 1, 16, 3)), std::string(2, '\x04'));
  // Mode 31, rows 11 to 16: lit at the first row: the table gives 0.
  EXPECT_EQ(Text(PlayerBars(31, 11, 16, 3)), std::string(2, '\x00'));
  // Mode 42, rows 4 to 8: none lit, h = 5: 8.
  EXPECT_EQ(Text(PlayerBars(42, 4, 8, 3)), std::string(2, '\x08'));
  // Mode 41, rows 1 to 4: none lit, h = 4: 8.
  EXPECT_EQ(Text(PlayerBars(41, 1, 4, 3)), std::string(2, '\x08'));
}

TEST_F(ScreenReaderTest, ValuesOf88AndAboveAreBlanks) {
  EXPECT_EQ(Text(PlayerBars(41, 1, 50, 3)), "  ");  // 2 * 50 = 100
}

TEST_F(ScreenReaderTest, FirstInformationRowSplitsAtAColouredDash) {
  PlayerScreen s;
  DrawPlayerScreen(s);
  PlayerInfoParse();
  EXPECT_EQ(Text(PlayerArtist), "Artist");
  EXPECT_EQ(Text(PlayerTitle), "Title");
  // The same row with the dash in bright white is all title.
  ScreenPutCell(kInfoStartCol + 7, kInfoRow, '-', 0x0F);
  PlayerInfoParse();
  EXPECT_EQ(Text(PlayerArtist), "");
  EXPECT_EQ(Text(PlayerTitle), "Artist - Title");
}

TEST_F(ScreenReaderTest, InformationRowsStopAtTwoBlanks) {
  ScreenPut(kInfoStartCol, kInfoRow, "Only Title  later text", 0x0F);
  ScreenPut(kInfoStartCol, kInfoRow + 1, " Album", 0x0F);
  PlayerInfoParse();
  EXPECT_EQ(Text(PlayerTitle), "Only Title");
  EXPECT_EQ(Text(PlayerAlbum), "");  // a blank in the first column
}

TEST_F(ScreenReaderTest, SecondInformationRowCases) {
  struct Case {
    const char* row;
    const char* album;
    const char* year;
    const char* genre;
    const char* comment;
    const char* all;
  } cases[] = {
      {"Album (1999) [Rock] Comment", "Album", "1999", "Rock", "Comment",
       "Artist - Title, Album (1999) [Rock] Comment"},
      {"Album [Rock]", "Album", "", "Rock", "", "Artist - Title, Album [Rock]"},
      {"Album (2001) Live", "Album", "2001", "", "Live", "Artist - Title, Album (2001) Live"},
      {"Just an album", "Just an album", "", "", "", "Artist - Title, Just an album"},
      {"Album [Open genre", "Album", "", "Open genre", "", "Artist - Title, Album [Open genre]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    PlayerScreen s;
    s.infoSecond = c.row;
    DrawPlayerScreen(s);
    PlayerInfoParse();
    EXPECT_EQ(Text(PlayerAlbum), c.album);
    EXPECT_EQ(Text(PlayerYear), c.year);
    EXPECT_EQ(Text(PlayerGenre), c.genre);
    EXPECT_EQ(Text(PlayerComment), c.comment);
    EXPECT_EQ(Text(PlayerInfoAll), c.all);
  }
}

TEST_F(ScreenReaderTest, ClearInfoKeepsTheCombinedText) {
  DrawPlayerScreen(PlayerScreen{});
  PlayerInfoParse();
  PlayerClearInfo();
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(PlayerInfoText(n).len, 0) << n;
  EXPECT_EQ(Text(PlayerInfoAll), "Artist - Title, Album (1999) [Rock] Comment");
}

TEST_F(ScreenReaderTest, FileListEntries) {
  PlayerScreen s;
  s.list = {"First   song", "Second song"};
  s.highlight = 1;
  DrawPlayerScreen(s);
  EXPECT_EQ(PlayerHighlightRow(), kFileRow + 1);
  EXPECT_EQ(PlayerListColumn(kFileRow + 1), kListCol);
  // Runs of blanks shrink to one, up to the next B3h.
  EXPECT_EQ(Text(PlayerListEntry()), "First song ");
  EXPECT_EQ(Text(PlayerListRow(kFileRow, kListCol)), " ");
  EXPECT_EQ(Text(PlayerListRow(50, kListCol)), " ");
  // A row without B3h in columns 2 to 50 starts at column 2.
  EXPECT_EQ(PlayerListColumn(40), 2);
}

TEST_F(ScreenReaderTest, NoHighlightGivesRow50AndABlank) {
  PlayerScreen s;
  s.highlight = 0;
  DrawPlayerScreen(s);
  EXPECT_EQ(PlayerHighlightRow(), 50);
  EXPECT_EQ(Text(PlayerListEntry()), " ");
}

TEST_F(ScreenReaderTest, StateTests) {
  PlayerScreen s;
  DrawPlayerScreen(s);
  EXPECT_FALSE(PlayerStillPlaying());  // not recognised yet
  EXPECT_TRUE(PlayerDetect());
  EXPECT_TRUE(PlayerStillPlaying());
  ScreenPut(kCodecCol, kCodecRow, "Unk");
  EXPECT_FALSE(PlayerStillPlaying());
  EXPECT_TRUE(PlayerSeen);
  ScreenPut(kMpxCol, kMpxRow, "MPX");  // exact case only
  EXPECT_FALSE(PlayerDetect());
  EXPECT_FALSE(PlayerSeen);
  EXPECT_FALSE(PlayerPausedMark());
  ScreenPut(kPauseCol, kPauseRow, "P");
  EXPECT_TRUE(PlayerPausedMark());
  TsrSettings.PauseCheck = false;
  EXPECT_FALSE(PlayerPausedMark());
  EXPECT_FALSE(PlayerPreloading());
  ScreenPut(34, kInfoRow, "Prel");
  EXPECT_TRUE(PlayerPreloading());
}

TEST_F(ScreenReaderTest, PositionsOfZeroAddressNoCell) {
  TsrSettingsRecord zero;
  TsrSettings = zero;
  DrawPlayerScreen(PlayerScreen{});
  EXPECT_FALSE(PlayerDetect());
  EXPECT_EQ(Text(PlayerCodec()), std::string(8, ' '));
  EXPECT_EQ(Text(PlayerPosition()), "");
  PlayerInfoParse();  // columns 0 to 0: nothing read outside the screen
  EXPECT_EQ(PlayerTitle.len, 0);
}

}  // namespace
