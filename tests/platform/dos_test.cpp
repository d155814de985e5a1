/*
 * Runs the DOS file services against two temporary host folders mounted as drives C and D, and
 * checks both what the calls return and what ends up on the host. Host files are made through the
 * folder helpers, the services are asked through DOS paths, and the answer is compared with the
 * host's own view. Settings, open handles, searches, current folders and cached listings are state
 * shared by the whole process, so the fixture resets the services before and after a test. Some
 * tests also reset halfway, to compare a fresh listing with an earlier one.
 */
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// Runs a search to its end and keeps the order in which the service gives the names; callers
// compare whole lists, so order counts. An empty list can mean no match or a failed search, so
// tests that tell these apart call DosFindFirst themselves and read DosLastError.
Names Find(std::string_view pattern, uint8_t attr) {
  Names names;
  DosSearchRec rec;
  // DosFindFirst already fills the record with the first match, so the name is stored before
  // DosFindNext overwrites it.
  for (bool ok = DosFindFirst(pattern, attr, rec); ok; ok = DosFindNext(rec)) names.push_back(rec.name);
  return names;
}

// Checks the 8.3 form without help from the naming code under test. The split is at the first dot,
// so a second dot stays in the extension and fails, as '.' is not an allowed character. Lower case
// fails too: the services must show names in upper case.
bool OnlyDosChars(const std::string& name) {
  static const std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  // Without the test for npos, npos + 1 would wrap to 0 and a name with no dot, such as README,
  // would count as its own extension and be refused as longer than three.
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  return (base + ext).find_first_not_of(allowed) == std::string::npos;
}

// The clock of the folder caches, stepped by the test; it starts a second
// after the host's clock, past the tick in which the test made its files.
int64_t gCacheNow = 0;
int64_t CacheNow() { return gCacheNow; }
// While an object of this type lives, the folder caches read gCacheNow, which stands still unless
// Step moves it. The destructor takes the function out again, also when an ASSERT leaves the test
// early. The time is one global, so two of these must not overlap.
struct SteppedCacheClock {
  SteppedCacheClock() {
    // The cast fixes the unit to nanoseconds, since the tick of system_clock differs between
    // standard libraries; the billion added below is therefore one second.
    gCacheNow = int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count()) +
                1'000'000'000;
    DosSetCacheClock(CacheNow);
  }
  ~SteppedCacheClock() { DosSetCacheClock(nullptr); }
  void Step(int64_t ns) { gCacheNow += ns; }
};

// With no backslash in the text, rfind gives npos and npos + 1 wraps to 0, so the whole text comes
// back instead of an exception.
std::string LastPart(const std::string& dosPath) { return dosPath.substr(dosPath.rfind('\\') + 1); }

