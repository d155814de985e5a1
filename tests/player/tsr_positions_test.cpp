// The velktsr.cfg shipped with the player hits the player's screen: a screen
// velkplay drew is read through that file's "MPXPlay Settings" by the
// resident program's screen-reading rules, cell by cell, and gives the right
// file name, folder, times, volume, position, information texts and list entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/bios/keyboard.h"
#include "platform/machine/machine.h"
#include "player/vp_output.h"
#include "player/vp_player.h"
#include "tests/player/player_support.h"
#include "tests/support/sim_pc.h"

namespace {

// The keys of one section of a configuration file.
std::map<std::string, int> Section(const std::string& file, const std::string& name) {
  // An unreadable file gives an empty map, which SetUp turns into a failure through its check that
  // the map is not empty.
  std::ifstream in(file);
  std::map<std::string, int> keys;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Lines may end in CR LF; with the CR left on, the comparison with "[name]" below would never
    // match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + name + "]";
      continue;
    }
    const size_t eq = line.find('=');
    // A line with '=' cannot be empty, so line[0] is there to read. atoi stops at the first
    // character that is no digit, so text after the number does no harm. A key given twice keeps
    // its last value.
    if (inside && eq != std::string::npos && line[0] != ';') keys[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  return keys;
}

// Finds the source tree from this source's own path, so the working directory does not matter. The
// path the compiler records must contain "/tests/".
std::string ShippedCfg() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/")) + "/player/velktsr.cfg";
}

// The screen as the resident program sees it.
uint8_t Ch(int col, int row) { return PeekB(kTextSeg, uint16_t((row - 1) * 160 + (col - 1) * 2)); }
// Columns and rows count from 1, a row is 160 bytes, and the attribute byte follows its character.
// Column 20 of row 2 is 160 + 38 + 1 = 199.
uint8_t Attr(int col, int row) { return PeekB(kTextSeg, uint16_t((row - 1) * 160 + (col - 1) * 2 + 1)); }

// Reads fields out of text memory at the positions in `s`. Nothing is cached: each call sees the
// screen as last drawn, so a changed state must be drawn before it can be read here.
struct Readers {
  std::map<std::string, int> s;
  // A key that is not in the file reads as 0 and is added to the map.
  int operator[](const char* k) { return s[k]; }

