// The tag readers: ID3v1 (in each character set, UTF-8 among them), ID3v2
// 2.2-2.4 (encodings, genres, unsynchronisation, extended header, footer,
// sizes that do not fit, what is read), Vorbis comments in Ogg and FLAC
// files, Opus comments, MP4 items, APEv2, the genre names, and files that
// are short, cut or lie about their lengths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/tag_read.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/audio_files.h"
#include "tests/support/sim_pc.h"
#include "tests/support/tag_files.h"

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

// The bytes of a literal, NULs included.
template <size_t N>
std::string B(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int k = 0; k < n; ++k) r += s;
  return r;
}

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

TEST_F(TagReadTest, Id3v1NeedsTagInTheLast128Bytes) {
  // The start of an ID3v2 header without a tag behind it is no ID3v1 tag.
  EXPECT_EQ(Read("V2.MP3", "ID3\x03" + AudioFiller(2000)), kNoTag);
  // The tag must be the very last 128 bytes.
  EXPECT_EQ(Read("LATE.MP3", AudioFiller(500) + Id3v1Tag("T", "A", "L", 1) + "X"), kNoTag);
  // A file of exactly the tag is read; a byte less is too short.
  const std::string tag = Id3v1Tag("T", "A", "L", 1);
  EXPECT_EQ(Read("ONLY.MP3", tag), "A-T-L-1");
  EXPECT_EQ(Read("CUT.MP3", tag.substr(1)), kNoTag);
}

// ---- ID3v1 read as UTF-8 ----------------------------------------------------------------

// Under auto (the default) a tag whose title, artist and album are valid
// UTF-8 with at least one character beyond ASCII is read as UTF-8; any other
// is code page 437, taken as it is. utf8 always reads UTF-8 (a byte that is
// no UTF-8 is read as Windows-1252, as in Vorbis values); cp437 never does.
TEST_F(TagReadTest, Id3v1Utf8UnderAutoUtf8AndCp437) {
  const std::string cut = "a" + Repeat("\xC3\xA9", 14) + "\xC3";   // 30 bytes, the last sequence cut
  struct Case {
    uint8_t charset;
    std::string title, artist, info;
  } cases[] = {
      {kId3v1Auto, "J\xC3\xB3ga", "Bj\xC3\xB6rk", "Bj\x94rk-J\xA2ga--1"},
      {kId3v1Utf8, "J\xC3\xB3ga", "Bj\xC3\xB6rk", "Bj\x94rk-J\xA2ga--1"},
      {kId3v1Cp437, "J\xC3\xB3ga", "Bj\xC3\xB6rk", "Bj\xC3\xB6rk-J\xC3\xB3ga--1"},
      // Code page 437 bytes are no UTF-8: auto keeps them, utf8 reads them as Windows-1252.
      {kId3v1Auto, "B\x94SE", "\x8E\xE9", "\x8E\xE9-B\x94SE--1"},
      {kId3v1Utf8, "B\x94SE", "\x8E\xE9", "Z\x82-B\"SE--1"},
      {kId3v1Cp437, "B\x94SE", "\x8E\xE9", "\x8E\xE9-B\x94SE--1"},
      // ASCII alone reads the same in each.
      {kId3v1Auto, "Plain", "Text", "Text-Plain--1"},
      {kId3v1Utf8, "Plain", "Text", "Text-Plain--1"},
      // One field that is no UTF-8 makes the whole tag code page 437.
      {kId3v1Auto, "B\x94SE", "Bj\xC3\xB6rk", "Bj\xC3\xB6rk-B\x94SE--1"},
      // A sequence cut by the field's 30 bytes is left out; one that ends a
      // shorter field is no UTF-8 (a Latin-1 letter at the end).
      {kId3v1Auto, cut, "X", "X-a" + std::string(14, '\x82') + "--1"},
      {kId3v1Utf8, cut, "X", "X-a" + std::string(14, '\x82') + "--1"},
      {kId3v1Auto, "Caf\xE9", "X", "X-Caf\xE9--1"},
      {kId3v1Auto, "\xE9t\xE9", "X", "X-\xE9t\xE9--1"},
      // A folded dash is cleaned like any other.
      {kId3v1Auto, "AC\xE2\x80\x93" "DC", "Mot\xC3\xB6rhead", "Mot\x94rhead-AC DC--1"},
      {kId3v1Auto, Repeat("\xE2\x80\xA6", 10), "X", "X-" + Repeat("...", 10) + "--1"},
  };
  for (const Case& c : cases) {
    pc.Settings().id3v1Charset = c.charset;
    EXPECT_EQ(Read("SONG.MP3", AudioFiller(400) + Id3v1Tag(c.title, c.artist, "", 1)), c.info)
        << int(c.charset) << " " << c.title;
  }
  // The album takes part too.
  pc.Settings().id3v1Charset = kId3v1Auto;
  EXPECT_EQ(Read("SONG.MP3", AudioFiller(400) + Id3v1Tag("T", "A", "Homog\xC3\xA9nic", 2)), "A-T-Homog\x82nic-2");
  EXPECT_EQ(MachineSettingsRecord().id3v1Charset, kId3v1Auto);
}

// ---- ID3v2 ---------------------------------------------------------------------------

// Frame names of each version: artist, title, album, genre.
std::string Id3Name(uint8_t version, int k) {
  static const char* const names[2][4] = {{"TP1", "TT2", "TAL", "TCO"}, {"TPE1", "TIT2", "TALB", "TCON"}};
  return names[version == 2 ? 0 : 1][k];
}

// A text in one of the encodings: 0 Latin-1, 1 UTF-16 LE with BOM, 11
// UTF-16 BE with BOM, 21 UTF-16 without BOM (little-endian), 2 UTF-16BE,
// 3 UTF-8; `latin1` and `utf16` are the same text.
struct Encoded {
  uint8_t byte;       // the frame's encoding byte
  std::string text;
};
Encoded Encode(int form, const std::string& latin1, std::u16string_view utf16, const std::string& utf8) {
  switch (form) {
    case 0: return {0, latin1};
    case 1: return {1, "\xFF\xFE" + Utf16Bytes(utf16, false)};
    case 11: return {1, "\xFE\xFF" + Utf16Bytes(utf16, true)};
    case 21: return {1, Utf16Bytes(utf16, false)};
    case 2: return {2, Utf16Bytes(utf16, true)};
    default: return {3, utf8};
  }
}