// Reads from the handle's present position, not from the start, in pieces of up to 64 bytes. Both
// 0 (end of file) and -1 (error) stop the loop, so a failed read shows up just as missing text in
// the caller's comparison.
std::string ReadAll(DosHandle h) {
  std::string out;
  char buf[64];
  for (int32_t n; (n = DosRead(h, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  return out;
}

// The temporary folders are members, so they exist before SetUp maps them and are removed after
// TearDown has reset the services; no DOS handle is then still open in a folder being deleted.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDrives("C=" + c.Path() + ";D=" + d.Path()); }
  void TearDown() override { DosReset(); }

  // Starts from a default settings record so that nothing of an earlier map remains, and resets
  // last so that the services begin again with the new one. Calling it in the middle of a test
  // closes open files. A lastDrive of 0 leaves the count to the mapped letters.
  void UseDrives(const std::string& drives, char lastDrive = 0) {
    MachineSettings() = MachineSettingsRecord();
    MachineSettings().drives = drives;
    MachineSettings().lastDrive = lastDrive;
    DosReset();
  }
  // The 8.3 name a host file of drive C shows.
  std::string NameOnC(std::string_view relative) { return LastPart(DosPathOfHost(c.HostPath(relative))); }

  TempDir c;
  TempDir d;
};

// ---- 8.3 names ------------------------------------------------------------------

TEST_F(DosTest, HostNamesShowAsUniqueValidShortNames) {
  struct Case {
    const char* host;
    const char* shown;   // a regular expression
  };
  // Names that fit 8.3 are just put in upper case. Others take up to three usable letters, "~",
  // four characters of hash and up to three letters of extension: "01 Song.flac" gives 01S, then
  // the hash, then .FLA. Characters that cannot be used are skipped, so "a+b.m p3" starts with AB
  // and ends in .MP3. The last dot starts the extension: "a.tar.gz" gives ATA and .GZ.
  const Case cases[] = {
      {"song.mp3", "SONG\\.MP3"},
      {"README", "README"},
      {"ABCDEFGH.ABC", "ABCDEFGH\\.ABC"},
      {"a{b}~.x_y", "A\\{B\\}~\\.X_Y"},
      {"01 Song.flac", "01S~[0-9A-Z]{4}\\.FLA"},
      {"ABCDEFGHI.TXT", "ABC~[0-9A-Z]{4}\\.TXT"},
      {".profile", "PRO~[0-9A-Z]{4}"},
      {"a.tar.gz", "ATA~[0-9A-Z]{4}\\.GZ"},
      {"\xc3\x9c" "ber.mp3", "UBER\\.MP3"},                       // U umlaut folds to U
      {"\xc3\x84rger Live.mp3", "ARG~[0-9A-Z]{4}\\.MP3"},
      {"\xe6\x97\xa5\xe6\x9c\xac.mp3", "~[0-9A-Z]{4}\\.MP3"},         // no letter of code page 437
      {"\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.ogg", "~[0-9A-Z]{4}\\.OGG"},
      {"x.flac", "X~[0-9A-Z]{4}\\.FLA"},
      {"name.", "NAM~[0-9A-Z]{4}"},
      {"+++", "~[0-9A-Z]{4}"},
      {"a+b.m p3", "AB~[0-9A-Z]{4}\\.MP3"},
      {"Sub Folder", "SUB~[0-9A-Z]{4}"},
  };
  for (const Case& k : cases) {
    // One entry is a folder, to show that folders get their names by the same rules as files.
    if (std::string(k.host) == "Sub Folder") {
      c.MakeDir(k.host);
    } else {
      c.WriteFile(k.host, k.host);
    }
  }
  // All names must be known to the set before uniqueness means anything, so the files are all made
  // first and the names asked for in a second loop.
  std::set<std::string> seen;
  for (const Case& k : cases) {
    const std::string name = NameOnC(k.host);
    SCOPED_TRACE(k.host);
    EXPECT_TRUE(std::regex_match(name, std::regex(k.shown))) << name;
    EXPECT_TRUE(OnlyDosChars(name)) << name;
    EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
    // The way back must lead to the same host file; a valid and unique name that resolved
    // elsewhere would pass the checks above.
    EXPECT_EQ(DosHostPath("C:\\" + name), c.HostPath(k.host));
  }
  // Mask 0x16 adds hidden (0x02), system (0x04) and folders (0x10), needed because .profile shows
  // as hidden and one entry is a folder. The root has no dot entries, so the count equals the
  // number of cases.
  EXPECT_EQ(Find("C:\\*.*", 0x16).size(), std::size(cases));
}

TEST_F(DosTest, AccentedNamesShowFoldedAndOpenByThatName) {
  c.WriteFile("\xc3\x84rger.mp3", "umlaut");
  c.WriteFile("Stra\xc3\x9f" "e/\xc3\xa9t\xc3\xa9.ogg", "summer");
  c.WriteFile("\xe6\x97\xa5\xe6\x9c\xac/\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.mp3", "song");
  EXPECT_EQ(NameOnC("\xc3\x84rger.mp3"), "ARGER.MP3");
  // The folder on the way is folded as well as the file: the sharp s becomes two letters, giving
  // STRASSE, which still fits in eight.
  EXPECT_EQ(DosPathOfHost(c.HostPath("Stra\xc3\x9f" "e/\xc3\xa9t\xc3\xa9.ogg")), "C:\\STRASSE\\ETE.OGG");
  DosHandle h = DosOpen("C:\\arger.mp3", kOpenRead);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(ReadAll(h), "umlaut");
  DosClose(h);
  EXPECT_EQ(Find("C:\\STRASSE\\E*.*", 0), Names{"ETE.OGG"});
  // Japanese and Cyrillic: hashed names, found and opened like any other.
  const std::string dos = DosPathOfHost(c.HostPath("\xe6\x97\xa5\xe6\x9c\xac/\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.mp3"));
  // Four backslashes in the source are two in the regular expression, which match one in the path.
  EXPECT_TRUE(std::regex_match(dos, std::regex("C:\\\\~[0-9A-Z]{4}\\\\~[0-9A-Z]{4}\\.MP3"))) << dos;
  h = DosOpen(dos, kOpenRead);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(ReadAll(h), "song");
  DosClose(h);
}

TEST_F(DosTest, CaseTwinsFirstInByteOrderKeepsTheName) {
  c.WriteFile("song.mp3", "lower");
  c.WriteFile("SONG.MP3", "upper");
  c.WriteFile("Song.mp3", "mixed");
  const Names shown = Find("C:\\*.*", 0);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "SONG.MP3");   // host order: SONG.MP3 < Song.mp3 < song.mp3
  const std::regex hashed("SON~[0-9A-Z]{4}\\.MP3");
  EXPECT_TRUE(std::regex_match(shown[1], hashed)) << shown[1];
  EXPECT_TRUE(std::regex_match(shown[2], hashed)) << shown[2];
  EXPECT_NE(shown[1], shown[2]);
  // A host file is spelled exactly like this path, yet the name SONG.MP3 belongs to the twin in
  // capitals. Lookup goes by the short name shown, not by the host spelling, so "upper" is read.
  DosHandle h = DosOpen("C:\\song.mp3", kOpenRead);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(ReadAll(h), "upper");
  DosClose(h);
  // The third name shown belongs to the host file last in byte order, so the lower-case twin can
  // still be reached through its hashed name.
  EXPECT_EQ(DosHostPath("C:\\" + shown[2]), c.HostPath("song.mp3"));
}

// A short name must depend on the host name and not on its place in the listing; otherwise a DOS
// path kept by a program would lead to another file once the folder changed.
TEST_F(DosTest, ShortNamesStayWhenOtherFilesComeAndGo) {
  const Names hosts = {"Artist - Title.mp3", "b very long name.ogg", "x.flac", ".hidden file", "Folder With Space"};
  for (const std::string& h : hosts) c.WriteFile(h, "x");
  std::map<std::string, std::string> before;
  for (const std::string& h : hosts) before[h] = NameOnC(h);

  // The reset drops what is remembered, so the names below are worked out anew rather than read
  // back.
  DosReset();
  for (const std::string& h : hosts) EXPECT_EQ(NameOnC(h), before[h]) << h;

  // The same names in a folder listed for the first time give the same names.
  for (const std::string& h : hosts) d.WriteFile(h, "y");
  for (const std::string& h : hosts) EXPECT_EQ(LastPart(DosPathOfHost(d.HostPath(h))), before[h]) << h;

  // The new files sort before, among and after the old ones, which would shift names numbered by
  // position. "Artist - Title 2.mp3" also shares its first three letters and extension with an
  // older file, so the hash alone keeps the two apart.
  c.WriteFile("000 first of all.mp3", "x");
  c.WriteFile("Artist - Title 2.mp3", "x");
  c.WriteFile("zzz the last one.mp3", "x");
  c.Remove("x.flac");
  for (const std::string& h : hosts) {
    if (h != "x.flac") {
      EXPECT_EQ(NameOnC(h), before[h]) << h;
    }
  }
}

// A name that fits 8.3 as it stands has precedence over a hashed one. The long name therefore
// gives way when a host file appears that is literally called by its hashed form.
TEST_F(DosTest, HashedNameClashingWithAKeptNameMovesAndStaysUnique) {
  c.WriteFile("01 Song.flac", "long");
  const std::string hashed = NameOnC("01 Song.flac");
  c.WriteFile(hashed, "kept");   // a host file that is literally that 8.3 name
  DosReset();
  EXPECT_EQ(NameOnC(hashed), hashed);
  const std::string moved = NameOnC("01 Song.flac");
  EXPECT_NE(moved, hashed);
  EXPECT_TRUE(std::regex_match(moved, std::regex("01S~[0-9A-Z]{4}\\.FLA"))) << moved;
  EXPECT_EQ(DosHostPath("C:\\" + hashed), c.HostPath(hashed));
  EXPECT_EQ(DosHostPath("C:\\" + moved), c.HostPath("01 Song.flac"));
  // The second choice has to be repeatable as well: the same two host names must give the same
  // pair of short names after a fresh listing.
  DosReset();
  EXPECT_EQ(NameOnC("01 Song.flac"), moved);
}

// ---- Find first / next ---------------------------------------------------------------

TEST_F(DosTest, FindReturnsEntriesByAttributeMask) {
  c.WriteFile("T/plain.txt", "p");
  c.WriteFile("T/ro.txt", "r");
  c.SetReadOnly("T/ro.txt", true);
  c.WriteFile("T/.hid", "h");
  c.MakeDir("T/sub");
  c.MakeDir("T/.hdir");
  const std::string hid = NameOnC("T/.hid");
  const std::string hdir = NameOnC("T/.hdir");
  struct Case {
    uint8_t attr;
    Names names;
  };
  // Hidden (0x02) and folder (0x10) bits widen the result, and a hidden folder needs both, hence
  // 0x12. Read-only (0x01) and archive (0x20) bits filter nothing: 0x21 gives the same as 0. The
  // volume label mask 0x08 finds no entry. Names come in byte order of the host names, which puts
  // the two dotted ones before plain.txt.
  const Case cases[] = {
      {0x00, {"PLAIN.TXT", "RO.TXT"}},
      {0x21, {"PLAIN.TXT", "RO.TXT"}},
      {0x02, {hid, "PLAIN.TXT", "RO.TXT"}},
      {0x04, {"PLAIN.TXT", "RO.TXT"}},
      {0x10, {".", "..", "PLAIN.TXT", "RO.TXT", "SUB"}},
      {0x12, {".", "..", hdir, hid, "PLAIN.TXT", "RO.TXT", "SUB"}},
      {0x37, {".", "..", hdir, hid, "PLAIN.TXT", "RO.TXT", "SUB"}},
      {0x08, {}},
  };
  for (const Case& k : cases) EXPECT_EQ(Find("C:\\T\\*.*", k.attr), k.names) << "mask " << int(k.attr);

  // The attribute values are sums of the same bits: a plain file has archive 0x20, a read-only one
  // 0x20 + 0x01 = 0x21, a hidden one 0x22, and a hidden folder 0x10 + 0x02 = 0x12.
  std::map<std::string, uint8_t> attrs;
  DosSearchRec rec;
  for (bool ok = DosFindFirst("C:\\T\\*.*", 0x16, rec); ok; ok = DosFindNext(rec)) attrs[rec.name] = rec.attr;
  EXPECT_EQ(attrs["."], 0x10);
  EXPECT_EQ(attrs[".."], 0x10);
  EXPECT_EQ(attrs["PLAIN.TXT"], 0x20);
  EXPECT_EQ(attrs["RO.TXT"], 0x21);
  EXPECT_EQ(attrs[hid], 0x22);
  EXPECT_EQ(attrs["SUB"], 0x10);
  EXPECT_EQ(attrs[hdir], 0x12);

  EXPECT_EQ(Find("C:\\*.*", 0x10), Names{"T"});   // no "." or ".." at the root
}

TEST_F(DosTest, WildcardsMatchNameAndExtensionSeparately) {
  for (const char* n : {"a.mp3", "AB.MP3", "abc.Txt", "noext", "README"}) c.WriteFile(std::string("W/") + n, "x");
  struct Case {
    const char* pattern;
    Names names;
  };
  // Results follow the byte order of the host names, so AB.MP3 and README stand before a.mp3. Base
  // and extension are compared as fields padded with blanks: "?" also matches a blank, so "A?.MP3"
  // finds A.MP3, while "*.MP" has a blank in third place and does not match MP3. "*" alone leaves
  // the extension blank and finds names without one.
  const Case cases[] = {
      {"*.*", {"AB.MP3", "README", "A.MP3", "ABC.TXT", "NOEXT"}},
      {"*", {"README", "NOEXT"}},
      {"*.", {"README", "NOEXT"}},
      {"A*.MP3", {"AB.MP3", "A.MP3"}},
      {"A*B.MP3", {"AB.MP3", "A.MP3"}},   // "*" ends its part
      {"?.MP3", {"A.MP3"}},
      {"A?.MP3", {"AB.MP3", "A.MP3"}},
      {"*.mp?", {"AB.MP3", "A.MP3"}},
      {"abc.txt", {"ABC.TXT"}},
      {"*.MP", {}},
      {"R*", {"README"}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Find(std::string("C:\\W\\") + k.pattern, 0), k.names) << k.pattern;
  }
  DosSearchRec rec;
  // The folder exists but nothing matches, which is a different error from the missing folder
  // tested next.
  EXPECT_FALSE(DosFindFirst("C:\\W\\*.XYZ", 0, rec));
  EXPECT_EQ(DosLastError(), kDosNoMoreFiles);
  EXPECT_FALSE(DosFindFirst("C:\\NOWHERE\\*.*", 0, rec));
  EXPECT_EQ(DosLastError(), kDosPathNotFound);
}

TEST_F(DosTest, FindGivesSizeAndPackedLocalTime) {
  c.WriteFile("new.txt", "12345");
  std::tm when{};
  when.tm_year = 2021 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 8;
  // Minus one lets mktime work out whether summer time applies in the host's zone; DOS times are
  // local, so a wrong guess would move the hour by one.
  when.tm_isdst = -1;
  c.SetModified("new.txt", int64_t(std::mktime(&when)));
  c.WriteFile("old.txt", "");
  c.SetModified("old.txt", 5 * 86400);   // 1970: before DOS time begins
  DosSearchRec rec;
  ASSERT_TRUE(DosFindFirst("C:\\NEW.TXT", 0, rec));
  EXPECT_EQ(rec.size, 5u);
  // Year since 1980, month and day are packed as 41 << 9, 3 << 5 and 4, together 21092. The month
  // counts from 1 here but from 0 in tm_mon.
  EXPECT_EQ(rec.date, ((2021 - 1980) << 9) | (3 << 5) | 4);
  // Seconds are stored in steps of two, so 8 becomes 4: 10240 + 192 + 4 = 10436.
  EXPECT_EQ(rec.time, (5 << 11) | (6 << 5) | 4);
  ASSERT_TRUE(DosFindFirst("C:\\OLD.TXT", 0, rec));
  // A date DOS cannot express is raised to its first day, 1 January 1980, at midnight: year 0,
  // month 1, day 1.
  EXPECT_EQ(rec.date, (1 << 5) | 1);
  EXPECT_EQ(rec.time, 0);
}

TEST_F(DosTest, SearchSlotsAreFreedAndRecycledOldestFirst) {
  c.WriteFile("a.txt", "a");
  c.WriteFile("b.txt", "b");
  DosSearchRec open[15];
  for (DosSearchRec& r : open) ASSERT_TRUE(DosFindFirst("C:\\*.TXT", 0, r));
  // Finished searches give their slot back: the 15 open ones survive.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Find("C:\\*.TXT", 0).size(), 2u);
  // Each record goes on from its own place, untouched by the 50 finished searches in between.
  for (DosSearchRec& r : open) {
    ASSERT_TRUE(DosFindNext(r));
    EXPECT_EQ(r.name, "B.TXT");
  }
  // Abandoned searches: the oldest are recycled, and their records no longer
  // continue anything.
  DosSearchRec dropped[20];
  for (DosSearchRec& r : dropped) ASSERT_TRUE(DosFindFirst("C:\\*.TXT", 0, r));
  // Nineteen searches were begun after this one and none was finished, so its slot has been taken
  // over. The old record must report the end and not continue the search that now holds the slot.
  EXPECT_FALSE(DosFindNext(dropped[0]));
  EXPECT_EQ(DosLastError(), kDosNoMoreFiles);
  ASSERT_TRUE(DosFindNext(dropped[19]));
  EXPECT_EQ(dropped[19].name, "B.TXT");
  EXPECT_FALSE(DosFindNext(dropped[19]));
  // Slot -1 marks a record whose search has ended, so it no longer refers to a slot that another
  // search may receive.
  EXPECT_EQ(dropped[19].slot, -1);
}

// ---- Paths ------------------------------------------------------------------------------

TEST_F(DosTest, PathsResolveCaseInsensitively) {
  c.WriteFile("Music/Rock/Song.MP3", "x");
  d.WriteFile("Songs/a.mp3", "y");
  const std::string song = c.HostPath("Music/Rock/Song.MP3");
  // The forms without a drive letter use the current drive C, and those without a leading
  // separator start at its current folder, still the root here. Slashes, doubled separators, "."
  // and ".." are resolved before the lookup.
  for (const char* p : {"C:\\MUSIC\\ROCK\\SONG.MP3", "c:\\music\\rock\\song.mp3", "C:/Music/ROCK/song.Mp3",
                        "\\MUSIC\\ROCK\\SONG.MP3", "MUSIC\\ROCK\\SONG.MP3", "C:MUSIC\\ROCK\\SONG.MP3",
                        "C:\\MUSIC\\.\\ROCK\\..\\ROCK\\\\SONG.MP3"}) {
    EXPECT_EQ(DosHostPath(p), song) << p;
    EXPECT_TRUE(DosFileExists(p)) << p;
  }
  ASSERT_TRUE(DosChDir("C:\\music"));
  ASSERT_TRUE(DosChDir("D:\\SONGS"));
  EXPECT_EQ(DosGetDrive(), 2);   // changing a folder does not change the drive
  // DosGetCurDir counts drives from 1, with 0 for the current one, whereas DosGetDrive counts from
  // 0: C is 3 here and 2 in the line above.
  EXPECT_EQ(DosGetCurDir(0), "MUSIC");
  EXPECT_EQ(DosGetCurDir(3), "MUSIC");
  EXPECT_EQ(DosGetCurDir(4), "SONGS");
  for (const char* p : {"ROCK\\SONG.MP3", "C:ROCK\\SONG.MP3", "..\\MUSIC\\ROCK\\SONG.MP3", "ROCK/../ROCK/SONG.MP3"}) {
    EXPECT_EQ(DosHostPath(p), song) << p;
  }
  // A drive letter without a separator starts from that drive's own current folder, so SONGS on D
  // is used although C is current.
  EXPECT_EQ(DosHostPath("D:A.MP3"), d.HostPath("Songs/a.mp3"));
  ASSERT_TRUE(DosChDir("ROCK"));
  EXPECT_EQ(DosGetCurDir(0), "MUSIC\\ROCK");
  EXPECT_FALSE(DosChDir("C:\\MUSIC\\ROCK\\SONG.MP3"));   // a file is no folder
  EXPECT_EQ(DosLastError(), kDosPathNotFound);
  EXPECT_FALSE(DosChDir("C:\\JAZZ"));
  // A failed change of folder leaves the current one as it was.
  EXPECT_EQ(DosGetCurDir(0), "MUSIC\\ROCK");
}

TEST_F(DosTest, PathsNeverLeaveTheDrive) {
  c.WriteFile("inside/x.txt", "in");
  d.WriteFile("secret.txt", "secret");
  c.Symlink("outdir", d.Path());
  c.Symlink("outfile", d.HostPath("secret.txt"));
  c.Symlink("inlink", c.HostPath("inside"));
  c.Symlink("rel", "inside/x.txt");
  c.Symlink("loop", c.Path());
  c.Symlink("dangling", c.HostPath("gone"));

  // The mask would show hidden entries and folders too, so the four other links are really absent:
  // two lead out of the drive, one goes back to its root and one has no target. Links that stay
  // inside are listed like plain entries.
  EXPECT_EQ(Find("C:\\*.*", 0x16), (Names{"INLINK", "INSIDE", "REL"}));
  EXPECT_TRUE(DosFileExists("C:\\INLINK\\X.TXT"));
  EXPECT_TRUE(DosFileExists("C:\\REL"));
  EXPECT_FALSE(DosFileExists("C:\\OUTFILE"));
  EXPECT_FALSE(DosFileExists("C:\\OUTDIR\\SECRET.TXT"));
  // The folder part of the path is what is missing, so the error is path not found rather than
  // file not found.
  EXPECT_EQ(DosLastError(), kDosPathNotFound);
  EXPECT_FALSE(DosChDir("C:\\OUTDIR"));
  EXPECT_FALSE(DosChDir("C:\\LOOP"));
  EXPECT_EQ(DosOpen("C:\\OUTFILE", kOpenRead), kNoFile);

  // ".." stops at the root.
  EXPECT_TRUE(DosFileExists("C:\\..\\..\\INSIDE\\X.TXT"));
  EXPECT_TRUE(DosChDir("C:\\..\\.."));
  EXPECT_EQ(DosGetCurDir(3), "");
  EXPECT_TRUE(DosChDir("INSIDE\\..\\..\\..\\INSIDE"));
  EXPECT_EQ(DosGetCurDir(3), "INSIDE");
  DosChDir("C:\\");

  // A host path written as a DOS path is a path on the drive.
  EXPECT_FALSE(DosFileExists(d.HostPath("secret.txt")));
  EXPECT_EQ(DosOpen(d.HostPath("secret.txt"), kOpenRead), kNoFile);
  EXPECT_EQ(DosHostPath(d.HostPath("secret.txt")), "");

  // Writing through a link that leads out never touches its target.
  EXPECT_EQ(DosCreate("C:\\outfile"), kNoFile);
  DosHandle h = DosCreate("C:\\OUTDIR\\SECRET.TXT");
  EXPECT_EQ(h, kNoFile);
  EXPECT_EQ(d.ReadFile("secret.txt"), "secret");
  EXPECT_FALSE(DosDelete("C:\\OUTFILE"));
  // The refused delete must leave the link itself in place, not just its target.
  EXPECT_TRUE(c.Exists("outfile"));
}

TEST_F(DosTest, HostPathsAndDosPathsTranslateBothWays) {
  d.WriteFile("Music/01 Song.flac", "x");
  const std::string dos = DosPathOfHost(d.HostPath("Music/01 Song.flac"));
  EXPECT_TRUE(std::regex_match(dos, std::regex("D:\\\\MUSIC\\\\01S~[0-9A-Z]{4}\\.FLA"))) << dos;
  EXPECT_EQ(DosHostPath(dos), d.HostPath("Music/01 Song.flac"));
  EXPECT_EQ(DosPathOfHost(d.Path()), "D:\\");
  // A file that does not exist yet still has a DOS path if its folder exists and its name fits. In
  // the other direction the program's own spelling is kept for the new host name.
  EXPECT_EQ(DosPathOfHost(d.HostPath("Music/new.m3u")), "D:\\MUSIC\\NEW.M3U");
  EXPECT_EQ(DosHostPath("D:\\MUSIC\\New.m3u"), d.HostPath("Music/New.m3u"));
  EXPECT_EQ(DosPathOfHost(d.HostPath("Music/no such folder/a.mp3")), "");
  EXPECT_EQ(DosPathOfHost("/"), "");
  EXPECT_EQ(DosHostPath("D:\\NOWHERE\\A.MP3"), "");
}

// ---- Drives --------------------------------------------------------------------------------

TEST_F(DosTest, UnmappedDrivesCannotBeEntered) {
  EXPECT_EQ(DosGetDrive(), 2);
  // DosSelectDisk returns the number of drives whether or not it could switch, so success shows
  // just in DosGetDrive. Drive numbers start at 0 here: 5 is F, and the result 5 stands for A to
  // E.
  EXPECT_EQ(DosSelectDisk(5), 5);   // F: lies past LASTDRIVE E
  EXPECT_EQ(DosGetDrive(), 2);
  EXPECT_EQ(DosSelectDisk(4), 5);   // E: exists but holds no folder
  EXPECT_EQ(DosGetDrive(), 2);
  EXPECT_FALSE(DosDriveMapped(4));
  EXPECT_FALSE(DosChDir("E:\\"));
  EXPECT_EQ(DosLastError(), kDosPathNotFound);
  EXPECT_EQ(DosOpen("E:\\X.TXT", kOpenRead), kNoFile);
  EXPECT_EQ(DosGetCurDir(5), "");
  EXPECT_EQ(DosLastError(), kDosInvalidDrive);
  EXPECT_EQ(DosSelectDisk(3), 5);
  EXPECT_EQ(DosGetDrive(), 3);
  EXPECT_TRUE(DosChDir("C:\\"));
}

TEST_F(DosTest, MappedFolderThatIsMissingActsAsAnEmptyDrive) {
  UseDrives("C=" + c.Path() + ";E=" + c.HostPath("not there"));
  // Mapped means that a folder was set for the letter; it does not promise that the folder exists.
  EXPECT_TRUE(DosDriveMapped(4));
  EXPECT_FALSE(DosChDir("E:\\"));
  DosSearchRec rec;
  EXPECT_FALSE(DosFindFirst("E:\\*.*", 0, rec));
}

TEST_F(DosTest, LastDriveAndDefaultDrive) {
  struct Case {
    std::string drives;
    char lastDrive;
    uint8_t count;
    uint8_t current;
  };
  // Without a lastDrive setting the count is at least 5 and grows to reach the highest mapped
  // letter: G gives 7. An explicit letter, in either case, decides alone, so 'c' gives 3 and cuts
  // off D. The current drive at the start is the lowest mapped letter, not the first listed:
  // "e=...;d=..." gives 3, which is D.
  const Case cases[] = {
      {"C=" + c.Path() + ";D=" + d.Path(), 0, 5, 2},
      {"C=" + c.Path() + ";G=" + d.Path(), 0, 7, 2},
      {"D=" + d.Path(), 0, 5, 3},
      {"e=" + d.Path() + ";d=" + c.Path(), 0, 5, 3},
      {"C=" + c.Path() + ";D=" + d.Path(), 'Z', 26, 2},
      {"C=" + c.Path() + ";D=" + d.Path(), 'c', 3, 2},
  };
  for (const Case& k : cases) {
    UseDrives(k.drives, k.lastDrive);
    SCOPED_TRACE(k.drives + " last " + std::string(1, k.lastDrive ? k.lastDrive : '-'));
    // Selecting the drive that is already current reads the count without changing anything.
    EXPECT_EQ(DosSelectDisk(DosGetDrive()), k.count);
    EXPECT_EQ(DosGetDrive(), k.current);
  }
  EXPECT_FALSE(DosDriveMapped(3));   // D lies past LASTDRIVE C in the last case

  UseDrives("");
  EXPECT_EQ(DosSelectDisk(2), 5);
  EXPECT_EQ(DosHostPath("C:\\"), std::filesystem::current_path().string());
}

// ---- Files -----------------------------------------------------------------------------------

TEST_F(DosTest, ReadWriteSeekAndSize) {
  DosHandle h = DosCreate("C:\\DATA.BIN");
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(DosWrite(h, "hello world", 11), 11);
  EXPECT_EQ(DosFileSize(h), 11);
  // The write left the position at 11, the end, so a seek is needed before the text can be read
  // back.
  EXPECT_EQ(DosSeek(h, 6, kSeekSet), 6);
  char buf[16] = {};
  EXPECT_EQ(DosRead(h, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  // Zero bytes at the end of the file is no error; errors are reported as -1, as the read on a
  // closed handle below shows.
  EXPECT_EQ(DosRead(h, buf, 5), 0);
  // From the end, 11 - 5 = 6; then one back gives 5; then six back would be -1, which is refused.
  EXPECT_EQ(DosSeek(h, -5, kSeekEnd), 6);
  EXPECT_EQ(DosSeek(h, -1, kSeekCur), 5);
  EXPECT_EQ(DosSeek(h, -6, kSeekCur), -1);
  EXPECT_EQ(DosSeek(h, 20, kSeekSet), 20);   // past the end: a later write extends
  // One byte written at position 20 makes the size 21. The gap from 11 to 19 holds nine zero
  // bytes.
  EXPECT_EQ(DosWrite(h, "!", 1), 1);
  EXPECT_EQ(DosFileSize(h), 21);
  EXPECT_TRUE(DosClose(h));
  EXPECT_EQ(c.ReadFile("DATA.BIN"), std::string("hello world") + std::string(9, '\0') + "!");
  EXPECT_FALSE(DosClose(h));
  EXPECT_EQ(DosLastError(), kDosInvalidHandle);
  EXPECT_EQ(DosRead(h, buf, 1), -1);
}

TEST_F(DosTest, OpenModesAndRefusals) {
  c.WriteFile("a.txt", "abc");
  c.WriteFile("ro.txt", "ro");
  c.SetReadOnly("ro.txt", true);
  c.MakeDir("sub");
  char buf[4];
  DosHandle r = DosOpen("C:\\A.TXT", kOpenRead);
  ASSERT_NE(r, kNoFile);
  EXPECT_EQ(DosWrite(r, "x", 1), -1);
  EXPECT_EQ(DosLastError(), kDosAccessDenied);
  DosClose(r);
  DosHandle w = DosOpen("C:\\A.TXT", kOpenWrite);
  ASSERT_NE(w, kNoFile);
  EXPECT_EQ(DosRead(w, buf, 1), -1);
  // Opening for writing keeps the old contents, unlike DosCreate: one byte over "abc" leaves
  // "Xbc".
  EXPECT_EQ(DosWrite(w, "X", 1), 1);   // writes over, does not cut
  DosClose(w);
  EXPECT_EQ(c.ReadFile("a.txt"), "Xbc");

  struct Case {
    const char* path;
    uint8_t mode;
    uint16_t error;
  };
  // A missing file and a missing folder give different errors. The last case names a file that can
  // be opened, so its refusal comes from the unknown mode 7 alone.
  const Case cases[] = {
      {"C:\\MISSING.TXT", kOpenRead, kDosFileNotFound},
      {"C:\\NOPE\\A.TXT", kOpenRead, kDosPathNotFound},
      {"C:\\SUB", kOpenRead, kDosAccessDenied},
      {"C:\\RO.TXT", kOpenWrite, kDosAccessDenied},
      {"C:\\RO.TXT", kOpenReadWrite, kDosAccessDenied},
      {"C:\\A.TXT", 7, kDosAccessDenied},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(DosOpen(k.path, k.mode), kNoFile) << k.path;
    EXPECT_EQ(DosLastError(), k.error) << k.path;
  }
  DosHandle ro = DosOpen("C:\\RO.TXT", kOpenRead);
  EXPECT_NE(ro, kNoFile);
  DosClose(ro);
}

TEST_F(DosTest, HandleTableHoldsTwentyFiles) {
  c.WriteFile("a.txt", "a");
  std::vector<DosHandle> handles;
  // The same file opened twenty times takes twenty places: the table counts handles, not files.
  for (int i = 0; i < 20; ++i) {
    handles.push_back(DosOpen("C:\\A.TXT", kOpenRead));
    ASSERT_NE(handles.back(), kNoFile) << i;
  }
  EXPECT_EQ(std::set<DosHandle>(handles.begin(), handles.end()).size(), 20u);
  EXPECT_EQ(DosOpen("C:\\A.TXT", kOpenRead), kNoFile);
  EXPECT_EQ(DosLastError(), kDosTooManyFiles);
  EXPECT_EQ(DosCreate("C:\\B.TXT"), kNoFile);
  EXPECT_EQ(DosLastError(), kDosTooManyFiles);
  // The full table has to be noticed before the host is touched; otherwise the failed create would
  // leave an empty file behind.
  EXPECT_FALSE(c.Exists("B.TXT"));
  EXPECT_TRUE(DosClose(handles[7]));
  EXPECT_NE(DosOpen("C:\\A.TXT", kOpenRead), kNoFile);
  DosReset();   // closes every file
  // This handle was still open at the reset, so the failure shows that the reset ended it.
  EXPECT_FALSE(DosClose(handles[0]));
}

TEST_F(DosTest, CreateKeepsTheProgramsSpellingAndTruncatesExistingFiles) {
  DosHandle h = DosCreate("C:\\New.Txt");
  ASSERT_NE(h, kNoFile);
  DosWrite(h, "first", 5);
  DosClose(h);
  EXPECT_EQ(c.List(), Names{"New.Txt"});
  // Another spelling of the same DOS name finds the existing file, cuts it to nothing and leaves
  // the host spelling alone.
  h = DosCreate("c:\\NEW.TXT");
  ASSERT_NE(h, kNoFile);
  DosWrite(h, "2", 1);
  DosClose(h);
  EXPECT_EQ(c.List(), Names{"New.Txt"});
  EXPECT_EQ(c.ReadFile("New.Txt"), "2");

  c.WriteFile("01 Song.flac", "long content");
  // Creating under the hashed name must cut the long-named host file, not make a second file
  // literally called by the short name.
  h = DosCreate("C:\\" + NameOnC("01 Song.flac"));
  ASSERT_NE(h, kNoFile);
  DosClose(h);
  EXPECT_EQ(c.ReadFile("01 Song.flac"), "");

  struct Case {
    const char* path;
    uint16_t error;
  };
  // Creating accepts 8.3 names alone: a base or extension that is too long, a blank and a wildcard
  // are refused like a missing folder. The listing after the loop proves that no refused call left
  // a file.
  const Case refused[] = {
      {"C:\\TOOLONGNAME.TXT", kDosPathNotFound},
      {"C:\\A B.TXT", kDosPathNotFound},
      {"C:\\NAME.TEXT", kDosPathNotFound},
      {"C:\\*.TXT", kDosPathNotFound},
      {"C:\\NOFOLDER\\A.TXT", kDosPathNotFound},
      {"C:\\", kDosAccessDenied},
  };
  for (const Case& k : refused) {
    EXPECT_EQ(DosCreate(k.path), kNoFile) << k.path;
    EXPECT_EQ(DosLastError(), k.error) << k.path;
  }
  EXPECT_EQ(c.List(), (Names{"01 Song.flac", "New.Txt"}));
}

TEST_F(DosTest, RenameDeleteAndMkDir) {
  c.WriteFile("a.txt", "a");
  c.WriteFile("b.txt", "b");
  c.WriteFile("ro.txt", "r");
  c.SetReadOnly("ro.txt", true);
  c.MakeDir("sub");

  EXPECT_FALSE(DosRename("C:\\A.TXT", "C:\\B.TXT"));
  EXPECT_EQ(DosLastError(), kDosFileExists);
  // Both spellings lead to the same host file, so the new name counts as taken and a rename cannot
  // change just the case.
  EXPECT_FALSE(DosRename("C:\\A.TXT", "C:\\a.TXT"));
  EXPECT_FALSE(DosRename("C:\\MISSING.TXT", "C:\\C.TXT"));
  EXPECT_EQ(DosLastError(), kDosFileNotFound);
  EXPECT_FALSE(DosRename("C:\\A.TXT", "D:\\A.TXT"));
  EXPECT_EQ(DosLastError(), kDosNotSameDevice);
  EXPECT_FALSE(DosRename("C:\\A.TXT", "C:\\LONGERNAME.TXT"));
  EXPECT_EQ(c.ReadFile("a.txt"), "a");
  EXPECT_EQ(c.ReadFile("b.txt"), "b");

  // A rename may move a file to another folder of the same drive, and the host gets the new name
  // as the program spelled it.
  EXPECT_TRUE(DosRename("C:\\A.TXT", "C:\\SUB\\Moved.Txt"));
  EXPECT_FALSE(c.Exists("a.txt"));
  EXPECT_EQ(c.ReadFile("sub/Moved.Txt"), "a");
  EXPECT_TRUE(DosFileExists("C:\\SUB\\MOVED.TXT"));
  EXPECT_FALSE(DosFileExists("C:\\A.TXT"));

  EXPECT_TRUE(DosDelete("C:\\B.TXT"));
  EXPECT_FALSE(c.Exists("b.txt"));
  EXPECT_FALSE(DosDelete("C:\\B.TXT"));
  EXPECT_EQ(DosLastError(), kDosFileNotFound);
  // The services themselves must refuse a read-only file: a POSIX host decides deletion by the
  // rights on the folder, not on the file.
  EXPECT_FALSE(DosDelete("C:\\RO.TXT"));
  EXPECT_EQ(DosLastError(), kDosAccessDenied);
  EXPECT_FALSE(DosDelete("C:\\SUB"));
  EXPECT_EQ(DosLastError(), kDosAccessDenied);

  EXPECT_TRUE(DosMkDir("C:\\SUB\\Deeper"));
  EXPECT_TRUE(DosChDir("C:\\SUB\\DEEPER"));
  EXPECT_FALSE(DosMkDir("C:\\SUB\\DEEPER"));
  EXPECT_FALSE(DosMkDir("C:\\NONE\\X"));
  EXPECT_EQ(DosLastError(), kDosPathNotFound);
  EXPECT_FALSE(DosFileExists("C:\\SUB"));   // a folder is no file
}

TEST_F(DosTest, ReplaceFilePutsTheNewFileInPlace) {
  c.WriteFile("db.m3d", "old database");
  c.WriteFile("new.tmp", "new database");
  // Unlike DosRename, this accepts a target that exists. The target keeps its host spelling
  // db.m3d, and the temporary name is gone afterwards.
  EXPECT_TRUE(DosReplaceFile("C:\\NEW.TMP", "C:\\DB.M3D"));
  EXPECT_EQ(c.List(), Names{"db.m3d"});
  EXPECT_EQ(c.ReadFile("db.m3d"), "new database");

  c.WriteFile("t2.tmp", "fresh");
  EXPECT_TRUE(DosReplaceFile("C:\\T2.TMP", "C:\\Fresh.M3D"));
  EXPECT_EQ(c.List(), (Names{"Fresh.M3D", "db.m3d"}));

  // A missing source has to fail before the target is touched, so the old database is still whole.
  EXPECT_FALSE(DosReplaceFile("C:\\GONE.TMP", "C:\\DB.M3D"));
  EXPECT_EQ(DosLastError(), kDosFileNotFound);
  EXPECT_EQ(c.ReadFile("db.m3d"), "new database");
}

// ---- Text lines -----------------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string bytes;
  Names lines;
  // Longest line handed back. The rest of a longer line is dropped up to its end mark and does not
  // return as a line of its own.
  size_t max = 255;
};

// The rules behind the table: CR ends a line and takes an LF right after it along. Other LFs are
// text, unless the file has no CR before its Ctrl-Z, in which case LF ends the lines. Ctrl-Z ends
// the file. "A\r\r\nB" thus gives A at the first CR, an empty line at the CR LF, then B.
std::vector<LineCase> LineCases() {
  // The 4095 letters put CR at offset 4095 and LF at 4096, on two sides of a 4096-byte boundary;
  // the 5000 letters put the first CR beyond it. Both need a larger max so that the line is not
  // cut. Literals are split after \x1a where a hex digit would otherwise join the escape.
  return {
      {"crlf", "A\r\nB\r\n", {"A", "B"}},
      {"cr alone", "A\rB\r", {"A", "B"}},
      {"cr then crlf", "A\r\r\nB", {"A", "", "B"}},
      {"lf after crlf is text", "A\r\n\nB\r\n", {"A", "\nB"}},
      {"lf alone in a cr file", "A\nB\r\nC", {"A\nB", "C"}},
      {"lf-only file", "A\nB\nC\n", {"A", "B", "C"}},
      {"lf-only without end", "A\n\nB", {"A", "", "B"}},
      {"blank lines", "\r\n\r\n", {"", ""}},
      {"last line without end", "A\r\nB", {"A", "B"}},
      {"empty file", "", {}},
      {"ctrl-z ends the file", "A\x1a" "B\r\nC\r\n", {"A"}},
      {"ctrl-z after a line", "A\r\n\x1a\r\nB", {"A"}},
      {"ctrl-z alone", "\x1a", {}},
      {"cr after ctrl-z does not count", "A\nB\x1a\rC", {"A", "B"}},
      {"cut at 255", std::string(300, 'x') + "\r\nB", {std::string(255, 'x'), "B"}},
      {"exactly 255", std::string(255, 'x') + "\r\n", {std::string(255, 'x')}},
      {"cut in an lf file", std::string(300, 'y') + "\nZ", {std::string(255, 'y'), "Z"}},
      {"cut without end", std::string(300, 'x'), {std::string(255, 'x')}},
      {"small max", "ABCDEF\r\nGH\r\n", {"ABC", "GH"}, 3},
      {"crlf across the read-ahead", std::string(4095, 'a') + "\r\nB", {std::string(4095, 'a'), "B"}, 5000},
      {"lf across the read-ahead", std::string(5000, 'a') + "\r\n\nB", {std::string(5000, 'a'), "\nB"}, 6000},
  };
}

TEST_F(DosTest, TextLinesFollowTheDosRules) {
  for (const LineCase& k : LineCases()) {
    SCOPED_TRACE(k.name);
    c.WriteFile("t.txt", k.bytes);
    DosHandle h = DosOpen("C:\\T.TXT", kOpenRead);
    ASSERT_NE(h, kNoFile);
    // Collecting stops at 20 lines, more than any case holds, so a reader that never reports the
    // end fails the comparison instead of hanging.
    Names got;
    std::string line;
    while (DosReadLine(h, line, k.max) && got.size() < 20) got.push_back(line);
    EXPECT_EQ(got, k.lines);
    // Asking again after the end must fail again and not start over.
    EXPECT_FALSE(DosReadLine(h, line, k.max));
    DosClose(h);
  }
}

TEST_F(DosTest, SeekAndReadStayInStepWithTheLineReader) {
  c.WriteFile("t.txt", "one\r\ntwo\r\nthree\r\n");
  DosHandle h = DosOpen("C:\\T.TXT", kOpenRead);
  ASSERT_NE(h, kNoFile);
  std::string line;
  ASSERT_TRUE(DosReadLine(h, line));
  EXPECT_EQ(line, "one");
  // The line reader may have fetched more from the host, but the position a program sees is just
  // behind the line: three letters plus CR LF is 5.
  EXPECT_EQ(DosSeek(h, 0, kSeekCur), 5);
  char buf[3];
  EXPECT_EQ(DosRead(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "two");
  // The raw read stopped at 8, in front of the CR LF, so the line reader finds an empty rest of
  // line there before "three".
  ASSERT_TRUE(DosReadLine(h, line));
  EXPECT_EQ(line, "");   // the CR LF after "two"
  ASSERT_TRUE(DosReadLine(h, line));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(DosReadLine(h, line));
  EXPECT_EQ(DosSeek(h, 0, kSeekSet), 0);
  ASSERT_TRUE(DosReadLine(h, line));
  EXPECT_EQ(line, "one");
  DosClose(h);

  // After Ctrl-Z only a seek brings lines back.
  c.WriteFile("z.txt", "a\r\n\x1a" "b\r\n");
  h = DosOpen("C:\\Z.TXT", kOpenRead);
  ASSERT_TRUE(DosReadLine(h, line));
  EXPECT_FALSE(DosReadLine(h, line));
  // A second try must not go on with the "b" that follows the Ctrl-Z.
  EXPECT_FALSE(DosReadLine(h, line));
  EXPECT_EQ(DosSeek(h, 0, kSeekSet), 0);
  EXPECT_TRUE(DosReadLine(h, line));
  EXPECT_EQ(line, "a");
  DosClose(h);
}

TEST_F(DosTest, WriteLineEndsWithCrLf) {
  DosHandle h = DosCreate("C:\\OUT.TXT");
  ASSERT_NE(h, kNoFile);
  EXPECT_TRUE(DosWriteLine(h, "first"));
  EXPECT_TRUE(DosWriteLine(h, ""));
  // A handle from DosCreate can be read as well as written, so the lines are checked through the
  // same handle before it is closed.
  EXPECT_EQ(DosSeek(h, 0, kSeekSet), 0);
  std::string line;
  EXPECT_TRUE(DosReadLine(h, line));
  EXPECT_EQ(line, "first");
  DosClose(h);
  EXPECT_EQ(c.ReadFile("OUT.TXT"), "first\r\n\r\n");
}

// ---- The listing cache --------------------------------------------------------------------------

TEST_F(DosTest, UnchangedFoldersAreListedOnce) {
  c.WriteFile("M/a.mp3", "a");
  c.WriteFile("M/b long name.mp3", "b");
  // With the clock a second ahead, the folder's last change counts as settled and its listing may
  // be kept. The reset comes next, so the first search has to list the folder anew.
  SteppedCacheClock clock;
  DosReset();
  const Names first = Find("C:\\M\\*.*", 0);
  // Taken after the first search, so the one needed listing is already counted and the 50 rounds
  // must add none.
  const uint32_t reads = DosFolderReads();
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(DosFileExists("C:\\M\\A.MP3"));
    EXPECT_EQ(Find("C:\\M\\*.*", 0), first);
  }
  EXPECT_EQ(DosFolderReads(), reads);

  // A change on the host moves the folder's time: the next look sees it, and
  // the names are those of a fresh listing.
  c.WriteFile("M/c.mp3", "c");
  const Names changed = Find("C:\\M\\*.*", 0);
  EXPECT_EQ(changed.size(), 3u);
  DosReset();
  EXPECT_EQ(Find("C:\\M\\*.*", 0), changed);
}

TEST_F(DosTest, ChangesRightAfterAListingAreSeen) {
  // A folder that just changed may change again within one tick of the file
  // system's clock; its listing must not be trusted then.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    c.WriteFile("R/" + name, "x");
    // This runs on the ordinary cache clock. Each look stores a listing just before the next file
    // is written; reusing it would miss that file and leave the count one short.
    EXPECT_TRUE(DosFileExists("C:\\R\\" + name)) << name;
    EXPECT_EQ(Find("C:\\R\\*.*", 0).size(), size_t(i + 1));
  }
}

TEST_F(DosTest, EnvironmentComesFromTheHost) {
  EXPECT_EQ(DosGetEnv("VELK_SURELY_NOT_SET_ANYWHERE"), "");
  // This needs a PATH in the environment that runs the tests.
  EXPECT_NE(DosGetEnv("PATH"), "");
}

}  // namespace

