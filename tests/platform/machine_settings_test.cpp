// The machine settings read from the environment: values kept, every
// malformed value refused with a line naming the setting, the drive table
// checked against the host's folders, a shared machine file of another
// layout refused before it is touched, the dump folder made.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/temp_dir.h"

// Runs the settings loader, its checkers and the machine file opener against real environment
// variables and real files in a temporary folder. The fixture clears the environment, a test sets
// a few names with Set and calls Load, then compares either the record behind MachineSettings() or
// the line left in `error`. That record is shared by the whole process and outlives a test, so a
// test loads or resets it before reading it. Variables set earlier in a test still count at its
// later loads. Some tests call a checker directly with a path or table, and the machine file tests
// build their files with WriteMachineFile, a good one first and then one thing wrong with it.
extern char** environ;

namespace {

// Clears every VELK_ variable of this test process, then sets `env`.
class MachineSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names are gathered first and removed after the walk: unsetenv may move the entries of
    // environ, and removing inside the loop could skip one.
    std::vector<std::string> names;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      // rfind from position 0 can match only at the start, so "VELK_TIME=01:02:03" gives the name
      // VELK_TIME while "OLD_VELK_TIME=1" is passed over.
      if (v.rfind("VELK_", 0) == 0) names.push_back(v.substr(0, v.find('=')));
    }
    for (const std::string& n : names) unsetenv(n.c_str());
    // The user's runtime folder, for the jukebox's own machine file.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Kept apart from the value, so that TearDown can tell a variable that was unset from one that
    // was set to nothing. The text is copied before Set replaces it, as the pointer from getenv
    // need not survive a setenv.
    hadRuntime = runtime != nullptr;
    if (hadRuntime) oldRuntime = runtime;
    dir.MakeDir("run");
    // Mode 0700 whatever the umask left. Without VELK_MACHINE a load looks into this folder and
    // refuses one that other users may enter, which would fail tests that have nothing to do with
    // machine files.
    std::filesystem::permissions(dir.HostPath("run"), std::filesystem::perms::owner_all);
    Set("XDG_RUNTIME_DIR", dir.HostPath("run"));
  }
  // Only the runtime folder is put back. VELK_ variables a test has set stay until the next SetUp
  // of this fixture removes them.
  void TearDown() override {
    if (hadRuntime) Set("XDG_RUNTIME_DIR", oldRuntime);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  // The last argument 1 replaces a value already there. An empty `value` leaves the variable set
  // but empty, which is not the same as unsetenv; the tables below use "" to test just that.
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  // Reads the environment afresh at each call. After a false result `error` holds the reason, and
  // the tests compare it whole wherever the text is fixed.
  bool Load() { return MachineSettingsLoad(error); }

  // googletest builds a new fixture object for each test, so the folder and `error` start fresh,
  // unlike the record behind MachineSettings().
  TempDir dir;
  std::string error;
  bool hadRuntime = false;
  std::string oldRuntime;
};

TEST_F(MachineSettingsTest, NoSettingsGiveTheDefaults) {
  ASSERT_TRUE(Load()) << error;
  const MachineSettingsRecord& s = MachineSettings();
  EXPECT_FALSE(s.virtualClock);
  // Seconds since midnight: 12 * 3600 = 43200, so the clock starts at noon.
  EXPECT_EQ(s.startTimeSec, 12u * 3600);
  EXPECT_EQ(s.lpt[0], "hd44780");
  // An unset second port is the empty string, distinct from the word "none", which is kept as
  // typed (see ValuesAtTheEdgesAreKept).
  EXPECT_EQ(s.lpt[1], "");
  EXPECT_EQ(s.xmsKb, 16384u);
  EXPECT_TRUE(s.xmsDriver);
  EXPECT_EQ(s.keymap, kKeymapPc);
  EXPECT_EQ(s.id3v1Charset, kId3v1Auto);
}

