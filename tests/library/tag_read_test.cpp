// The tag readers: ID3v1, Vorbis comments in Ogg and FLAC files, APEv2, the
// genre names, and files that are short, cut or lie about their lengths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/tag_read.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/audio_files.h"
#include "tests/support/sim_pc.h"

namespace {

class TagReadTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }
  // Writes the file and reads its tag through the DOS name C:\<name>.
  std::string Read(const std::string& name, const std::string& bytes) {
    pc.WriteFile(name, bytes);
    return TagRead("C:\\" + name);
  }
  std::string Ogg(const std::vector<std::string>& comments) {
    return Read("SONG.OGG", OggVorbisFile(VorbisCommentList("vendor", comments)));
  }
  std::string Flac(const std::vector<std::string>& comments) {
    return Read("SONG.FLA", FlacTaggedFile(VorbisCommentList("vendor", comments)));
  }
  SimPc pc;
};

// ---- ID3v1 -----------------------------------------------------------------------

TEST_F(TagReadTest, Id3v1FieldsAreCleanedAndJoined) {
  struct Case {
    std::string title, artist, album;
    uint8_t genre;
    std::string info;
  } cases[] = {
      {"SONG", std::string("TWO_WORDS\0\0\0", 12), "ALBUM", 17, "TWO WORDS-SONG-ALBUM-17"},
      {"FIRST-SECOND", "ARTIST", "", 0, "ARTIST-FIRST SECOND--0"},
      {"TITLE   ", std::string("  \0 ", 4), "A B", 255, "-TITLE-A B-255"},   // trailing NULs and blanks go
      {"", "", "", 80, "---80"},
      {std::string(30, 'T'), std::string(30, 'R'), std::string(30, 'L'), 1,
       std::string(30, 'R') + "-" + std::string(30, 'T') + "-" + std::string(30, 'L') + "-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read("SONG.MP3", AudioFiller(1000) + Id3v1Tag(c.title, c.artist, c.album, c.genre)), c.info)
        << c.title;
  }
}

TEST_F(TagReadTest, Id3v1BytesAreTakenAsTheyAre) {
  // Code page 437 bytes of an old tagger stay, so do Latin-1 ones.
  EXPECT_EQ(Read("SONG.MP2", AudioFiller(300) + Id3v1Tag("B\x94SE", "\x8E\xE9", "", 3)), "\x8E\xE9-B\x94SE--3");
}

// Tags of today's taggers, in Latin-1 or Windows-1252 as the machine says:
// folded into code page 437 as the UTF-8 values are, then cleaned as every
// ID3v1 field is. Without the setting the same bytes stay as they are.
TEST_F(TagReadTest, Id3v1CharsetOfTheMachine) {
  struct Case {
    uint8_t charset;
    std::string title, artist, info;
  } cases[] = {
      {kId3v1Latin1, "Cr\xE8me br\xFBl\xE9" "e", "M\xF6tley Cr\xFC" "e", "M\x94tley Cr\x81" "e-Cr\x8Ame br\x96l\x82" "e--1"},
      {kId3v1Cp1252, "Cr\xE8me br\xFBl\xE9" "e", "M\xF6tley Cr\xFC" "e", "M\x94tley Cr\x81" "e-Cr\x8Ame br\x96l\x82" "e--1"},
      {kId3v1Cp437, "Cr\xE8me br\xFBl\xE9" "e", "M\xF6tley Cr\xFC" "e", "M\xF6tley Cr\xFC" "e-Cr\xE8me br\xFBl\xE9" "e--1"},
      // Windows-1252 quotes and dashes fold to plain ones, and the folded dash
      // becomes a blank like any other; the euro sign and the OE ligature
      // grow into letters. In Latin-1 the same bytes are controls: blanks.
      {kId3v1Cp1252, "\x93Smile\x94 \x96 Live", "\x80uro \x8C" "uvre", "EURuro OEuvre-\"Smile\"   Live--1"},
      {kId3v1Latin1, "\x93Smile\x94 \x96 Live", "\x80uro \x8C" "uvre", " uro  uvre- Smile    Live--1"},
      // Growing letters are cut to the field's 30 characters; trailing NULs
      // and blanks still go, the no-break space among them.
      {kId3v1Latin1, std::string(30, '\xA9'), std::string("\xC6on\xA0\0\0", 6),
       "\x92on-(C)(C)(C)(C)(C)(C)(C)(C)(C)(C)--1"},
  };
  for (const Case& c : cases) {
    pc.Settings().id3v1Charset = c.charset;
    EXPECT_EQ(Read("SONG.MP3", AudioFiller(400) + Id3v1Tag(c.title, c.artist, "", 1)), c.info)
        << int(c.charset) << " " << c.title;
  }
  // The other readers do not look at it: their values are UTF-8.
  pc.Settings().id3v1Charset = kId3v1Latin1;
  EXPECT_EQ(Ogg({"ARTIST=M\xC3\xB6tley"}), "M\x94tley---12");
}

TEST(Id3v1CharsetSettingTest, ReadFromTheEnvironment) {
  struct Case {
    const char* value;
    bool ok;
    uint8_t charset;
  } cases[] = {
      {"", true, kId3v1Cp437},        {"cp437", true, kId3v1Cp437},   {"latin1", true, kId3v1Latin1},
      {"CP1252", true, kId3v1Cp1252}, {"utf8", false, kId3v1Cp437},   {"latin-1", false, kId3v1Cp437},
  };
  for (const Case& c : cases) {
    setenv("VELK_ID3V1_CHARSET", c.value, 1);
    std::string error;
    EXPECT_EQ(MachineSettingsLoad(error), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(MachineSettings().id3v1Charset, c.charset) << c.value;
    } else {
      EXPECT_EQ(error, std::string("VELK_ID3V1_CHARSET must be cp437, latin1 or cp1252, not '") + c.value + "'");
    }
  }
  unsetenv("VELK_ID3V1_CHARSET");
}

TEST_F(TagReadTest, Id3v1NeedsTagInTheLast128Bytes) {
  // An ID3v2 tag at the front alone is no ID3v1 tag.
  EXPECT_EQ(Read("V2.MP3", "ID3\x03" + AudioFiller(2000)), kNoTag);
  // The tag must be the very last 128 bytes.
  EXPECT_EQ(Read("LATE.MP3", AudioFiller(500) + Id3v1Tag("T", "A", "L", 1) + "X"), kNoTag);
  // A file of exactly the tag is read; a byte less is too short.
  const std::string tag = Id3v1Tag("T", "A", "L", 1);
  EXPECT_EQ(Read("ONLY.MP3", tag), "A-T-L-1");
  EXPECT_EQ(Read("CUT.MP3", tag.substr(1)), kNoTag);
}

// ---- Which reader ------------------------------------------------------------------

TEST_F(TagReadTest, TheLastFourCharactersChooseTheReader) {
  const std::string mp3 = AudioFiller(400) + Id3v1Tag("T", "A", "L", 2);
  EXPECT_EQ(Read("A.MP3", mp3), "A-T-L-2");
  EXPECT_EQ(Read("A.WAV", mp3), kNoTag);
  EXPECT_EQ(Read("A.AC3", mp3), kNoTag);
  EXPECT_EQ(Read("A.OGG", mp3), kNoTag);
  // The scan gives upper-case names; the comparison is exact.
  pc.WriteFile("B.MP3", mp3);
  EXPECT_EQ(TagRead("C:\\b.mp3"), kNoTag);
  EXPECT_EQ(TagRead("C:\\B.MP3"), "A-T-L-2");
  const std::string ape = AudioFiller(400) + ApeTag({ApeItem("Title", "T")});
  EXPECT_EQ(Read("A.MPC", ape), "-T--12");
  EXPECT_EQ(Read("A.APE", ape), "-T--12");
  EXPECT_EQ(TagRead("C:\\MISSING.MP3"), kNoTag);
  EXPECT_EQ(TagRead("C:\\NOFOLDER\\A.MP3"), kNoTag);
  EXPECT_EQ(TagRead(""), kNoTag);
}

TEST_F(TagReadTest, TheFileIsClosedAgain) {
  pc.WriteFile("A.MP3", AudioFiller(400) + Id3v1Tag("T", "A", "L", 2));
  // Far more reads than DOS has handles.
  for (int k = 0; k < 100; ++k) ASSERT_EQ(TagRead("C:\\A.MP3"), "A-T-L-2") << k;
  const DosHandle h = DosOpen("C:\\A.MP3", kOpenRead);
  EXPECT_NE(h, kNoFile);
  DosClose(h);
}

// ---- Vorbis comments ---------------------------------------------------------------

TEST_F(TagReadTest, VorbisKeysIgnoreCaseAndMissingFieldsAreEmpty) {
  EXPECT_EQ(Ogg({"artist=X", "Genre=rock"}), "X---17");
  EXPECT_EQ(Flac({"artist=X", "Genre=rock"}), "X---17");
  EXPECT_EQ(Ogg({"TITLE=Song", "ALBUM=Disc", "ARTIST=Band", "GENRE=Jazz"}), "Band-Song-Disc-8");
}

TEST_F(TagReadTest, VorbisGenreTextsGoThroughTheTable) {
  struct Case {
    const char* genre;
    const char* info;
  } cases[] = {
      {"GENRE=Progessive Rock", "A---92"},
      {"GENRE=Progressive Rock", "A---12"},
      {"GENRE=hip-hop", "A---7"},          // the genre text keeps its dash
      {"GENRE=Polka Metal", "A---12"},
      {"GENRE=", "A---12"},
      {"COMMENT=no genre", "A---12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ogg({"ARTIST=A", c.genre}), c.info) << c.genre;
}

TEST_F(TagReadTest, VorbisWithoutKnownCommentsHasNoTag) {
  EXPECT_EQ(Ogg({}), kNoTag);
  EXPECT_EQ(Ogg({"COMMENT=x", "ARTISTSORT=y", "ALBUMARTIST=z", "TITLE"}), kNoTag);
  EXPECT_EQ(Ogg({"ARTIST="}), kNoTag);
}

TEST_F(TagReadTest, VorbisValuesAreCutAndALaterCommentWins) {
  EXPECT_EQ(Ogg({"TITLE=" + std::string(40, 'x'), "ARTIST=first", "ARTIST=second"}),
            "second-" + std::string(30, 'x') + "--12");
}

TEST_F(TagReadTest, VorbisValuesBecomeCodePage437) {
  struct Case {
    const char* comment;
    const char* info;
  } cases[] = {
      {"ARTIST=Bj\xC3\xB6rk", "Bj\x94rk---12"},                      // o umlaut: 94h
      {"ARTIST=Sigur R\xC3\xB3s", "Sigur R\xA2s---12"},              // o acute: A2h
      {"ARTIST=Jo\xC3\xA3o Gilberto", "Joao Gilberto---12"},         // a tilde: no code, folds
      {"TITLE=Don\xE2\x80\x99t Stop", "-Don't Stop--12"},            // typographic apostrophe
      {"TITLE=\xE2\x80\x9CQuoted\xE2\x80\x9D", "-\"Quoted\"--12"},
      {"ALBUM=Live \xE2\x80\x93 1999", "--Live - 1999-12"},            // en dash folds to "-"
      {"ARTIST=AC-DC", "AC-DC---12"},                                 // dashes of a value stay
      {"ARTIST=Motorhead\xE2\x80\xA6", "Motorhead...---12"},
      {"ARTIST=\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "????" "---12"},       // Cyrillic has no code
      {"ARTIST=Caf\xE9", "Caf\x82---12"},                              // Latin-1 written as is
      {"ARTIST=Line\nBreak", "Line Break---12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ogg({c.comment}), c.info) << c.comment;
  // The cut counts characters after the conversion.
  std::string accented;
  for (int k = 0; k < 30; ++k) accented += "\xC3\xA9";
  EXPECT_EQ(Ogg({"ARTIST=" + accented}), std::string(30, '\x82') + "---12");
}

TEST_F(TagReadTest, VorbisCountIsTheLowByte) {
  const std::string list = VorbisCommentListRaw("v", 0x101, {{8, "ARTIST=A"}, {7, "TITLE=T"}});
  EXPECT_EQ(Read("A.OGG", OggVorbisFile(list)), "A---12");
}

TEST_F(TagReadTest, OggCommentPacketOverSeveralPages) {
  // Pages of at most 300 bytes: the fields lie beyond several page headers.
  const std::string list = VorbisCommentList(
      "vendor", {"COMMENT=" + std::string(700, 'c'), "ARTIST=Band", "TITLE=Song", "GENRE=Rock"});
  EXPECT_EQ(Read("A.OGG", OggVorbisFile(list, 8192, 300)), "Band-Song--17");
  // Cover art first, 100 KB over 4 KB pages.
  const std::string art = VorbisCommentList(
      "vendor", {"METADATA_BLOCK_PICTURE=" + std::string(100000, 'Q'), "ARTIST=Band", "ALBUM=Disc"});
  EXPECT_EQ(Read("B.OGG", OggVorbisFile(art)), "Band--Disc-12");
}

TEST_F(TagReadTest, OggMarkerMustLieInTheFirstWindow) {
  // An identification page padded out so that the comment header starts late.
  std::string file = OggVorbisFile(VorbisCommentList("v", {"ARTIST=A"}));
  EXPECT_EQ(Read("A.OGG", file), "A---12");
  std::string late = OggPage(7, 0, 0, 2, "\x01vorbis" + std::string(300, '\0')) + file.substr(58);
  EXPECT_EQ(Read("B.OGG", late), kNoTag);
  EXPECT_EQ(Read("C.OGG", "OggS" + AudioFiller(5000)), kNoTag);
}

// ---- FLAC ------------------------------------------------------------------------

TEST_F(TagReadTest, FlacBlocksBeforeTheComments) {
  const std::string comments = VorbisCommentList("vendor", {"ARTIST=A", "TITLE=T"});
  const std::string info = FlacBlock(kFlacStreamInfo, FlacStreamInfoBody());
  const std::string padding = FlacBlock(kFlacPadding, std::string(1024, '\0'), true);
  struct Case {
    const char* what;
    std::vector<std::string> blocks;
    const char* result;
  } cases[] = {
      {"large seek table first",
       {info, FlacBlock(kFlacSeekTable, std::string(18 * 4000, '\x11')),
        FlacBlock(kFlacVorbisComment, comments), padding},
       "A-T--12"},
      {"large padding first",
       {info, FlacBlock(kFlacPadding, std::string(200000, '\0')), FlacBlock(kFlacVorbisComment, comments),
        padding},
       "A-T--12"},
      {"application block first",
       {info, FlacBlock(kFlacApplication, "abcd1234"), FlacBlock(kFlacVorbisComment, comments), padding},
       "A-T--12"},
      {"picture first", {info, FlacBlock(kFlacPicture, std::string(500, 'P')), FlacBlock(kFlacVorbisComment, comments), padding},
       kNoTag},
      {"comments as the last block", {info, FlacBlock(kFlacVorbisComment, comments, true)}, kNoTag},
      {"last-block flag before the comments",
       {FlacBlock(kFlacStreamInfo, FlacStreamInfoBody(), true), FlacBlock(kFlacVorbisComment, comments), padding},
       kNoTag},
      {"no comments at all", {info, padding}, kNoTag},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("A.FLA", FlacFile(c.blocks)), c.result) << c.what;
}

TEST_F(TagReadTest, FlacChainThatRunsOffTheFile) {
  // Blocks without a last-block flag up to the end of the file.
  const std::string info = FlacBlock(kFlacStreamInfo, FlacStreamInfoBody());
  EXPECT_EQ(Read("A.FLA", FlacFile({info, FlacBlock(kFlacPadding, std::string(400, '\0'))}, 0)), kNoTag);
  // A block whose length points past the end.
  std::string far = "fLaC" + info + "\x01\xFF\xFF\xFF" + std::string(1000, '\0');
  EXPECT_EQ(Read("B.FLA", far), kNoTag);
  // Zero-length padding blocks all the way: the walk steps 4 bytes at a time.
  EXPECT_EQ(Read("C.FLA", "fLaC" + std::string(300000, '\0')), kNoTag);
}

TEST_F(TagReadTest, FlacCutInsideItsMetadata) {
  const std::string whole = FlacTaggedFile(VorbisCommentList("vendor", {"ARTIST=A", "TITLE=T"}), 0);
  // Without audio and padding the comment windows are short; the whole
  // file still reads up to where it was cut.
  // The comment list starts at 56; its windows fill from a cut at 311 on.
  for (size_t cut = 255; cut < 400; ++cut) {
    const std::string r = Read("A.FLA", whole.substr(0, cut));
    EXPECT_TRUE(r == kNoTag || r == "A---12" || r == "A-T--12") << cut << ": " << r;
  }
  for (size_t cut : {0, 1, 3, 4, 5, 8, 41, 42, 45, 46, 50, 254}) {
    EXPECT_EQ(Read("A.FLA", whole.substr(0, cut)), kNoTag) << cut;
  }
}

// ---- Damaged comment lists -----------------------------------------------------------

TEST_F(TagReadTest, VorbisLengthsNearTheTopOf32Bits) {
  // A vendor length that takes the list beyond the file.
  const std::string farVendor = VorbisCommentListRaw("", 1, {{8, "ARTIST=A"}});
  std::string list = farVendor;
  list[0] = '\xF0', list[1] = list[2] = list[3] = '\xFF';
  EXPECT_EQ(Read("A.OGG", OggVorbisFile(list)), kNoTag);
  EXPECT_EQ(Read("A.FLA", FlacTaggedFile(list)), kNoTag);
  // A comment length beyond the file after a good comment: what was found stays.
  // The title is then the rest of its window, cut to 30; the walk ends there.
  const std::string bad = VorbisCommentListRaw("v", 3, {{8, "ARTIST=A"}, {0xFFFFFFFF, "TITLE=T"}, {7, "ALBUM=L"}});
  for (const std::string& r : {Read("B.OGG", OggVorbisFile(bad)), Read("B.FLA", FlacTaggedFile(bad))}) {
    EXPECT_EQ(r.substr(0, 3), "A-T") << r;
    EXPECT_EQ(r.size(), 2 + 30 + 4u) << r;   // A, the title, an empty album, genre 12
    EXPECT_EQ(r.substr(r.size() - 4), "--12") << r;
  }
  // A length that is larger than the comment's window: the value ends with the window.
  const std::string wide = VorbisCommentListRaw("v", 1, {{0x7FFFFFFF, "TITLE=" + std::string(40, 'w')}});
  EXPECT_EQ(Read("C.OGG", OggVorbisFile(wide)), "-" + std::string(30, 'w') + "--12");
  // Lengths shorter than the key.
  const std::string shortKey = VorbisCommentListRaw("v", 2, {{3, "TIT"}, {8, "ARTIST=B"}});
  EXPECT_EQ(Read("D.OGG", OggVorbisFile(shortKey)), "B---12");
}

TEST_F(TagReadTest, CommentCountWithoutComments) {
  // 255 comments announced, then the file ends.
  const std::string list = VorbisCommentListRaw("v", 255, {});
  std::string file = "fLaC" + FlacBlock(kFlacStreamInfo, FlacStreamInfoBody()) +
                     FlacBlock(kFlacVorbisComment, list) + std::string(250, '\0');
  EXPECT_EQ(Read("A.FLA", file), kNoTag);
  // 255 comments announced over zeros: 255 empty comments.
  EXPECT_EQ(Read("B.FLA", FlacTaggedFile(list + std::string(2000, '\0'))), kNoTag);
  EXPECT_EQ(Read("B.OGG", OggVorbisFile(list)), kNoTag);
}

// ---- APEv2 ---------------------------------------------------------------------------

TEST_F(TagReadTest, ApeItemsIgnoreKeyCase) {
  const std::string tag = ApeTag({ApeItem("Artist", "Band"), ApeItem("TITLE", "Song"),
                                  ApeItem("album", "Disc"), ApeItem("Genre", "Trance"), ApeItem("Year", "1999")});
  EXPECT_EQ(Read("A.APE", AudioFiller(3000) + tag), "Band-Song-Disc-31");
  EXPECT_EQ(Read("B.APE", AudioFiller(3000) + ApeTag({ApeItem("Year", "1999")})), kNoTag);
  // A header in front of the items changes nothing.
  EXPECT_EQ(Read("C.MPC", AudioFiller(3000) + ApeTag({ApeItem("Title", "Song")}, true)), "-Song--12");
}

TEST_F(TagReadTest, ApeValuesAreCutConvertedAndLoseAFinalNul) {
  const std::string tag = ApeTag({ApeItem("Title", std::string("Song\0", 5)),
                                  ApeItem("Artist", "Mot\xC3\xB6rhead " + std::string(40, 'x')),
                                  ApeItem("Album", "Best-Of")});
  EXPECT_EQ(Read("A.APE", AudioFiller(500) + tag), "Mot\x94rhead " + std::string(20, 'x') + "-Song-Best-Of-12");   // the dash of a value stays
}

TEST_F(TagReadTest, ApeCoverArtBeforeTheTitle) {
  const std::string tag = ApeTag({ApeItem("Cover Art (Front)", std::string(70000, '\x7F'), 2),
                                  ApeItem("Title", "After The Art"), ApeItem("Artist", "Band")});
  EXPECT_EQ(Read("A.APE", AudioFiller(5000) + tag), "Band-After The Art--12");
  // Many small items: more than one window of them.
  std::vector<std::string> items;
  for (int k = 0; k < 40; ++k) items.push_back(ApeItem("Comment" + std::to_string(k), "some text here"));
  items.push_back(ApeItem("Album", "Last"));
  EXPECT_EQ(Read("B.APE", AudioFiller(5000) + ApeTag(items)), "--Last-12");
}

TEST_F(TagReadTest, ApeSizesThatDoNotFit) {
  const std::string items = ApeItem("Title", "T") + ApeItem("Artist", "A");
  auto withFooter = [&](uint32_t size) { return AudioFiller(1000) + items + ApeFooter(size, 2); };
  const uint32_t right = uint32_t(items.size() + 32);
  EXPECT_EQ(Read("A.APE", withFooter(right)), "A-T--12");
  for (uint32_t size : {0u, 31u, 32u, 0xFFFFFFFFu, 0xFFFFFFE0u, 0x80000000u, uint32_t(1000 + right + 1)}) {
    const std::string r = Read("A.APE", withFooter(size));
    EXPECT_EQ(r, kNoTag) << size;
  }
  // A size reaching into the audio before the items: whatever the filler
  // gives, the reader stays inside the file and ends.
  (void)Read("A.APE", withFooter(right + 600));
  // A value size near 2^32: the value is the rest of the window, and the
  // walk ends after that item (the album is never reached).
  std::string huge = ApeItem("Title", "T");
  huge[0] = huge[1] = huge[2] = huge[3] = '\xFF';
  const std::string three = ApeItem("Artist", "A") + huge + ApeItem("Album", "L");
  EXPECT_EQ(Read("B.APE", AudioFiller(500) + three + ApeFooter(uint32_t(three.size() + 32), 3)),
            "A-T        Album L--12");
  // A key without its NUL inside the tag.
  const std::string noNul = std::string("\x01\0\0\0\0\0\0\0", 8) + std::string(300, 'K');
  EXPECT_EQ(Read("C.APE", AudioFiller(500) + noNul + ApeFooter(uint32_t(noNul.size() + 32), 1)), kNoTag);
}

// ---- Short and empty files ---------------------------------------------------------------

TEST_F(TagReadTest, ShortFilesOfEveryKindHaveNoTag) {
  const std::string samples[] = {
      AudioFiller(200) + Id3v1Tag("T", "A", "L", 1),
      OggVorbisFile(VorbisCommentList("v", {"ARTIST=A"}), 0),
      FlacTaggedFile(VorbisCommentList("v", {"ARTIST=A"}), 0),
      AudioFiller(100) + ApeTag({ApeItem("Artist", "A")}),
  };
  const char* const names[] = {"A.MP3", "A.MP2", "A.OGG", "A.FLA", "A.APE", "A.MPC", "A.WAV"};
  for (const char* name : names) {
    for (const std::string& s : samples) {
      for (size_t n : {0, 1, 2, 3, 4, 7, 8, 11, 16, 31, 32, 33, 64, 127}) {
        EXPECT_EQ(Read(name, s.substr(0, std::min(n, s.size()))), kNoTag) << name << " " << n;
      }
    }
  }
}

TEST_F(TagReadTest, ReadersTakeAnOpenFileAnywhere) {
  pc.WriteFile("A.OGG", OggVorbisFile(VorbisCommentList("v", {"ARTIST=A"})));
  const DosHandle h = DosOpen("C:\\A.OGG", kOpenRead);
  ASSERT_NE(h, kNoFile);
  DosSeek(h, 1000, kSeekSet);
  EXPECT_EQ(TagReadVorbis(h), "A---12");
  EXPECT_EQ(TagReadApe(h), kNoTag);
  EXPECT_EQ(TagReadId3v1(h), kNoTag);
  EXPECT_EQ(TagReadVorbis(h), "A---12");
  DosClose(h);
}

// ---- Genres ----------------------------------------------------------------------------

TEST(TagGenreTest, NamesAndNumbers) {
  struct Case {
    const char* text;
    uint8_t number;
  } cases[] = {
      {"BLUES", 0},       {"blues", 0},          {"Rock", 17},       {"rock & roll", 78},
      {"Psychadelic", 67}, {"Psychedelic", 12},   {"BEBOB", 85},      {"Trash Metal", 144},
      {"synthpop", 147},  {"", 12},              {"other", 12},      {" Rock", 12},
      {"Jazz+Funk", 29},  {"Euro-Techno", 25},   {"Top 40", 60},     {"Christian Gangsta Rap", 136},
  };
  for (const Case& c : cases) EXPECT_EQ(TagGenreNumber(c.text), c.number) << c.text;
  EXPECT_STREQ(GenreNames[0], "BLUES");
  EXPECT_STREQ(GenreNames[92], "PROGESSIVE ROCK");
  EXPECT_STREQ(GenreNames[140], "CONTEMPORARY CHRISTIAN");
  EXPECT_STREQ(GenreNames[147], "SYNTHPOP");
  for (int k = 0; k < kGenreCount; ++k) {
    EXPECT_EQ(TagGenreNumber(GenreNames[k]), k) << GenreNames[k];   // each name once
    EXPECT_LE(std::string(GenreNames[k]).size(), 22u);
  }
}

TEST(TagCleanFieldTest, Rules) {
  EXPECT_EQ(TagCleanField(std::string("A_B-C\0 \0 ", 9)), "A B C");
  EXPECT_EQ(TagCleanField(std::string("\0\0  \0", 5)), "");
  EXPECT_EQ(TagCleanField(std::string("A\0B", 3)), std::string("A\0B", 3));   // only trailing NULs go
}

}  // namespace