  std::string Cells(int col, int row, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t.push_back(char(Ch(col + i, row)));
    return t;
  }
  static std::string NoBlanks(const std::string& t) {
    std::string r;
    for (char c : t)
      if (c != ' ') r.push_back(c);
    return r;
  }
  bool Detect() { return Cells(s["MpxCol"], s["MpxLine"], 3) == "Mpx"; }
  // The codec field shows "Unk" once the song is stopped, while the "Mpx" mark stays.
  bool StillPlaying() { return Detect() && Cells(s["CodecCol"], s["CodecLine"], 3) != "Unk"; }
  bool Paused() { return s["PauseCheck"] != 0 && Ch(s["PauseCol"], s["PauseLine"]) == 'P'; }
  bool Preloading() { return Cells(34, s["InfoLine"], 4) == "Prel"; }
  // Probes columns 40, 20, 10, 5 and 2 for a dash left of the path. With "-----
  // C:\MUSIC\ROCK\SONG.FLA", columns 20 and 10 fall inside the path and column 5 is the dash, so
  // the text is taken from column 6 on.
  std::string FileName() {
    const int row = s["FileLine"];
    int c = 80;
    do c /= 2;
    while (Ch(c, row) != '-' && c >= 3);
    std::string t;
    int col = c + 1;
    for (;; ++col) {
      t.push_back(char(Ch(col, row)));
      // Stops at the first dot, after which exactly three characters are taken as the extension,
      // or at column 77 so that the read stays on the row.
      if (t.back() == '.' || col == 77) break;
    }
    if (col != 77) t += Cells(col + 1, row, 3);
    // Searches backwards for the last backslash. The size test keeps the unsigned subtraction from
    // wrapping.
    size_t p = t.size() >= 2 ? t.size() - 2 : 0;
    while (p > 0 && t[p] != '\\') --p;
    return t[p] == '\\' ? t.substr(p + 1) : t.substr(1);
  }
  // A name counts only once a second backslash closes it. For C:\MUSIC\ROCK\SONG.FLA the result is
  // MUSIC, then ROCK; SONG.FLA is never closed. A file in the root gives an empty name.
  std::string FolderName() {
    std::string collected, result;
    bool collecting = false;
    for (int col = 6; col <= 80; ++col) {
      const char ch = char(Ch(col, s["FileLine"]));
      if (ch == '\\') {
        if (collecting) result = collected;
        collecting = true;
        collected.clear();
      } else if (collecting) {
        collected.push_back(ch);
      }
    }
    return result;
  }
  std::string Position() { return NoBlanks(Cells(s["PLCol"], s["PLLine"], s["PLLen"])); }
  std::string Time() {
    std::string t;
    for (int col = s["TimeStartCol"]; col <= s["TimeEndCol"]; ++col) {
      const char ch = char(Ch(col, s["TimeLine"]));
      if (ch == '.') {
        // Together with the loop's own step this skips the dot and the tenths digit:
        // "00:03.0/00:30" becomes "00:03/00:30".
        ++col;
        continue;
      }
      if (ch != ' ') t.push_back(ch);
    }
    return t;
  }
  // The field ends at the vertical line (B3h) or at column 80, and blanks on both sides are
  // dropped.
  std::string TextToBar(int col, int row) {
    std::string t;
    for (; col <= 80 && Ch(col, row) != 0xB3; ++col) t.push_back(char(Ch(col, row)));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t[0] == ' ') t.erase(0, 1);
    return t;
  }
  std::string Volume() { return TextToBar(s["VolCol"], s["VolLine"]); }
  std::string Bitrate() {
    const std::string b = Cells(s["BrtCol"], s["BrtLine"], 8);
    if (b.substr(2, 3) == "bit") {
      const uint8_t bits = uint8_t(10 * (b[0] - '0') + (b[1] - '0'));
      const std::string r = Cells(s["BrtCol"] + 9, s["BrtLine"], 5);
      // The rate is kept in hundreds of Hz so that the product fits 16 bits. "16bit    44100 Hz
      // St" gives 16 * 441 = 7056, doubled for stereo to 14112, and a tenth of that is "1411k".
      // Any character that is no digit, a blank included, makes the rate 0.
      uint16_t rate = r.find_first_not_of("0123456789") == std::string::npos ? uint16_t(std::atoi(r.c_str()) / 100) : 0;
      uint16_t n = uint16_t(bits * rate);
      if (Ch(s["BrtCol"] + 18, s["BrtLine"]) == 'S' || Ch(s["BrtCol"] + 19, s["BrtLine"]) == 'S') n = uint16_t(2 * n);
      return std::to_string(n / 10) + "k";
    }
    if (b[0] == '/') return b.substr(3, 5);
    return b.substr(0, 3) + "kb";
  }
  // Joins the two-letter marks that are lit, which means a foreground colour of 11 (light cyan);
  // the background bits are masked off. Unlit marks leave no gap, so "PL" and "NS" read as "PLNS".
  std::string Status(const char* line, const char* colKey, std::vector<int> offsets) {
    std::string t;
    for (int o : offsets) {
      const int col = s[colKey] + o;
      if ((Attr(col, s[line]) & 0x0F) == 11) t += Cells(col, s[line], 2);
    }
    return t;
  }
  std::string Meter() {
    std::string t;
    for (int col = 59; col <= 79; ++col) t.push_back(Ch(col, s["MeterLine"]) == 0xBA ? '\xFF' : ' ');
    return t;
  }
  // The information rows: artist and title, album, year, genre, comment.
  void Info(std::string& artist, std::string& title, std::string& album, std::string& year, std::string& genre,
            std::string& comment) {
    // Reads one row and notes the index in the text of the separator and of each bracket; 0 stands
    // for "not found".
    auto read = [this](int row, bool attrs, int& sep, int& a, int& b, int& e) {
      std::string t;
      char prev = ' ';
      sep = a = b = e = 0;
      for (int col = s["InfoStartCol"]; col <= s["InfoEndCol"]; ++col) {
        const char ch = char(Ch(col, row));
        // Only a dash in another colour than 0Fh separates artist from title, so the one in
        // "Stone-Circle" does not count.
        if (attrs && ch == '-' && Attr(col, row) != 0x0F) sep = int(t.size());
        // Two blanks in a row end the text. As `prev` starts as a blank, a row that begins with
        // one reads as empty.
        if (ch == ' ' && prev == ' ') break;
        if (ch == '(') a = int(t.size());
        if (ch == '[') b = int(t.size());
        if (ch == ']') e = int(t.size());
        t.push_back(ch);
        prev = ch;
      }
      if (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    };
    int sep, a, b, e;
    const std::string first = read(s["InfoLine"], true, sep, a, b, e);
    if (sep > 0) {
      // The separator has a blank on each side. In "Stone-Circle - Rolling Road" it is at 13, so
      // the artist is the first 12 characters and the title starts at 15.
      artist = first.substr(0, sep - 1);
      title = first.substr(std::min<size_t>(first.size(), sep + 2));
    } else {
      artist.clear();
      title = first;
    }
    const std::string t = read(s["InfoLine"] + 1, false, sep, a, b, e);
    year = genre = comment = "";
    auto from = [&t](int at) { return at < int(t.size()) ? t.substr(at) : std::string(); };
    if (a == 0 && b == 0) {
      album = t;
    } else {
      // Traced with "Granite (1999) [Rock] Live": a is 8, b is 15 and e is 20, giving the album 0
      // to 6, the year from 9, the genre from 16 and the comment from 22. Without a genre the
      // comment starts at a + 7, after "(1999) ".
      album = t.substr(0, (a > 0 ? a : b) - 1);
      if (a > 0) year = t.substr(a + 1, 4);
      if (b > 0) {
        genre = t.substr(b + 1, e - b - 1);
        comment = from(e + 2);
      } else {
        comment = from(a + 7);
      }
    }
  }
  int HighlightRow() {
    // An attribute above 15 has background bits set, which marks the bar. The search starts below
    // the file row, and 50 means that no bar was found.
    int row = s["FileLine"];
    do ++row;
    while (row < 50 && Attr(20, row) <= 15);
    return row;
  }
  int ListColumn(int row) {
    for (int col = 2; col <= 50; ++col)
      if (Ch(col, row) == 0xB3) return col + 1;
    return 2;
  }
  std::string ListEntry() {
    const int row = HighlightRow();
    if (row >= 50 || row == s["FileLine"]) return " ";
    std::string t;
    for (int col = ListColumn(row); col <= 80 && Ch(col, row) != 0xB3; ++col) {
      const char ch = char(Ch(col, row));
      // Runs of blanks shrink to one, so a padded name comes back with a single blank at its end.
      if (ch == ' ' && !t.empty() && t.back() == ' ') continue;
      t.push_back(ch);
    }
    return t;
  }
};

class ShippedSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    r_.s = Section(ShippedCfg(), "MPXPlay Settings");
    ASSERT_FALSE(r_.s.empty()) << ShippedCfg();
    pc_.Start();
    VpReset();
    VpParseArgs(0, nullptr);
    std::string why;
    // A tagged song: ffmpeg writes the tags into the FLAC file's comments.
    if (!ToolThere("ffmpeg")) GTEST_SKIP() << "tool not installed: ffmpeg";
    const std::string out = pc_.HostPath("MUSIC/ROCK/SONG.FLA");
    std::filesystem::create_directories(pc_.HostPath("MUSIC/ROCK"));
    // The title holds a blank and needs its quotes, as the command goes through the shell.
    const std::string cmd = std::string(kFfmpeg) +
                            "-metadata artist=Stone-Circle -metadata title='Rolling Road' -metadata album=Granite "
                            "-metadata date=1999 -metadata genre=Rock -metadata comment=Live -c:a flac -f flac " + out;
    ASSERT_EQ(std::system(Replace(Replace(Replace(cmd, "{freq}", "1000"), "{rate}", "44100"), "{dur}", "30").c_str()), 0);
    pc_.WriteFile("MUSIC/OTHER.MP3", "x");
    pc_.WriteFile("LIST.M3U", "C:\\MUSIC\\OTHER.MP3\r\nC:\\MUSIC\\ROCK\\SONG.FLA\r\n");
    ASSERT_TRUE(VpOutputParse("null", why));
    ASSERT_TRUE(VpListBuild("C:\\LIST.M3U", why));
    ASSERT_TRUE(VpPlayEntry(2));
    // 151 steps of 20 ms make 3020 ms, just past the point where the clock turns to 00:03.
    for (int i = 0; i < 3 * 1000 / 20 + 1; ++i) VpStep(20);   // three seconds in
  }
  SimPc pc_;
  Readers r_;
};