// menu, or scan (pc, its older name) for the PC's own keys; unset, menu on a
// terminal and the PC's keys from a key file or a pipe (as here).
TEST_F(MachineSettingsTest, TheKeyMapIsMenuOrScan) {
  struct Case {
    const char* value;
    uint8_t keymap;
  } cases[] = {{"menu", kKeymapMenu}, {"scan", kKeymapPc}, {"pc", kKeymapPc}, {"", kKeymapPc}};
  for (const Case& c : cases) {
    Set("VELK_KEYMAP", c.value);
    ASSERT_TRUE(Load()) << error;
    EXPECT_EQ(MachineSettings().keymap, c.keymap) << c.value;
  }
  // Case matters here, unlike in the charset setting. The refusal quotes the value as typed and
  // offers only menu and scan, though pc is still taken.
  Set("VELK_KEYMAP", "Scan");
  EXPECT_FALSE(Load());
  EXPECT_EQ(error, "VELK_KEYMAP must be menu or scan, not 'Scan'");
}

// VELK_ID3V1_CHARSET: one of five names in any case; unset is auto (UTF-8
// when a tag's bytes are UTF-8, else code page 437, the default before).
TEST_F(MachineSettingsTest, TheId3v1CharsetIsOneOfFive) {
  // `charset` is read only when `ok` is true; the 0 in the refused rows is a filler.
  struct Case {
    const char* value;
    bool ok;
    uint8_t charset;
  } cases[] = {
      {"", true, kId3v1Auto},          {"auto", true, kId3v1Auto},     {"AUTO", true, kId3v1Auto},
      {"utf8", true, kId3v1Utf8},      {"UTF8", true, kId3v1Utf8},     {"cp437", true, kId3v1Cp437},
      {"latin1", true, kId3v1Latin1},  {"CP1252", true, kId3v1Cp1252}, {"utf-8", false, 0},
      {"latin-1", false, 0},           {"cp850", false, 0},            {" auto", false, 0},
  };
  for (const Case& c : cases) {
    Set("VELK_ID3V1_CHARSET", c.value);
    // Case is ignored but the spelling is not: "UTF8" is taken, while "utf-8" with its hyphen and
    // " auto" with its leading blank are refused.
    EXPECT_EQ(Load(), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(MachineSettings().id3v1Charset, c.charset) << c.value;
    } else {
      EXPECT_EQ(error, std::string("VELK_ID3V1_CHARSET must be auto, utf8, cp437, latin1 or cp1252, not '") +
                           c.value + "'");
    }
  }
}

// VELK_LCDD: the host and port of LCDd, an IPv6 address in brackets; a
// value of another form stops the program with the setting named.
TEST_F(MachineSettingsTest, TheLcddSettingIsHostAndPort) {
  ASSERT_TRUE(Load()) << error;
  // Port 0 means that no LCDd is set. It can't be mistaken for a real setting, because
  // "localhost:0" is refused below.
  EXPECT_EQ(MachineSettings().lcddPort, 0);
  struct Case {
    const char* value;
    const char* host;  // nullptr: refused
    uint16_t port;
  };
  // The port rows sit on both sides of each limit: 1 and 65535 are taken, 0 and 65536 refused.
  // 65536 would wrap to 0 in a uint16_t, so the range has to be checked before narrowing. Brackets
  // are taken off the host: "[::1]:65535" gives "::1".
  const Case cases[] = {
      {"localhost:13666", "localhost", 13666}, {"127.0.0.1:1", "127.0.0.1", 1},
      {"[::1]:65535", "::1", 65535},           {"lcd.example:13666", "lcd.example", 13666},
      {"localhost", nullptr, 0},               {":13666", nullptr, 0},
      {"localhost:0", nullptr, 0},             {"localhost:65536", nullptr, 0},
      {"localhost:13666x", nullptr, 0},        {"local host:13666", nullptr, 0},
      {"[]:13666", nullptr, 0},                {"localhost:", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Set("VELK_LCDD", c.value);
    // Cleared so that the text compared below can only come from this row's load.
    error.clear();
    const bool ok = Load();
    if (c.host == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, std::string("VELK_LCDD must be HOST:PORT of LCDd, such as localhost:13666, not '") +
                           c.value + "'");
    } else {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(MachineSettings().lcddHost, c.host);
      EXPECT_EQ(MachineSettings().lcddPort, c.port);
    }
  }
}