std::string TextFrame(uint8_t version, int k, const Encoded& e) {
  return Id3v2TextFrame(version, Id3Name(version, k), e.byte, e.text);
}

// Each version reads each encoding (2.2 and 2.3 define only the first two;
// the others are read there too).
TEST_F(TagReadTest, Id3v2EveryVersionAndEncoding) {
  for (uint8_t version : {2, 3, 4}) {
    for (int form : {0, 1, 11, 21, 2, 3}) {
      const std::string frames =
          TextFrame(version, 0, Encode(form, "Bj\xF6rk", u"Bj\u00F6rk", "Bj\xC3\xB6rk")) +
          TextFrame(version, 1, Encode(form, "J\xF3ga", u"J\u00F3ga", "J\xC3\xB3ga")) +
          TextFrame(version, 2, Encode(form, "Homogenic", u"Homogenic", "Homogenic")) +
          TextFrame(version, 3, Encode(form, "Rock", u"Rock", "Rock"));
      EXPECT_EQ(Read("SONG.MP3", Id3v2Mp3File(Id3v2Tag(version, 0, frames, 200))), "Bj\x94rk-J\xA2ga-Homogenic-17")
          << int(version) << " " << form;
    }
  }
}

TEST_F(TagReadTest, Id3v2Texts) {
  const std::string nul2("\0\0", 2);
  struct Case {
    const char* what;
    uint8_t encoding;
    std::string text;
    std::string artist;   // the info text's artist
  } cases[] = {
      {"Latin-1 ends at its NUL", 0, std::string("First\0Second", 12), "First"},
      {"Windows-1252 quotes in Latin-1", 0, "\x93Hi\x94", "\"Hi\""},
      {"UTF-16 ends at its NUL pair", 1, "\xFF\xFE" + Utf16Bytes(u"One", false) + nul2 + Utf16Bytes(u"Two", false), "One"},
      {"a NUL byte inside a unit is no end", 2, Utf16Bytes(u"\u0100A", true), "AA"},
      {"surrogate pair", 2, Utf16Bytes(u"A\U0001F3B5B", true), "A?B"},
      {"lone surrogate", 1, "\xFF\xFE" + Utf16Bytes(u"A", false) + B("\x00\xD8") + Utf16Bytes(u"B", false), "A?B"},
      {"odd last byte", 2, Utf16Bytes(u"AB", true) + "C", "AB"},
      {"Cyrillic has no code", 3, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "????"},
      {"UTF-8 BOM", 3, "\xEF\xBB\xBFPlain", "Plain"},
      {"dashes and underscores become blanks", 3, "AC-DC_Live", "AC DC Live"},
      {"trailing blanks go", 0, "Band   ", "Band"},
      {"cut to 30", 3, std::string(40, 'x'), std::string(30, 'x')},
      {"UTF-16 cut to 30 after folding", 2, Utf16Bytes(std::u16string(20, u'\u2026'), true), std::string(30, '.')},
      {"controls become blanks", 0, "A\x01" "B", "A B"},
  };
  for (const Case& c : cases) {
    const std::string frames = Id3v2TextFrame(4, "TPE1", c.encoding, c.text) + Id3v2TextFrame(4, "TIT2", 0, "T");
    EXPECT_EQ(Read("SONG.MP3", Id3v2Mp3File(Id3v2Tag(4, 0, frames))), c.artist + "-T--12") << c.what;
  }
  // An encoding byte of no encoding gives no text; the frame counts as read.
  EXPECT_EQ(Read("SONG.MP3", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TPE1", 7, "A")))), kNoTag);
  EXPECT_EQ(Read("SONG.MP3", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TPE1", 7, "A") +
                                                            Id3v2TextFrame(3, "TALB", 0, "L")))),
            "--L-12");
}