TEST_F(ShippedSettings, TheReadersFindEveryField) {
  EXPECT_TRUE(r_.Detect());
  EXPECT_TRUE(r_.StillPlaying());
  EXPECT_FALSE(r_.Paused());
  EXPECT_FALSE(r_.Preloading());
  EXPECT_EQ(r_.FileName(), "SONG.FLA");
  EXPECT_EQ(r_.FolderName(), "ROCK");
  EXPECT_EQ(r_.Time(), "00:03/00:30");
  EXPECT_EQ(r_.Volume(), "100%");
  EXPECT_EQ(r_.Position(), "2/2");
  EXPECT_EQ(r_.Cells(r_["CodecCol"], r_["CodecLine"], 8), "FLAC    ");
  EXPECT_EQ(r_.Cells(r_["SampCol"], r_["SampLine"], 11), "44100 Hz St");
  EXPECT_EQ(r_.Bitrate(), "1411k");
  EXPECT_EQ(r_.Cells(r_["CpuCol"], r_["CpuLine"], 3), "CPU");
  EXPECT_EQ(r_.Status("Stat1Line", "Stat1Col", {0, 2, 4, 6}), "");
  EXPECT_EQ(r_.Status("Stat2Line", "Stat2Col", {0, 4, 8, 12, 16, 18}), "PLNS");   // playing, silent output
  EXPECT_NE(r_.Meter().find('\xFF'), std::string::npos);
  std::string artist, title, album, year, genre, comment;
  r_.Info(artist, title, album, year, genre, comment);
  EXPECT_EQ(artist, "Stone-Circle");   // the dash inside the name is plain text, not the separator
  EXPECT_EQ(title, "Rolling Road");
  EXPECT_EQ(album, "Granite");
  EXPECT_EQ(year, "1999");
  EXPECT_EQ(genre, "Rock");
  EXPECT_EQ(comment, "Live");
  EXPECT_EQ(r_.HighlightRow(), vp::kListFirstRow + 1);
  EXPECT_EQ(r_.ListEntry(), "SONG.FLA ");
}

TEST_F(ShippedSettings, PauseStopAndPreloadMarks) {
  // Keys go straight to the handler here without a VpStep, so each one needs a VpScreenDraw before
  // the readers can see its effect.
  VpHandleKey('p');
  VpScreenDraw();
  EXPECT_TRUE(r_.Paused());
  EXPECT_EQ(r_.Status("Stat2Line", "Stat2Col", {0, 4, 8, 12, 16, 18}), "PANS");
  // A key without a character has its scan code in the high byte and 0 in the low byte.
  VpHandleKey(kScanUp << 8);
  VpScreenDraw();
  EXPECT_EQ(r_.ListEntry(), "OTHER.MP3 ");
  VpHandleKey('s');
  VpScreenDraw();
  EXPECT_TRUE(r_.Detect());
  EXPECT_FALSE(r_.StillPlaying());   // "Unk" in the codec field
  VpState.preloading = true;
  VpScreenDraw();
  EXPECT_TRUE(r_.Preloading());
}

TEST(ShippedSettingsFile, TheDemoCarriesTheSameFile) {
  const std::string cfg = ShippedCfg();
  const std::string demo = cfg.substr(0, cfg.rfind("/player/")) + "/tools/demo/velktsr.cfg";
  std::ifstream a(cfg), b(demo);
  const std::string ta((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string tb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  // Two files that could not be opened would both read as empty and compare equal, hence this
  // check first.
  EXPECT_FALSE(ta.empty());
  EXPECT_EQ(ta, tb);
}

}  // namespace
