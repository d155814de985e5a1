// Splitting info texts into artist, title, album and genre.
#include <gtest/gtest.h>

#include "library/song_info.h"

namespace {

TEST(CleanTagText, DropsTrailingBlanksThenTurnsUnderscoresIntoBlanks) {
  EXPECT_EQ(CleanTagText("MY_SONG   "), "MY SONG");
  EXPECT_EQ(CleanTagText("    "), "");
  EXPECT_EQ(CleanTagText(""), "");
  EXPECT_EQ(CleanTagText("  LEAD"), "  LEAD");   // leading blanks stay
  EXPECT_EQ(CleanTagText("A__ "), "A  ");         // blanks from "_" come after the trim
}

TEST(SongInfoField, SplitsAtTheDashes) {
  struct Case {
    const char* info;
    const char* artist;
    const char* title;
    const char* album;
    int16_t genre;
  } cases[] = {
      {"ART-TITLE-ALB-13   ", "ART", "TITLE", "ALB", 13},
      {"ART-TITLE", "ART", "TITLE", "", 0},            // one dash: no album
      {"NODASH", "NODASH", "NODASH", "", 0},           // the whole text as title
      {"A-T-B-C-7", "A", "T", "B", 0},                 // a dash inside: "C-7" is no number
      {"A-T-B- 42", "A", "T", "B", 42},                // leading blanks skipped
      {"A-T-B-", "A", "T", "B", 0},
      {"MY_BAND-MY_SONG-MY_ALBUM-1  ", "MY BAND", "MY SONG", "MY ALBUM", 1},
      {"No ID3 Tag-C:\\MUSIC\\TRACK01.WAV", "No ID3 Tag", "C:\\MUSIC\\TRACK01.WAV", "", 0},
      {"No ID3 Tag-C:\\A-B\\C-D.MP3", "No ID3 Tag", "C:\\A", "B\\C", 0},
      {"", "", "", "", 0},
      {"     ", "", "", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SongInfoField(c.info, 1), c.artist) << c.info;
    EXPECT_EQ(SongInfoField(c.info, 2), c.title) << c.info;
    EXPECT_EQ(SongInfoField(c.info, 3), c.album) << c.info;
    EXPECT_EQ(SongInfoGenre(c.info), c.genre) << c.info;
  }
}

TEST(SongInfoGenre, NumbersOutsideSixteenBitsCountAsNoNumber) {
  EXPECT_EQ(SongInfoGenre("A-T-B-147"), 147);
  EXPECT_EQ(SongInfoGenre("A-T-B-255"), 255);
  EXPECT_EQ(SongInfoGenre("A-T-B-70000"), 0);
  EXPECT_EQ(SongInfoGenre("A-T-B-99999999999"), 0);
  EXPECT_EQ(SongInfoGenre("A-T-B-12x"), 0);
}

}  // namespace