TEST_F(TagReadTest, Id3v2Genres) {
  struct Case {
    std::string tcon;
    int genre;
  } cases[] = {
      {"(17)", 17},       {"17", 17},         {"Rock", 17},          {"rock", 17},        {"(17)Rock", 17},
      {"(17)Jazz", 17},   {"(9)Metal", 9},    {"017", 17},           {"(0)", 0},          {"Blues", 0},
      {"hip-hop", 7},     {"Hip Hop", 12},    {"Polka Metal", 12},   {"(255)", 255},      {"(256)", 12},
      {"300", 12},        {"(RX)", 12},       {"(CR)Jazz", 8},       {"(RX)(17)", 17},    {"((Rock)", 12},
      {"(17", 12},        {"(", 12},          {" Rock", 12},         {"Rock ", 12},       {"()", 12},
      {std::string("17\0Rock", 7), 17},       {std::string("Jazz\0(17)", 9), 8},         {"Trash Metal", 144},
      {"SYNTHPOP", 147},  {"Other", 12},
  };
  for (const Case& c : cases) {
    const std::string frames = Id3v2TextFrame(4, "TPE1", 0, "A") + Id3v2TextFrame(4, "TCON", 0, c.tcon);
    EXPECT_EQ(Read("SONG.MP3", Id3v2Mp3File(Id3v2Tag(4, 0, frames))), "A---" + std::to_string(c.genre)) << c.tcon;
  }
  // A genre alone is a tag; an empty genre is none.
  EXPECT_EQ(Read("A.MP3", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TCON", 0, "(8)")))), "---8");
  EXPECT_EQ(Read("B.MP3", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TCON", 0, "")))), kNoTag);
  EXPECT_EQ(Read("C.MP3", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TCON", 1, "\xFF\xFE" +
                                                                                     Utf16Bytes(u"(31)", false))))),
            "---31");
  EXPECT_EQ(Read("D.MP3", Id3v2Mp3File(Id3v2Tag(2, 0, Id3v2TextFrame(2, "TCO", 0, "Jazz")))), "---8");
}

// Unsynchronisation: of the whole tag in 2.2 and 2.3 (frame headers and
// sizes included), of each frame that says so in 2.4, and of every frame in
// 2.4 when the tag's flag says so.
TEST_F(TagReadTest, Id3v2Unsynchronisation) {
  const std::string utf16 = "\xFF\xFE" + Utf16Bytes(u"Bj\u00F6rk", false);   // FF FE: unsynchronised
  // A frame of 255 bytes: its size ends in FFh before the flags' 00h.
  const std::string filler = Id3v2Frame(3, "TXXX", std::string(1, '\0') + std::string(254, '\xFF'));
  const std::string filler2 = Id3v2Frame(2, "TXX", std::string(1, '\0') + std::string(254, '\xFF'));
  for (uint8_t version : {2, 3}) {
    const std::string frames = (version == 2 ? filler2 : filler) + Id3v2TextFrame(version, Id3Name(version, 0), 1, utf16) +
                               Id3v2TextFrame(version, Id3Name(version, 1), 0, std::string("Caf\xFF\0", 5)) +
                               Id3v2TextFrame(version, Id3Name(version, 3), 0, "(17)");
    const std::string unsynced = Id3Unsynchronise(frames);
    ASSERT_GT(unsynced.size(), frames.size() + 250);
    EXPECT_EQ(Read("U.MP3", Id3v2Mp3File(Id3v2Tag(version, 0x80, unsynced, 50))), "Bj\x94rk-Caf\x98--17")
        << int(version);
    // Read without the flag, the same bytes are other frames.
    EXPECT_NE(Read("U.MP3", Id3v2Mp3File(Id3v2Tag(version, 0, unsynced, 50))), "Bj\x94rk-Caf\x98--17")
        << int(version);
  }
  // 2.4: the frame's flag 02h, with or without the data length indicator (01h).
  const std::string body = std::string(1, '\x01') + utf16;
  const std::string frame = Id3v2Frame(4, "TPE1", Id3Unsynchronise(body), 0x02);
  const std::string withLength = Id3v2Frame(4, "TPE1", Id3Syncsafe(uint32_t(body.size())) + Id3Unsynchronise(body), 0x03);
  const std::string title = Id3v2Frame(4, "TIT2", Id3Unsynchronise(std::string("\x00" "Caf\xFF", 5)), 0x02);
  EXPECT_EQ(Read("A.MP3", Id3v2Mp3File(Id3v2Tag(4, 0, frame + title))), "Bj\x94rk-Caf\x98--12");
  EXPECT_EQ(Read("B.MP3", Id3v2Mp3File(Id3v2Tag(4, 0, withLength + title))), "Bj\x94rk-Caf\x98--12");
  // The tag's flag in 2.4: every frame is unsynchronised (whether or not its own flag says so).
  EXPECT_EQ(Read("C.MP3", Id3v2Mp3File(Id3v2Tag(4, 0x80, frame + title))), "Bj\x94rk-Caf\x98--12");
  const std::string unflagged = Id3v2Frame(4, "TPE1", Id3Unsynchronise(body));
  EXPECT_EQ(Read("D.MP3", Id3v2Mp3File(Id3v2Tag(4, 0x80, unflagged))), "Bj\x94rk---12");
  // Without any flag the inserted 00h stays: the BOM is broken, the text read as UTF-16LE without BOM.
  EXPECT_NE(Read("E.MP3", Id3v2Mp3File(Id3v2Tag(4, 0, unflagged))), "Bj\x94rk---12");
}

TEST_F(TagReadTest, Id3v2ExtendedHeaderAndFooter) {
  const std::string frames = Id3v2TextFrame(3, "TPE1", 0, "A") + Id3v2TextFrame(3, "TIT2", 0, "T");
  const std::string frames4 = Id3v2TextFrame(4, "TPE1", 0, "A") + Id3v2TextFrame(4, "TIT2", 0, "T");
  // 2.3: the size counts what follows it (6, or 10 with a CRC).
  const std::string ext3 = BigEndianBytes(6, 4) + std::string(6, '\0');
  const std::string ext3Crc = BigEndianBytes(10, 4) + "\x80" + std::string(5, '\0') + "\x12\x34\x56\x78";
  // 2.4: syncsafe, counting itself; flag bytes, then a CRC of 5 bytes.
  const std::string ext4 = Id3Syncsafe(6) + "\x01" + std::string(1, '\0');
  const std::string ext4Crc = Id3Syncsafe(12) + "\x01\x20\x05" + "\x01\x02\x03\x04\x05";
  struct Case {
    const char* what;
    std::string file;
    std::string info;
  } cases[] = {
      {"2.3 extended header", Id3v2Mp3File(Id3v2Tag(3, 0x40, ext3 + frames, 30)), "A-T--12"},
      {"2.3 extended header with CRC", Id3v2Mp3File(Id3v2Tag(3, 0x40, ext3Crc + frames)), "A-T--12"},
      {"2.3 extended header, unsynchronised tag",
       Id3v2Mp3File(Id3v2Tag(3, 0xC0, Id3Unsynchronise(ext3Crc + frames))), "A-T--12"},
      {"2.4 extended header", Id3v2Mp3File(Id3v2Tag(4, 0x40, ext4 + frames4)), "A-T--12"},
      {"2.4 extended header with CRC", Id3v2Mp3File(Id3v2Tag(4, 0x40, ext4Crc + frames4, 10)), "A-T--12"},
      {"2.3 extended header past the tag",
       Id3v2Mp3File(Id3v2Tag(3, 0x40, BigEndianBytes(0x7FFFFFFF, 4) + frames)), kNoTag},
      {"2.3 extended header as large as the rest of the tag",
       Id3v2Mp3File(Id3v2Tag(3, 0x40, BigEndianBytes(frames.size(), 4) + frames)), kNoTag},
      {"2.4 extended header smaller than its size field", Id3v2Mp3File(Id3v2Tag(4, 0x40, Id3Syncsafe(3) + frames4)),
       kNoTag},
      {"2.4 extended header cut by the tag", Id3v2Mp3File(Id3v2Tag(4, 0x40, Id3Syncsafe(6).substr(0, 3), 0, 3)),
       kNoTag},
      // 2.2's bit 40h is compression, of a kind never defined: no tag.
      {"2.2 compressed", Id3v2Mp3File(Id3v2Tag(2, 0x40, Id3v2TextFrame(2, "TP1", 0, "A"))), kNoTag},
      // A 2.4 tag with its footer in front of the audio.
      {"2.4 footer", Id3v2Mp3File(Id3v2Tag(4, 0x10, frames4) + Id3v2Footer(uint32_t(frames4.size()))), "A-T--12"},
      // A 2.4 tag appended to the file, found by its footer at the end.
      {"appended 2.4 tag", AudioFiller(3000) + Id3v2Tag(4, 0x10, frames4) + Id3v2Footer(uint32_t(frames4.size())),
       "A-T--12"},
      {"appended tag after a long file",
       AudioFiller(100000) + Id3v2Tag(4, 0x10, frames4, 20) + Id3v2Footer(uint32_t(frames4.size() + 20)), "A-T--12"},
      {"footer whose size leaves the file", AudioFiller(300) + Id3v2Footer(100000), kNoTag},
      {"footer whose size misses the header",
       AudioFiller(3000) + Id3v2Tag(4, 0x10, frames4) + Id3v2Footer(uint32_t(frames4.size() + 1)), kNoTag},
      {"footer alone", Id3v2Footer(0) + Id3v2Footer(0), kNoTag},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("X.MP3", c.file), c.info) << c.what;
}

// Every size is checked: against the tag, the tag against the file.
TEST_F(TagReadTest, Id3v2SizesThatDoNotFit) {
  const std::string a = Id3v2TextFrame(3, "TPE1", 0, "A");
  const std::string t = Id3v2TextFrame(3, "TIT2", 0, "T");
  const std::string a4 = Id3v2TextFrame(4, "TPE1", 0, "A");
  const std::string t4 = Id3v2TextFrame(4, "TIT2", 0, "T");
  struct Case {
    const char* what;
    std::string file;
    std::string info;
  } cases[] = {
      {"tag larger than the file", Id3v2Tag(3, 0, t + a, 0, 0x0FFFFFFF), "A-T--12"},
      {"tag larger than the file, a frame cut by its end", Id3v2Tag(3, 0, t + a, 0, 5000).substr(0, 10 + t.size() + 11),
       "-T--12"},
      {"tag size with a high bit", Id3v2Mp3File("ID3\x03" + std::string(2, '\0') + B("\x00\x00\x80\x10") + t + a), kNoTag},
      {"frame size past the tag", Id3v2Mp3File(Id3v2Tag(3, 0, t + Id3v2Frame(3, "TPE1", B("\x00" "A"), 0, 5000))), "-T--12"},
      {"frame size near 2^32", Id3v2Mp3File(Id3v2Tag(3, 0, t + Id3v2Frame(3, "TPE1", B("\x00" "A"), 0, 0xFFFFFFFF) + a)),
       "-T--12"},
      {"frame size one past the tag", Id3v2Mp3File(Id3v2Tag(3, 0, t + Id3v2Frame(3, "TPE1", B("\x00" "A"), 0, 3))),
       "-T--12"},
      {"frame ending exactly with the tag", Id3v2Mp3File(Id3v2Tag(3, 0, t + a)), "A-T--12"},
      {"empty frame", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2Frame(3, "TIT2", "") + a)), "A---12"},
      {"frame of only its encoding", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2Frame(3, "TIT2", std::string(1, '\0')) + a)),
       "A---12"},
      {"empty 2.2 frame", Id3v2Mp3File(Id3v2Tag(2, 0, Id3v2Frame(2, "TT2", "") + Id3v2TextFrame(2, "TP1", 0, "A"))),
       "A---12"},
      {"2.4 frame of only its data length", Id3v2Mp3File(Id3v2Tag(4, 0, Id3v2Frame(4, "TIT2", Id3Syncsafe(0), 0x01) + a4)),
       "A---12"},
      {"frame header cut by the tag", Id3v2Mp3File(Id3v2Tag(3, 0, t + a.substr(0, 6))), "-T--12"},
      {"padding ends the frames", Id3v2Mp3File(Id3v2Tag(3, 0, t + std::string(20, '\0') + a)), "-T--12"},
      {"a frame name that is none", Id3v2Mp3File(Id3v2Tag(3, 0, t + Id3v2TextFrame(3, "tpe1", 0, "B") + a)), "-T--12"},
      {"empty tag", Id3v2Mp3File(Id3v2Tag(3, 0, "")), kNoTag},
      {"padding only", Id3v2Mp3File(Id3v2Tag(4, 0, "", 1000)), kNoTag},
      {"other frames only", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TYER", 0, "2004"))), kNoTag},
      {"version 5", Id3v2Mp3File(Id3v2Tag(5, 0, t4)), kNoTag},
      {"version 1", Id3v2Mp3File(Id3v2Tag(1, 0, t)), kNoTag},
      {"revision FFh", Id3v2Mp3File("ID3\x03\xFF" + std::string(1, '\0') + Id3Syncsafe(uint32_t(t.size())) + t), kNoTag},
      {"header only", "ID3\x03" + std::string(6, '\0'), kNoTag},
      {"header cut", std::string("ID3\x03\x00\x00\x00", 7), kNoTag},
      // The first frame of a kind wins.
      {"two titles", Id3v2Mp3File(Id3v2Tag(3, 0, t + Id3v2TextFrame(3, "TIT2", 0, "Second"))), "-T--12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("X.MP3", c.file), c.info) << c.what;
}

// Frames of the format flags: compressed and encrypted ones are passed over,
// a grouping byte or data length is stepped over; 2.4 sizes that a tagger
// wrote as plain numbers are still followed.
TEST_F(TagReadTest, Id3v2FrameFlagsAndPlainSizes) {
  const std::string a3 = Id3v2TextFrame(3, "TPE1", 0, "A");
  const std::string a4 = Id3v2TextFrame(4, "TPE1", 0, "A");
  struct Case {
    const char* what;
    std::string tag;
    std::string info;
  } cases[] = {
      {"2.3 compressed", Id3v2Tag(3, 0, Id3v2Frame(3, "TIT2", BigEndianBytes(2, 4) + "\x78\x9C\x01", 0x80) + a3), "A---12"},
      {"2.3 encrypted", Id3v2Tag(3, 0, Id3v2Frame(3, "TIT2", B("\x80\x00T"), 0x40) + a3), "A---12"},
      {"2.3 grouping", Id3v2Tag(3, 0, Id3v2Frame(3, "TIT2", B("\x07\x00T"), 0x20) + a3), "A-T--12"},
      {"2.4 compressed", Id3v2Tag(4, 0, Id3v2Frame(4, "TIT2", Id3Syncsafe(2) + "\x78\x9C", 0x09) + a4), "A---12"},
      {"2.4 encrypted", Id3v2Tag(4, 0, Id3v2Frame(4, "TIT2", B("\x80\x00T"), 0x04) + a4), "A---12"},
      {"2.4 grouping", Id3v2Tag(4, 0, Id3v2Frame(4, "TIT2", B("\x07\x00T"), 0x40) + a4), "A-T--12"},
      {"2.4 grouping and data length", Id3v2Tag(4, 0, Id3v2Frame(4, "TIT2", "\x07" + Id3Syncsafe(2) + B("\x00T"), 0x41) + a4),
       "A-T--12"},
      // 300 as a plain number reads 172 syncsafe, inside the frame: the plain reading is taken.
      {"2.4 plain size",
       Id3v2Tag(4, 0, "TXXX" + BigEndianBytes(300, 4) + std::string(3, '\0') + std::string(299, 'x') + a4), "A---12"},
      // A size byte of 80h or more is never syncsafe.
      {"2.4 plain size with a high byte", Id3v2Tag(4, 0, std::string("TXXX") + BigEndianBytes(200, 4) + std::string(2, '\0') +
                                                              std::string(200, 'x') + a4),
       "A---12"},
      // A syncsafe size that leads to the next frame is kept.
      {"2.4 syncsafe size", Id3v2Tag(4, 0, Id3v2Frame(4, "TXXX", std::string(300, 'x')) + a4), "A---12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("X.MP3", Id3v2Mp3File(c.tag)), c.info) << c.what;
}

// ID3v1 comes first: a file with both keeps its ID3v1 tag, read in one read
// of the last 128 bytes.
TEST_F(TagReadTest, Id3v1IsKeptOverId3v2) {
  const std::string v2 = Id3v2Tag(3, 0, Id3v2TextFrame(3, "TPE1", 0, "V2 Artist") + Id3v2TextFrame(3, "TIT2", 0, "V2"));
  EXPECT_EQ(Read("A.MP3", v2 + AudioFiller(5000) + Id3v1Tag("V1", "V1 Artist", "", 2)), "V1 Artist-V1--2");
  EXPECT_EQ(TagReadLastCost().reads, 1u);
  EXPECT_EQ(TagReadLastCost().bytes, 128u);
  // Even an ID3v1 tag of empty fields is a tag.
  EXPECT_EQ(Read("B.MP3", v2 + AudioFiller(5000) + Id3v1Tag("", "", "", 255)), "---255");
  // Without it the ID3v2 tag is read; MP2 files alike.
  EXPECT_EQ(Read("C.MP3", v2 + AudioFiller(5000)), "V2 Artist-V2--12");
  EXPECT_EQ(Read("C.MP2", v2 + AudioFiller(5000)), "V2 Artist-V2--12");
  // TagReadId3v1 stays ID3v1 alone; TagReadId3v2 reads the ID3v2 tag of either file.
  for (const char* name : {"A.MP3", "C.MP3"}) {
    const DosHandle h = DosOpen(std::string("C:\\") + name, kOpenRead);
    ASSERT_NE(h, kNoFile);
    EXPECT_EQ(TagReadId3v1(h), name[0] == 'A' ? "V1 Artist-V1--2" : kNoTag);
    EXPECT_EQ(TagReadId3v2(h), "V2 Artist-V2--12");
    DosClose(h);
  }
}

// One read of the end for the ID3v1 tag, one of the start that takes the
// header and the frames behind it; more only for frames beyond that first
// block, and none after the four are found. The file is never read whole.
TEST_F(TagReadTest, Id3v2ReadsOnlyTheBytesItNeeds) {
  const std::string four = Id3v2TextFrame(3, "TPE1", 0, "A") + Id3v2TextFrame(3, "TIT2", 0, "T") +
                           Id3v2TextFrame(3, "TALB", 0, "L") + Id3v2TextFrame(3, "TCON", 0, "(17)");
  const std::string big = Id3v2Frame(3, "TXXX", std::string(1, '\0') + std::string(300000, 'x'));
  const std::string art = Id3v2Frame(3, "APIC", std::string(200000, 'P'));
  struct Case {
    const char* what;
    std::string tag;
    uint32_t reads;
  } cases[] = {
      {"four frames in front", Id3v2Tag(3, 0, four, 1000), 2},
      {"four frames, then a large one", Id3v2Tag(3, 0, four + big), 2},
      {"cover art first", Id3v2Tag(3, 0, art + four), 3},
      {"a 2.4 tag with cover art", Id3v2Tag(4, 0, Id3v2Frame(4, "APIC", std::string(200000, 'P')) +
                                                      Id3v2TextFrame(4, "TPE1", 0, "A") + Id3v2TextFrame(4, "TIT2", 0, "T") +
                                                      Id3v2TextFrame(4, "TALB", 0, "L") + Id3v2TextFrame(4, "TCON", 0, "17")),
       3},
  };
  for (const Case& c : cases) {
    const std::string file = Id3v2Mp3File(c.tag, 1000000);
    EXPECT_EQ(Read("BIG.MP3", file), "A-T-L-17") << c.what;
    EXPECT_EQ(TagReadLastCost().reads, c.reads) << c.what;
    EXPECT_LE(TagReadLastCost().bytes, 128u + c.reads * 4096u) << c.what;
  }
  // A file smaller than a block: the end, then the whole of it.
  EXPECT_EQ(Read("SMALL.MP3", Id3v2Mp3File(Id3v2Tag(3, 0, four), 500)), "A-T-L-17");
  EXPECT_EQ(TagReadLastCost().reads, 2u);
  // An unsynchronised tag is read through up to the last frame it needs.
  EXPECT_EQ(Read("U.MP3", Id3v2Mp3File(Id3v2Tag(3, 0x80, Id3Unsynchronise(art + four)), 1000000)), "A-T-L-17");
  EXPECT_LT(TagReadLastCost().bytes, 250000u);
}

// Files cut anywhere in their tag, and tags of every version cut anywhere:
// the reader ends inside the data with the values it found.
TEST_F(TagReadTest, Id3v2CutAnywhere) {
  for (uint8_t version : {2, 3, 4}) {
    const std::string frames = TextFrame(version, 0, Encode(1, "", u"Artist", "")) +
                               TextFrame(version, 1, Encode(3, "", u"", "Title")) +
                               TextFrame(version, 2, Encode(2, "", u"Album", "")) + TextFrame(version, 3, Encode(0, "(17)", u"", ""));
    for (uint8_t flags : {0x00, 0x80}) {
      const std::string body = flags != 0 && version < 4 ? Id3Unsynchronise(frames) : frames;
      const std::string file = Id3v2Mp3File(Id3v2Tag(version, flags, body), 300);
      for (size_t cut = 0; cut < 10 + body.size() + 5; ++cut) {
        const std::string r = Read("CUT.MP3", file.substr(0, cut));
        EXPECT_TRUE(r == kNoTag || r == "Artist---12" || r == "Artist-Title--12" || r == "Artist-Title-Album-12" ||
                    r == "Artist-Title-Album-17")
            << int(version) << " " << cut << ": " << r;
      }
    }
  }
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
  const std::string m4a = M4aFile({Mp4Item("\xA9" "nam", "T")});
  EXPECT_EQ(Read("A.M4A", m4a), "-T--12");
  EXPECT_EQ(Read("A.MP4", m4a), kNoTag);
  EXPECT_EQ(Read("A.MP3", m4a), kNoTag);
  const std::string opus = OpusFile(VorbisCommentList("v", {"TITLE=T"}));
  EXPECT_EQ(Read("A.OPU", opus), "-T--12");
  EXPECT_EQ(Read("A.M4A", opus), kNoTag);
  // An MP3 file whose only tag is ID3v2; the other readers do not look for one.
  const std::string v2 = Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TIT2", 0, "T")));
  EXPECT_EQ(Read("A.MP2", v2), "-T--12");
  EXPECT_EQ(Read("A.APE", v2), kNoTag);
  EXPECT_EQ(Read("A.FLA", v2), kNoTag);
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
      // The comment block is found wherever it stands: past pictures and
      // cue sheets, and as the last block (type byte 84h).
      {"picture first", {info, FlacBlock(kFlacPicture, std::string(500, 'P')), FlacBlock(kFlacVorbisComment, comments), padding},
       "A-T--12"},
      {"cue sheet and a large picture first",
       {info, FlacBlock(kFlacCueSheet, std::string(400, 'C')), FlacBlock(kFlacPicture, std::string(90000, 'P')),
        FlacBlock(kFlacVorbisComment, comments), padding},
       "A-T--12"},
      {"a reserved block type first", {info, FlacBlock(9, "reserved"), FlacBlock(kFlacVorbisComment, comments)}, "A-T--12"},
      {"comments as the last block", {info, FlacBlock(kFlacVorbisComment, comments, true)}, "A-T--12"},
      {"comments last after padding and a picture",
       {info, FlacBlock(kFlacPadding, std::string(8000, '\0')), FlacBlock(kFlacPicture, std::string(300, 'P')),
        FlacBlock(kFlacVorbisComment, comments, true)},
       "A-T--12"},
      // After the last block come the frames: no comment block there counts.
      {"last-block flag before the comments",
       {FlacBlock(kFlacStreamInfo, FlacStreamInfoBody(), true), FlacBlock(kFlacVorbisComment, comments), padding},
       kNoTag},
      {"picture marked last before the comments",
       {info, FlacBlock(kFlacPicture, std::string(50, 'P'), true), FlacBlock(kFlacVorbisComment, comments)}, kNoTag},
      // Type 127 is invalid: the walk ends there.
      {"invalid block type 127", {info, FlacBlock(127, "xx"), FlacBlock(kFlacVorbisComment, comments)}, kNoTag},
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

// ---- MP4 (.M4A) ----------------------------------------------------------------------

TEST_F(TagReadTest, M4aItems) {
  const std::string art = "\xA9" "ART", nam = "\xA9" "nam", alb = "\xA9" "alb", gen = "\xA9" "gen";
  const std::vector<std::string> four = {Mp4Item(art, "Bj\xC3\xB6rk"), Mp4Item(nam, "J\xC3\xB3ga"),
                                         Mp4Item(alb, "Homogenic"), Mp4Item("gnre", BigEndianBytes(18, 2), 0)};
  struct Case {
    const char* what;
    std::string file;
    std::string info;
  } cases[] = {
      {"the four items", M4aFile(four), "Bj\x94rk-J\xA2ga-Homogenic-17"},
      {"moov after the audio", M4aFile(four, 200000, true), "Bj\x94rk-J\xA2ga-Homogenic-17"},
      {"a large track before udta", M4aFile(four, 1000, false, 100000), "Bj\x94rk-J\xA2ga-Homogenic-17"},
      {"a genre text", M4aFile({Mp4Item(art, "A"), Mp4Item(gen, "Jazz")}), "A---8"},
      {"an unknown genre text", M4aFile({Mp4Item(art, "A"), Mp4Item(gen, "Polka Metal")}), "A---12"},
      {"gnre 1 is Blues", M4aFile({Mp4Item(art, "A"), Mp4Item("gnre", BigEndianBytes(1, 2), 0)}), "A---0"},
      {"gnre 0 is no genre", M4aFile({Mp4Item(art, "A"), Mp4Item("gnre", BigEndianBytes(0, 2), 0)}), "A---12"},
      {"gnre 256", M4aFile({Mp4Item(art, "A"), Mp4Item("gnre", BigEndianBytes(256, 2), 0)}), "A---255"},
      {"gnre 257", M4aFile({Mp4Item(art, "A"), Mp4Item("gnre", BigEndianBytes(257, 2), 0)}), "A---12"},
      {"gnre of one byte", M4aFile({Mp4Item(art, "A"), Mp4Item("gnre", "\x05", 0)}), "A---12"},
      {"UTF-16BE text", M4aFile({Mp4Item(art, Utf16Bytes(u"Bj\u00F6rk", true), 2)}), "Bj\x94rk---12"},
      {"dashes become blanks", M4aFile({Mp4Item(art, "AC-DC"), Mp4Item(nam, "T_1")}), "AC DC-T 1--12"},
      {"cut to 30", M4aFile({Mp4Item(nam, std::string(300, 'n'))}), "-" + std::string(30, 'n') + "--12"},
      {"cover art and other items first",
       M4aFile({Mp4Item("covr", std::string(150000, 'J'), 13), Mp4Item("\xA9" "day", "2004"), Mp4Item("aART", "Other"),
                Mp4Item(nam, "T")}),
       "-T--12"},
      {"the first item of a kind wins", M4aFile({Mp4Item(nam, "First"), Mp4Item(nam, "Second")}), "-First--12"},
      {"an empty item does not count", M4aFile({Mp4Item(nam, ""), Mp4Item(nam, "Second")}), "-Second--12"},
      {"gnre before a genre text", M4aFile({Mp4Item("gnre", BigEndianBytes(9, 2), 0), Mp4Item(gen, "Rock")}), "---8"},
      {"a genre text before gnre", M4aFile({Mp4Item(gen, "Rock"), Mp4Item("gnre", BigEndianBytes(9, 2), 0)}), "---17"},
      {"a genre alone", M4aFile({Mp4Item(gen, "Rock")}), "---17"},
      {"no items", M4aFile({}), kNoTag},
      {"empty values", M4aFile({Mp4Item(art, ""), Mp4Item(nam, "")}), kNoTag},
      {"an item without data",
       M4aFile({Mp4Atom(nam, Mp4Atom("mean", "com.apple.iTunes")), Mp4Item(art, "A")}), "A---12"},
      {"meta without version and flags",
       Mp4Atom("ftyp", "M4A ") + Mp4Atom("moov", Mp4Atom("udta", Mp4Meta({Mp4Item(art, "A")}, false))), "A---12"},
      {"meta right in moov", Mp4Atom("ftyp", "M4A ") + Mp4Atom("moov", Mp4Meta({Mp4Item(art, "A")})), "A---12"},
      {"64-bit sizes", Mp4Atom("ftyp", "M4A ") + BigEndianBytes(1, 4) + "mdat" + BigEndianBytes(16 + 3000, 8) +
                           AudioFiller(3000) + Mp4Atom("moov", Mp4Atom("udta", Mp4Meta({Mp4Item(art, "A")}))),
       "A---12"},
      {"size 0: to the end of the file",
       Mp4Atom("ftyp", "M4A ") + BigEndianBytes(0, 4) + "moov" + Mp4Atom("udta", Mp4Meta({Mp4Item(art, "A")})), "A---12"},
      {"no moov", Mp4Atom("ftyp", "M4A ") + Mp4Atom("mdat", AudioFiller(5000)), kNoTag},
      {"no udta or meta", Mp4Atom("ftyp", "M4A ") + Mp4Atom("moov", Mp4Atom("mvhd", std::string(100, '\0'))), kNoTag},
      {"an MP3 file", Id3v2Mp3File(Id3v2Tag(3, 0, Id3v2TextFrame(3, "TPE1", 0, "A"))), kNoTag},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("SONG.M4A", c.file), c.info) << c.what;
}

// Every atom must fit its parent, and the parent the file.
TEST_F(TagReadTest, M4aSizesThatDoNotFit) {
  const std::string art = "\xA9" "ART";
  const std::string good = Mp4Item(art, "A");
  auto withIlst = [](const std::string& ilstBody) {
    return Mp4Atom("ftyp", "M4A ") +
           Mp4Atom("moov", Mp4Atom("udta", Mp4Atom("meta", std::string(4, '\0') + Mp4Atom("ilst", ilstBody))));
  };
  std::string tooLong = Mp4Item("\xA9" "nam", "T");
  tooLong[3] = char(0x7F);   // the item's size beyond ilst
  std::string dataTooLong = Mp4Item("\xA9" "nam", "T");
  dataTooLong[8 + 3] = char(0x7F);   // the data atom's size beyond its item
  std::string tiny = Mp4Item("\xA9" "nam", "T");
  tiny[3] = 4;   // smaller than its header
  std::string shortData = Mp4Atom("\xA9" "nam", Mp4Atom("data", std::string(8, '\0')));   // no value
  std::string shortHeader = Mp4Atom("\xA9" "nam", Mp4Atom("data", "\x00\x00\x01"));
  struct Case {
    const char* what;
    std::string file;
    std::string info;
  } cases[] = {
      {"an item past ilst ends the walk", withIlst(good + tooLong), "A---12"},
      {"a data atom past its item", withIlst(dataTooLong + good), "A---12"},
      {"an atom smaller than its header", withIlst(good + tiny), "A---12"},
      {"a data atom without a value", withIlst(shortData + good), "A---12"},
      {"a data atom shorter than its header", withIlst(shortHeader + good), "A---12"},
      {"moov larger than the file", Mp4Atom("ftyp", "M4A ") + BigEndianBytes(0x7FFFFFF0, 4) + "moov" +
                                        Mp4Atom("udta", Mp4Meta({good})),
       kNoTag},
      {"a 64-bit size past the file", BigEndianBytes(1, 4) + "moov" + BigEndianBytes(0xFFFFFFFFFFFFFFFFull, 8), kNoTag},
      {"a 64-bit size cut", BigEndianBytes(1, 4) + "moov" + "\x01\x02", kNoTag},
      {"zero sizes", std::string(5000, '\0'), kNoTag},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("SONG.M4A", c.file), c.info) << c.what;
  // Cut anywhere.
  const std::string file = M4aFile({Mp4Item(art, "A"), Mp4Item("\xA9" "nam", "T"), Mp4Item("gnre", BigEndianBytes(2, 2), 0)}, 0, false, 100);
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    const std::string r = Read("CUT.M4A", file.substr(0, cut));
    EXPECT_TRUE(r == kNoTag || r == "A---12" || r == "A-T--12" || r == "A-T--1") << cut << ": " << r;
  }
  EXPECT_EQ(Read("CUT.M4A", file), "A-T--1");
}

// ---- Ogg Opus (.OPU) -----------------------------------------------------------------

TEST_F(TagReadTest, OpusComments) {
  auto opus = [&](const std::vector<std::string>& comments, size_t pageData = 4080) {
    return Read("SONG.OPU", OpusFile(VorbisCommentList("libopus 1.3", comments), 4096, pageData));
  };
  EXPECT_EQ(opus({"ARTIST=Bj\xC3\xB6rk", "title=J\xC3\xB3ga", "Album=Homogenic", "GENRE=Rock"}),
            "Bj\x94rk-J\xA2ga-Homogenic-17");
  EXPECT_EQ(opus({"GENRE=hip-hop", "ARTIST=AC-DC"}), "AC DC---7");   // the genre keeps its dash, values do not
  EXPECT_EQ(opus({"ENCODER=x"}), kNoTag);
  EXPECT_EQ(opus({}), kNoTag);
  // Cover art first: the packet runs on over pages.
  EXPECT_EQ(opus({"METADATA_BLOCK_PICTURE=" + std::string(50000, 'Q'), "ARTIST=Band", "TITLE=Song"}), "Band-Song--12");
  EXPECT_EQ(opus({"COMMENT=" + std::string(1000, 'c'), "ARTIST=Band"}, 255), "Band---12");
  // The reader goes by the extension: an Opus .OGG and a Vorbis .OPU have no tag.
  const std::string opusFile = OpusFile(VorbisCommentList("v", {"ARTIST=A"}));
  const std::string vorbisFile = OggVorbisFile(VorbisCommentList("v", {"ARTIST=A"}));
  EXPECT_EQ(Read("A.OPU", opusFile), "A---12");
  EXPECT_EQ(Read("A.OGG", opusFile), kNoTag);
  EXPECT_EQ(Read("B.OPU", vorbisFile), kNoTag);
  EXPECT_EQ(Read("B.OGG", vorbisFile), "A---12");
  // Damaged lists end as Vorbis lists do.
  const std::string bad = VorbisCommentListRaw("v", 3, {{8, "ARTIST=A"}, {0xFFFFFFFF, "TITLE=T"}, {7, "ALBUM=L"}});
  EXPECT_EQ(Read("C.OPU", OpusFile(bad)).substr(0, 3), "A-T");
  std::string farVendor = VorbisCommentListRaw("", 1, {{8, "ARTIST=A"}});
  farVendor[0] = '\xF0', farVendor[1] = farVendor[2] = farVendor[3] = '\xFF';
  EXPECT_EQ(Read("D.OPU", OpusFile(farVendor)), kNoTag);
  for (size_t cut = 0; cut < opusFile.size(); cut += 7) {
    const std::string r = Read("CUT.OPU", opusFile.substr(0, cut));
    EXPECT_TRUE(r == kNoTag || r == "A---12") << cut << ": " << r;
  }
}

// ---- Files of today's encoders -----------------------------------------------------------

// The readers on files that ffmpeg makes and tags (MP3 with ID3v2.3 in
// UTF-16 and ID3v2.4 in UTF-8 and no ID3v1 tag, M4A, Opus, FLAC), so that
// they are checked against another program's tags, not only the tests' own.
TEST_F(TagReadTest, FilesTaggedByFfmpeg) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string tags =
      " -metadata 'artist=Bj\xC3\xB6rk' -metadata 'title=J\xC3\xB3ga' -metadata album=Homo-genic -metadata genre=Rock ";
  struct Case {
    const char* name;
    const char* options;
    const char* info;
  } cases[] = {
      // ID3v2, MP4 and Opus values lose their dashes; Vorbis comments keep theirs.
      {"V23.MP3", "-c:a libmp3lame -b:a 64k -id3v2_version 3 -write_id3v1 0 -f mp3", "Bj\x94rk-J\xA2ga-Homo genic-17"},
      {"V24.MP3", "-c:a libmp3lame -b:a 64k -id3v2_version 4 -write_id3v1 0 -f mp3", "Bj\x94rk-J\xA2ga-Homo genic-17"},
      {"SONG.M4A", "-c:a aac -b:a 64k -f ipod", "Bj\x94rk-J\xA2ga-Homo genic-17"},
      {"SONG.OPU", "-c:a libopus -b:a 32k -f opus", "Bj\x94rk-J\xA2ga-Homo genic-17"},
      {"SONG.FLA", "-c:a flac -f flac", "Bj\x94rk-J\xA2ga-Homo-genic-17"},
  };
  for (const Case& c : cases) {
    const std::string command = std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.3 ") +
                                c.options + tags + "'" + pc.HostPath(c.name) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(TagRead(std::string("C:\\") + c.name), c.info) << c.name;
  }
}

// ---- Short and empty files ---------------------------------------------------------------

TEST_F(TagReadTest, ShortFilesOfEveryKindHaveNoTag) {
  const std::string samples[] = {
      AudioFiller(200) + Id3v1Tag("T", "A", "L", 1),
      OggVorbisFile(VorbisCommentList("v", {"ARTIST=A"}), 0),
      FlacTaggedFile(VorbisCommentList("v", {"ARTIST=A"}), 0),
      AudioFiller(100) + ApeTag({ApeItem("Artist", "A")}),
      Id3v2Tag(3, 0, std::string(20, '\0') + Id3v2TextFrame(3, "TPE1", 0, "A")),
      M4aFile({Mp4Item("\xA9" "ART", "A")}, 0, false, 100),
      OpusFile(VorbisCommentList("v", {"ARTIST=A"}), 0),
  };
  const char* const names[] = {"A.MP3", "A.MP2", "A.OGG", "A.FLA", "A.APE", "A.MPC", "A.WAV", "A.M4A", "A.OPU"};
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
  EXPECT_EQ(TagReadId3v2(h), kNoTag);
  EXPECT_EQ(TagReadOpus(h), kNoTag);
  EXPECT_EQ(TagReadMp4(h), kNoTag);
  EXPECT_EQ(TagReadVorbis(h), "A---12");
  DosClose(h);
  const struct {
    const char* name;
    std::string bytes;
    std::string (*reader)(DosHandle);
  } others[] = {
      {"B.MP3", Id3v2Mp3File(Id3v2Tag(4, 0, Id3v2TextFrame(4, "TPE1", 3, "A"))), TagReadId3v2},
      {"B.OPU", OpusFile(VorbisCommentList("v", {"ARTIST=A"})), TagReadOpus},
      {"B.M4A", M4aFile({Mp4Item("\xA9" "ART", "A")}), TagReadMp4},
  };
  for (const auto& o : others) {
    pc.WriteFile(o.name, o.bytes);
    const DosHandle f = DosOpen(std::string("C:\\") + o.name, kOpenRead);
    ASSERT_NE(f, kNoFile);
    DosSeek(f, 700, kSeekSet);
    EXPECT_EQ(o.reader(f), "A---12") << o.name;
    EXPECT_EQ(o.reader(f), "A---12") << o.name;
    DosClose(f);
  }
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