// Compares two ways to an answer: a search for one exact name, and the full listing under the same
// mask filtered with DosFcbMatch. A shortcut for plain names has to agree with the filter, also
// for dot entries, folders, missing names and names too long for 8.3.
TEST_F(DosTest, ASearchForOneNameFindsWhatTheWildcardSearchMatchesToIt) {
  c.MakeDir("F");
  c.MakeDir("F/SUB");
  for (const char* name : {"SONG.MP3", "song.mp2", "Song.Mp3", "a long name.mp3", "LONGFILE.MP3", "README",
                           "X.Y", ".hidden", "LONGFILENAME.OGG"})
    c.WriteFile(std::string("F/") + name, "x");
  const Names all = Find("C:\\F\\*.*", 0x37);
  // Nine files, SUB and the two dot entries make 12. The guard stops the test if the listing is
  // nearly empty, when the comparisons would prove little.
  ASSERT_GE(all.size(), 10u);
  Names patterns = {"SONG.MP3", "song.mp3", "SONG.MP2", "LONGFILE.MP3", "LONGFILENAME.MP3", "README", "README.",
                    "readme", "X.Y", "X", "SUB", ".", "..", "NOSUCH.MP3", "LONGFILE.OGG", "SONG.MP3X"};
  for (const std::string& name : all) patterns.push_back(name);
  for (const std::string& p : patterns) {
    // Eight characters of base and three of extension, without a dot or a closing zero, so this
    // must not be treated as a C string.
    char fcb[11];
    DosPatternToFcb(p, fcb);
    for (uint8_t attr : {uint8_t(0), uint8_t(0x10), uint8_t(0x37)}) {
      Names want;
      for (const std::string& name : Find("C:\\F\\*.*", attr))
        if (DosFcbMatch(fcb, name)) want.push_back(name);
      EXPECT_EQ(Find("C:\\F\\" + p, attr), want) << p << " mask " << int(attr);
    }
  }
}