// Each value is the last one allowed or an unusual spelling that must still pass. The drive table
// has a small letter, one folder under two letters and a slash at the end of a path.
TEST_F(MachineSettingsTest, ValuesAtTheEdgesAreKept) {
  Set("VELK_TIME", "23:59:59");
  Set("VELK_XMS_KB", "65535");
  Set("VELK_LOOP_NS", "0");
  Set("VELK_DRIVES", "c=" + dir.Path() + ";Z=" + dir.Path() + "/");
  // Given in small, kept as 'Z'. Since the table uses drive Z, no earlier letter would be accepted
  // here.
  Set("VELK_LASTDRIVE", "z");
  Set("VELK_LPT2", "none");
  ASSERT_TRUE(Load()) << error;
  const MachineSettingsRecord& s = MachineSettings();
  // 23 * 3600 + 59 * 60 + 59 = 86399, the last second of the day.
  EXPECT_EQ(s.startTimeSec, 86399u);
  EXPECT_EQ(s.xmsKb, 65535u);
  // Zero is a value in its own right and must come through as 0.
  EXPECT_EQ(s.loopNs, 0u);
  EXPECT_EQ(s.lastDrive, 'Z');
  EXPECT_EQ(s.lpt[1], "none");
}

TEST_F(MachineSettingsTest, ARefusedValueLeavesTheRecordAsItWas) {
  Set("VELK_TIME", "01:02:03");
  ASSERT_TRUE(Load());
  Set("VELK_TIME", "24:00:00");
  EXPECT_FALSE(Load());
  EXPECT_EQ(error, "VELK_TIME must be a time of day HH:MM:SS from 00:00:00 to 23:59:59, not '24:00:00'");
  // Still 1 * 3600 + 2 * 60 + 3 = 3723 from the first load: a failed load must not leave the
  // refused time, or a default, in the record.
  EXPECT_EQ(MachineSettings().startTimeSec, 3723u);
}

// One drive table and its verdict. A `lastDrive` of 0 means none was given. `errorStart` is only
// the beginning of the message, so a row need not spell out the rest, such as a path that differs
// from run to run.
struct DriveCase {
  const char* table;  // "@" is the test's folder
  char lastDrive;
  const char* errorStart;  // "" = accepted
};

// googletest finds this through the parameter's type, so it must stay in the same namespace as
// DriveCase. Without it a failing row would be shown as raw bytes, pointers included.
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.table; }

// The base fixture brings the clean environment and `dir`; WithParamInterface adds GetParam for
// the rows.
class DriveTableTest : public MachineSettingsTest, public ::testing::WithParamInterface<DriveCase> {};

// Calls the checker directly, so neither VELK_DRIVES nor VELK_LASTDRIVE plays a part even though
// the messages name them.
TEST_P(DriveTableTest, IsCheckedAgainstTheHostsFolders) {
  dir.WriteFile("file", "x");
  dir.MakeDir("music");
  std::string table = GetParam().table;
  // Each '@' becomes the test's folder: with /tmp/t, "C=@;D=@/music;" turns into
  // "C=/tmp/t;D=/tmp/t/music;".
  for (size_t at = table.find('@'); at != std::string::npos; at = table.find('@', at + 1))
    table.replace(at, 1, dir.Path());
  const bool ok = MachineSettingsCheckDrives(table, GetParam().lastDrive, error);
  const std::string want = GetParam().errorStart;
  EXPECT_EQ(ok, want.empty()) << error;
  if (!want.empty()) {
    // substr cuts to what is there when `error` is shorter than `want`, so a short or empty
    // message fails the comparison instead of throwing.
    EXPECT_EQ(error.substr(0, want.size()), want);
  }
}

// An empty table is fine, and so is a semicolon at the end. The last drive must reach the highest
// letter in use: with C and E mapped, 'D' is refused and the message asks for E. Even with no
// table it can't be below C. Test names may hold only letters, digits and underscores, so rows are
// named by index, and a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Tables, DriveTableTest,
    ::testing::Values(DriveCase{"", 0, ""}, DriveCase{"C=@", 0, ""}, DriveCase{"C=@;D=@/music;", 'D', ""},
                      DriveCase{"C=.", 0, ""},  // relative to the current folder
                      DriveCase{"C:.", 0, "VELK_DRIVES must be LETTER=FOLDER"},
                      DriveCase{"C=", 0, "VELK_DRIVES must be LETTER=FOLDER"},
                      DriveCase{"1=@", 0, "VELK_DRIVES must be LETTER=FOLDER"},
                      DriveCase{"C=@;;D", 0, "VELK_DRIVES must be LETTER=FOLDER"},
                      DriveCase{"D=@/music", 0, "VELK_DRIVES must map drive C"},
                      DriveCase{"C=@/gone", 0, "VELK_DRIVES: the folder of drive C"},
                      DriveCase{"C=@/file", 0, "VELK_DRIVES: the folder of drive C"},
                      DriveCase{"C=@;C=@/music", 0, "VELK_DRIVES names drive C twice"},
                      DriveCase{"C=@;E=@/music", 'D', "VELK_LASTDRIVE must be E or later"},
                      DriveCase{"", 'B', "VELK_LASTDRIVE must be C or later"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(MachineSettingsTest, KeysMustNameAReadableFile) {
  // Only the path is set here; the file is written further down, so the same value is first
  // refused and then taken.
  Set("VELK_KEYS", dir.HostPath("keys"));
  EXPECT_FALSE(Load());
  EXPECT_EQ(error, "VELK_KEYS must name a readable file of keystrokes: " + dir.HostPath("keys") +
                       ": no such file or folder");
  dir.WriteFile("keys", "2\n");
  EXPECT_TRUE(Load()) << error;
  EXPECT_EQ(MachineSettings().keysFile, dir.HostPath("keys"));
  EXPECT_FALSE(MachineSettings().terminalIn);
}

TEST_F(MachineSettingsTest, TheDumpFolderIsMadeWholeOrRefusedWithTheReason) {
  // None of the three levels exists yet, so one call has to make the parents too.
  const std::string nested = dir.HostPath("a/b/c");
  ASSERT_TRUE(MachineSettingsMakeDumpFolder(nested, error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(MachineSettingsMakeDumpFolder(nested + "/", error)) << error;  // there already
  dir.WriteFile("file", "x");
  EXPECT_FALSE(MachineSettingsMakeDumpFolder(dir.HostPath("file/dump"), error));
  // The message names the part of the path that is in the way, `file`, and not the whole path that
  // was asked for.
  EXPECT_EQ(error, "VELK_DUMP must name a folder for the dumps, and " + dir.HostPath("file") + " is not a folder");
  EXPECT_EQ(dir.ReadFile("file"), "x");
}

TEST_F(MachineSettingsTest, ARelativeDumpFolderIsMadeInTheCurrentFolder) {
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  Set("VELK_DUMP", "out");
  const bool ok = Load();
  // The current folder belongs to the whole process. It is put back before the ASSERT, because a
  // failing ASSERT leaves the test at once and later tests would run in the wrong folder.
  std::filesystem::current_path(here);
  ASSERT_TRUE(ok) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir.HostPath("out")));
}

// A machine file of `size` bytes beginning with `magic` and `version`, this
// user's alone (mode 0600) as the programs make it.
void WriteMachineFile(const std::string& path, uint32_t magic, uint32_t version, size_t size) {
  {
    // Opening empties a file already there, so a path can be written again with another layout.
    // The inner block closes the stream, so all bytes are in the file when the function returns.
    std::ofstream f(path, std::ios::binary);
    const uint32_t head[2] = {magic, version};
    f.write(reinterpret_cast<const char*>(head), sizeof head);
    // Zeros fill up to `size`: for 4096, 8 bytes of head and 4088 zeros. The head is written in
    // any case, so a `size` under 8 still gives 8 bytes.
    if (size > sizeof head) f << std::string(size - sizeof head, '\0');
  }
  // Set outright, since a usual umask would leave the file readable to others and it would be
  // refused for its mode instead of its layout.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(MachineSettingsTest, AMachineFileOfThisLayoutOrANewOneIsTaken) {
  // A path with no file behind it passes: it stands for a machine yet to be made.
  EXPECT_TRUE(MachineSettingsCheckMachineFile(dir.HostPath("new.machine"), error)) << error;
  WriteMachineFile(dir.HostPath("empty.machine"), 0, 0, 0);
  // WriteMachineFile leaves its 8 bytes of head even for size 0, so the file is cut to nothing
  // here.
  std::filesystem::resize_file(dir.HostPath("empty.machine"), 0);
  EXPECT_TRUE(MachineSettingsCheckMachineFile(dir.HostPath("empty.machine"), error)) << error;
  // Sized by a first program that ended before it wrote the layout.
  WriteMachineFile(dir.HostPath("sized.machine"), 0, 0, sizeof(MachineBlock));
  // Full size with a zero magic counts as not yet laid out, and is taken like a new file.
  EXPECT_TRUE(MachineSettingsCheckMachineFile(dir.HostPath("sized.machine"), error)) << error;
  WriteMachineFile(dir.HostPath("ours.machine"), kMachineMagic, kMachineVersion, sizeof(MachineBlock));
  EXPECT_TRUE(MachineSettingsCheckMachineFile(dir.HostPath("ours.machine"), error)) << error;
}

TEST_F(MachineSettingsTest, AMachineFileOfAnotherLayoutIsRefusedAndKept) {
  const std::string path = dir.HostPath("old.machine");
  WriteMachineFile(path, kMachineMagic, kMachineVersion + 1, sizeof(MachineBlock));
  Set("VELK_MACHINE", path);
  EXPECT_FALSE(Load());
  // rfind from position 0 compares only the start of the message, up to the version found in the
  // file.
  EXPECT_EQ(error.rfind("VELK_MACHINE: " + path + " is a machine file of layout version " +
                            std::to_string(kMachineVersion + 1),
                        0),
            0u)
      << error;
  // Same version but another size: a build whose block grew.
  WriteMachineFile(path, kMachineMagic, kMachineVersion, 4096);
  EXPECT_FALSE(MachineSettingsCheckMachineFile(path, error));
  // The size is unchanged, so the check did not stretch the file to the size it wanted.
  EXPECT_EQ(std::filesystem::file_size(path), 4096u);
  dir.WriteFile("notes.txt", "my notes");
  // With mode 0600 the refusal has to come from the contents; a mode open to others would be
  // reason enough by itself.
  std::filesystem::permissions(dir.HostPath("notes.txt"), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
  EXPECT_FALSE(MachineSettingsCheckMachineFile(dir.HostPath("notes.txt"), error));
  EXPECT_EQ(dir.ReadFile("notes.txt"), "my notes");
  EXPECT_FALSE(MachineSettingsCheckMachineFile(dir.Path(), error));
  EXPECT_EQ(error, "VELK_MACHINE must name a machine file, and " + dir.Path() + " is a folder");
}

// ---- The jukebox's own machine file --------------------------------------------------

TEST_F(MachineSettingsTest, WithoutVelkMachineEachJukeboxHasItsOwnFileInTheRuntimeFolder) {
  dir.MakeDir("My Jukebox");
  dir.MakeDir("other");
  Set("VELK_DRIVES", "C=" + dir.HostPath("My Jukebox"));
  ASSERT_TRUE(Load()) << error;
  const std::string mine = MachineSettings().machineFile;
  EXPECT_TRUE(MachineSettings().machineFileOwnOnly);
  // The folder's name is part of the file's name, with the space turned into an underscore.
  EXPECT_EQ(mine.rfind(dir.HostPath("run") + "/velk-My_Jukebox-", 0), 0u) << mine;
  // Counted from the last dash: the dash, 16 characters and ".machine", 1 + 16 + 8 = 25. The 16
  // characters hold no dash, or rfind would stop inside them.
  EXPECT_EQ(mine.size() - mine.rfind('-'), 1 + 16 + std::string(".machine").size()) << mine;
  // The same folder reached another way is the same jukebox.
  Set("VELK_DRIVES", "C=" + dir.HostPath("other") + "/../My Jukebox/.;D=" + dir.HostPath("other"));
  ASSERT_TRUE(Load()) << error;
  // The name depends on drive C's folder once resolved: other/../My Jukebox/. ends at My Jukebox.
  // Adding drive D changes nothing.
  EXPECT_EQ(MachineSettings().machineFile, mine);
  // Another drive C, another machine.
  Set("VELK_DRIVES", "C=" + dir.HostPath("other"));
  ASSERT_TRUE(Load()) << error;
  EXPECT_NE(MachineSettings().machineFile, mine);
  EXPECT_EQ(MachineSettings().machineFile.rfind(dir.HostPath("run") + "/velk-other-", 0), 0u);
  // Nothing is made by reading the settings: the file comes at start.
  EXPECT_TRUE(dir.List("run").empty());
}

TEST_F(MachineSettingsTest, PrivateKeepsTheProgramToItselfAndANamedFileIsKept) {
  Set("VELK_MACHINE", "private");
  ASSERT_TRUE(Load()) << error;
  // An empty path is how the record says private; no file name is made up for it.
  EXPECT_EQ(MachineSettings().machineFile, "");
  Set("VELK_MACHINE", dir.HostPath("mine.machine"));
  ASSERT_TRUE(Load()) << error;
  EXPECT_EQ(MachineSettings().machineFile, dir.HostPath("mine.machine"));
  // Checked on the opened file as the jukebox's own one is.
  EXPECT_TRUE(MachineSettings().machineFileOwnOnly);
}

TEST_F(MachineSettingsTest, ARuntimeFolderOrMachineFileOthersMayEnterIsRefused) {
  Set("VELK_DRIVES", "C=" + dir.Path());
  // Owner all, group read and enter: mode 0750, as the message must report it.
  std::filesystem::permissions(dir.HostPath("run"), std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::group_exec);
  EXPECT_FALSE(Load());
  EXPECT_EQ(error, "VELK_MACHINE is not set, and the folder " + dir.HostPath("run") +
                       " (XDG_RUNTIME_DIR) for this user's machine files is refused: its mode 0750 lets other users "
                       "in; set VELK_MACHINE to a machine file or to private");
  std::filesystem::permissions(dir.HostPath("run"), std::filesystem::perms::owner_all);
  ASSERT_TRUE(Load()) << error;
  const std::string file = MachineSettings().machineFile;
  // The temporary stream makes an empty file and closes it at the end of the statement. An empty
  // file passes the layout check, so the mode set next, 0604, is the only ground for refusal.
  std::ofstream(file, std::ios::binary).flush();   // left by a program that never laid it out
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_read);
  EXPECT_FALSE(Load());
  EXPECT_EQ(error, "VELK_MACHINE is not set, and the machine file of this jukebox, " + file +
                       ", is refused: its mode 0604 lets other users in; remove it, or set VELK_MACHINE to a machine "
                       "file or to private");
  // Opened anyway (a file changed after the check): refused on the open file.
  std::string why;
  // The last argument true asks for the owner and mode check on the opened file. Its message is
  // shorter than the loader's and does not mention VELK_MACHINE.
  EXPECT_FALSE(MachineOpenShared(file, why, true));
  EXPECT_EQ(why, "machine file " + file + " refused: its mode 0604 lets other users in");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(Load()) << error;
  EXPECT_TRUE(MachineOpenShared(file, why, true)) << why;
  MachineOpenPrivate();
}

// What a machine file in the way is, named or the jukebox's own: each says
// what the file is, kept as it was, and the jukebox's own never speaks of
// VELK_MACHINE as if it were set.
struct MachineFileInTheWay {
  // Shown by SCOPED_TRACE, to tell which row failed.
  const char* name;
  // Puts the file at `path` (`good` is a whole machine file of this user's
  // beside it, for a link to point to).
  void (*make)(const std::string& path, const std::string& good);
  const char* named;     // the line with VELK_MACHINE naming it ("@" stands for the path)
  const char* own;       // the reason the jukebox's own file is refused
  bool rootOnly;         // needs another user (the tests run as root in CI)
};

// Fills in a message from the table: "@ is refused" with /t/x becomes "/t/x is refused". The
// search goes on after the inserted path, so an '@' within the path itself is left alone.
std::string AtPath(std::string text, const std::string& path) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + path.size()))
    text.replace(at, 1, path);
  const std::string size = "%SIZE%";
  // Only the first %SIZE% is replaced, and a text without one passes unchanged. The size is taken
  // from the compiled MachineBlock, so the table stays right when the block grows.
  if (const size_t at = text.find(size); at != std::string::npos)
    text.replace(at, size.size(), std::to_string(sizeof(MachineBlock)));
  return text;
}