// A link to a folder that encloses the way to it is absent, however deep the
// way and whether it went through links itself; a link to a folder beside
// the way is there.
TEST_F(DosTest, LinksToAFolderOnTheWayAreAbsentAtAnyDepth) {
  c.WriteFile("A/B/C/x.txt", "x");
  c.WriteFile("A/X/y.txt", "y");
  c.Symlink("A/B/C/UP", c.HostPath("A"));          // encloses the way A\B\C
  c.Symlink("A/B/C/SELF", c.HostPath("A/B/C"));    // the folder itself
  c.Symlink("A/B/C/SIDE", c.HostPath("A/X"));      // beside the way
  c.Symlink("L", c.HostPath("A/B"));               // a way through a link
  c.Symlink("A/B/J", c.HostPath("A/X"));           // a jump aside, and from there
  // The answer depends on the way taken. A\B\J jumps to A\X, and BACK would return to A\B, which
  // that way already passed, so it is absent. Reached directly as A\X\BACK, the way holds just A
  // and A\X, so the same link is there.
  c.Symlink("A/X/BACK", c.HostPath("A/B"));        // back to a folder before the jump
  struct Case {
    const char* path;
    bool there;
  } const cases[] = {
      {"C:\\A\\B\\C\\UP\\X\\Y.TXT", false},   {"C:\\A\\B\\C\\SELF\\X.TXT", false},
      {"C:\\A\\B\\C\\SIDE\\Y.TXT", true},     {"C:\\L\\C\\X.TXT", true},
      {"C:\\L\\C\\UP\\X\\Y.TXT", false},      {"C:\\L\\C\\SELF\\X.TXT", false},
      {"C:\\L\\C\\SIDE\\Y.TXT", true},     {"C:\\A\\B\\J\\Y.TXT", true},
      {"C:\\A\\B\\J\\BACK\\C\\X.TXT", false}, {"C:\\A\\X\\BACK\\C\\X.TXT", true},
  };
  for (int round = 0; round < 2; ++round) {   // the second from the ways of a moment ago
    for (const Case& k : cases) EXPECT_EQ(DosFileExists(k.path), k.there) << k.path << " round " << round;
  }
  // The listing must agree with the lookups: UP and SELF are left out, while SIDE shows as a
  // folder.
  EXPECT_EQ(Find("C:\\L\\C\\*.*", 0x10), (Names{".", "..", "SIDE", "X.TXT"}));
}