// Each row spoils one thing in a file that is otherwise good, so the message can have only one
// cause. An ASSERT inside a `make` function leaves only that function, not the test; the lstat in
// the test then stops it if the file was never made.
const MachineFileInTheWay kInTheWay[] = {
    {"link", [](const std::string& p, const std::string& good) { std::filesystem::create_symlink(good, p); },
     "VELK_MACHINE: @ is refused: it is a link; name the machine file itself", "it is a link", false},
    {"named pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
     "VELK_MACHINE must name a machine file, and @ is not a plain file (a named pipe, a device or a socket)",
     "it is not a plain file (a named pipe, a device or a socket)", false},
    {"cut short",
     [](const std::string& p, const std::string&) { WriteMachineFile(p, kMachineMagic, kMachineVersion, 4096); },
     "VELK_MACHINE: @ is a machine file of 4096 bytes and these programs need %SIZE% (it was cut short or grown): "
     "end the programs that use it and remove it, or name a new file",
     "it is a machine file of 4096 bytes and these programs need %SIZE% (it was cut short or grown)", false},
    {"open to all",
     [](const std::string& p, const std::string&) {
       WriteMachineFile(p, kMachineMagic, kMachineVersion, sizeof(MachineBlock));
       // chmod sets the mode exactly, whereas a mode given when a file is made is cut down by the
       // umask.
       ASSERT_EQ(chmod(p.c_str(), 0666), 0);
     },
     "VELK_MACHINE: @ is refused: its mode 0666 lets other users in; name a file of this user's alone (mode 0600), "
     "or a new file (it is made at start)",
     "its mode 0666 lets other users in", false},
    {"another user's",
     [](const std::string& p, const std::string&) {
       WriteMachineFile(p, kMachineMagic, kMachineVersion, sizeof(MachineBlock));
       // Giving a file away takes root, hence `rootOnly` on this row.
       ASSERT_EQ(chown(p.c_str(), 4321, 4321), 0);
     },
     "VELK_MACHINE: @ is refused: it belongs to another user (uid 4321); name a file of this user's alone (mode "
     "0600), or a new file (it is made at start)",
     "it belongs to another user (uid 4321)", true},
};

TEST_F(MachineSettingsTest, AMachineFileInTheWayIsRefusedWithWhatItIsAndKept) {
  const std::string good = dir.HostPath("good.machine");
  WriteMachineFile(good, kMachineMagic, kMachineVersion, sizeof(MachineBlock));
  Set("VELK_DRIVES", "C=" + dir.Path());
  ASSERT_TRUE(Load()) << error;
  // The name of the jukebox's own file is learned from a first load, which does not make the file,
  // so `own` is free for the rows to fill.
  const std::string own = MachineSettings().machineFile;
  for (const MachineFileInTheWay& c : kInTheWay) {
    SCOPED_TRACE(c.name);
    // Passes over this row alone, so the other rows are still checked for an ordinary user.
    if (c.rootOnly && geteuid() != 0) continue;
    const std::string named = dir.HostPath("named.machine");
    c.make(named, good);
    c.make(own, good);
    struct stat before {};
    // lstat describes a link itself; stat would follow it and report the good file.
    ASSERT_EQ(lstat(named.c_str(), &before), 0);
    Set("VELK_MACHINE", named);
    EXPECT_FALSE(Load());
    EXPECT_EQ(error, AtPath(c.named, named));
    // With the name gone, the next load turns to the jukebox's own file, spoilt in the same way,
    // and must word its refusal differently.
    unsetenv("VELK_MACHINE");
    EXPECT_FALSE(Load());
    EXPECT_EQ(error, "VELK_MACHINE is not set, and the machine file of this jukebox, " + own +
                         ", is refused: " + AtPath(c.own, own) +
                         "; remove it, or set VELK_MACHINE to a machine file or to private");
    struct stat after {};
    ASSERT_EQ(lstat(named.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_uid, before.st_uid);
    // remove takes away the link and not what it points to, so `good` lasts for the later rows.
    // Both paths must be free again, since a link or a named pipe can't be made over an existing
    // file.
    std::filesystem::remove(named);
    std::filesystem::remove(own);
  }
  // The good one is taken either way.
  std::filesystem::copy_file(good, own);
  ASSERT_TRUE(Load()) << error;
  Set("VELK_MACHINE", good);
  ASSERT_TRUE(Load()) << error;
  // Another layout in the jukebox's own file is no VELK_MACHINE message.
  unsetenv("VELK_MACHINE");
  std::filesystem::remove(own);
  WriteMachineFile(own, kMachineMagic, kMachineVersion + 1, sizeof(MachineBlock));
  EXPECT_FALSE(Load());
  // The version found is kMachineVersion + 1 and the one needed is kMachineVersion; both numbers
  // must appear, after the opening that says VELK_MACHINE is not set.
  EXPECT_EQ(error, "VELK_MACHINE is not set, and the machine file of this jukebox, " + own +
                       ", is refused: it is a machine file of layout version " + std::to_string(kMachineVersion + 1) +
                       " and these programs need version " + std::to_string(kMachineVersion) +
                       "; remove it, or set VELK_MACHINE to a machine file or to private");
}

TEST_F(MachineSettingsTest, AnotherUsersFileSwappedInAfterTheCheckIsRefusedOnTheOpenedFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs another user's file";
  const std::string path = dir.HostPath("swapped.machine");
  Set("VELK_MACHINE", path);
  // The check passes because the path is empty, so it can say nothing about a file that appears
  // there later. The open has to look again.
  ASSERT_TRUE(Load()) << error;   // nothing there yet: a new machine
  WriteMachineFile(path, kMachineMagic, kMachineVersion, sizeof(MachineBlock));
  ASSERT_EQ(chown(path.c_str(), 4321, 4321), 0);
  std::string why;
  // The flag comes from the loaded record, so this also shows that a file named by VELK_MACHINE
  // gets the owner check when it is opened.
  EXPECT_FALSE(MachineOpenShared(path, why, MachineSettings().machineFileOwnOnly));
  EXPECT_EQ(why, "machine file " + path + " refused: it belongs to another user (uid 4321)");
  MachineOpenPrivate();
}

TEST_F(MachineSettingsTest, TheAudioOutputIsOneOfFourForms) {
  // The value is kept whole, prefix included: "alsa:hw:0" stays as it is, with its second colon.
  for (const char* good : {"alsa", "alsa:hw:0", "wav:/tmp/out.wav", "null"}) {
    Set("VELK_AUDIO", good);
    ASSERT_TRUE(Load()) << good << ": " << error;
    EXPECT_EQ(MachineSettings().audio, good);
  }
  // "alsa:" and "wav:" are refused for having nothing after the colon, and "Null" because case
  // counts.
  for (const char* bad : {"loud", "alsa:", "wav:", "Null", "oss"}) {
    Set("VELK_AUDIO", bad);
    EXPECT_FALSE(Load()) << bad;
    EXPECT_EQ(error, std::string("VELK_AUDIO must be alsa, alsa:DEVICE, wav:FILE or null, not '") + bad + "'");
  }
}

TEST_F(MachineSettingsTest, TheXmsHintNamesTheSettingOnlyWhenItIsTheReason) {
  // MachineSettings() gives the live record, so the test can write to it. A fresh record keeps
  // values loaded by an earlier test from deciding the result.
  MachineSettings() = MachineSettingsRecord{};
  EXPECT_EQ(MachineSettingsXmsHint(2930), "");
  MachineSettings().xmsKb = 100;
  EXPECT_EQ(MachineSettingsXmsHint(2930), "VELK_XMS_KB=100 is too small: the song store needs 2930 KB of extended memory");
  // Having exactly what is needed is enough: 100 KB for 100 KB gives no hint.
  EXPECT_EQ(MachineSettingsXmsHint(100), "");
  MachineSettings().xmsDriver = false;  // no driver at all: nothing to size
  // 100 is still less than 2930, but without the driver a larger VELK_XMS_KB would not help, so
  // the hint stays empty.
  EXPECT_EQ(MachineSettingsXmsHint(2930), "");
}

}  // namespace
