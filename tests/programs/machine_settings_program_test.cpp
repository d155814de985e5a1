// The machine settings as a user meets them: the built velk run with a bad
// value of each setting stops before it starts with one line on stderr that
// names the setting and what it must be, and exit code 1 (a machine file in
// the way says what it is: a link, a pipe, cut short, open to others or
// another user's); the dump folder is made when missing; too little
// extended memory names VELK_XMS_KB.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/machine/machine.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] = "[Start Menu]\r\nDisp1=Quit\r\nData1=Quit\r\n";
// StartLine1 gives velk start-up text of its own, so its output need not begin with the lines a
// test looks for. The extended memory tests below therefore compare the end of the output.
constexpr char kConfig[] =
    "[Startup]\r\nStartLine1=Hello\r\n"
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

// Gives each test a jukebox folder of its own and a scratch folder next to it. Tests start velk
// through Velk(), which needs the scratch folder to be there already, because it writes the key
// file into it before the run.
class MachineSettingsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
  }
  // The scratch folder lies beside the TempDir and not inside it, so it is removed here by name.
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  // Appends to the folder's name, so /tmp/x gives /tmp/x.run. What a run writes there stays out of
  // the jukebox folder that the tests inspect.
  std::string Scratch() const { return dir.Path() + ".run"; }
  // velk in the jukebox folder with the virtual clock and `env` on top.
  HostRun Velk(std::vector<std::string> env, const std::string& keys = "") {
    const std::string keysPath = Scratch() + "/keys";
    // The unnamed stream is closed at the end of this statement, so the keys are on disk before
    // velk starts. Each call truncates the file, and with no keys it is left empty.
    std::ofstream(keysPath, std::ios::binary) << keys;
    // The virtual clock is a default that gives way to the caller. The row VELK_CLOCK=fast must
    // reach velk as it stands, without a second, valid VELK_CLOCK after it that could hide the bad
    // value.
    bool clockSet = false;
    for (const std::string& e : env) clockSet = clockSet || e.rfind("VELK_CLOCK=", 0) == 0;
    if (!clockSet) env.push_back("VELK_CLOCK=virtual");
    return RunHostProgram(VelkBinary(), {}, dir.Path(), Scratch(), env, keysPath);
  }

  TempDir dir;
};

// One bad value: the setting as NAME=value (the folder of the test stands
// for "@") and the line velk must print (the same "@").
struct BadSetting {
  const char* setting;
  // Held without the "Machine settings: " in front and the newline at the end, which the test
  // adds. Besides "@" it may hold "version #" and "need %", filled in from the constants of
  // machine.h.
  const char* line;
};

// googletest finds this by argument-dependent lookup and shows the setting when a case fails.
// Without it the struct would be printed as raw bytes, which here are two pointers.
void PrintTo(const BadSetting& b, std::ostream* os) { *os << b.setting; }

// Puts the folder in place of each "@". The search goes on behind the inserted text, so a folder
// name that itself holds "@" cannot make the loop run forever. With /tmp/x, "C=@;D=@/missing" is
// replaced at 2, searched again from 8 and replaced at 11.
std::string Placed(std::string text, const std::string& folder) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
    text.replace(at, 1, folder);
  return text;
}

// Adds the table's parameter to the fixture. The TEST_F tests at the end use the base class, so
// they run once each and not once per row.
class BadSettingTest : public MachineSettingsProgramTest, public ::testing::WithParamInterface<BadSetting> {};

// A machine file of this user's alone beginning with `version`, `size` bytes.
void WriteMachineFile(const std::string& path, uint32_t version, size_t size, mode_t mode = 0600) {
  {
    // The inner block closes the stream, and so writes the bytes out, before the mode is changed
    // below.
    std::ofstream m(path, std::ios::binary);
    // Two 32-bit words in the host's byte order, the magic number first and the layout version
    // second.
    const uint32_t head[2] = {kMachineMagic, version};
    m.write(reinterpret_cast<const char*>(head), sizeof head);
    // Zeros fill the file up to `size`: 72 bytes are 8 of head and 64 zeros. A `size` below 8
    // would wrap round in this unsigned subtraction, so callers must ask for at least 8.
    m << std::string(size - sizeof head, '\0');
  }
  // chmod sets the mode exactly, whereas a mode given at creation is cut by the umask: 0666 under
  // umask 022 would become 0644, and the open.machine row expects 0666 in the message.
  chmod(path.c_str(), mode);
}

TEST_P(BadSettingTest, StopsWithOneLineNamingTheSettingAndExitCodeOne) {
  const std::string setting = GetParam().setting;
  // The row still has its "@" here, so the file name alone picks it out. Giving a file to another
  // user takes root, and the skip comes before anything is created.
  if (setting.find("theirs.machine") != std::string::npos && geteuid() != 0)
    GTEST_SKIP() << "another user's file needs root";
  dir.WriteFile("afile", "x");
  // With mode 0600 the file is closed to others, so VELK_MACHINE=@/afile is refused for its
  // content and not for its mode.
  chmod(dir.HostPath("afile").c_str(), 0600);
  // A machine file another build of the programs laid out (version 99).
  WriteMachineFile(dir.HostPath("old.machine"), 99, 72);
  // Machine files in the way: a link, a named pipe, one cut short, one
  // others may open, one another user planted.
  dir.Symlink("link.machine", dir.HostPath("old.machine"));
  // Opening a named pipe for reading waits for a writer by default, and none ever comes here, so a
  // velk that simply opened it would hang instead of printing its line.
  ASSERT_EQ(mkfifo(dir.HostPath("pipe.machine").c_str(), 0600), 0);
  // Magic and version are right, which leaves the length as the one thing wrong with this file.
  WriteMachineFile(dir.HostPath("cut.machine"), kMachineVersion, 4096);
  WriteMachineFile(dir.HostPath("open.machine"), kMachineVersion, sizeof(MachineBlock), 0666);
  // This file is open to others as well as foreign, yet its row expects the line about the owner.
  // The owner must therefore be reported ahead of the mode.
  WriteMachineFile(dir.HostPath("theirs.machine"), kMachineVersion, sizeof(MachineBlock), 0666);
  if (geteuid() == 0) ASSERT_EQ(chown(dir.HostPath("theirs.machine").c_str(), 4321, 4321), 0);
  // Taken after the files are laid out and just before the run, so a difference later can come
  // only from the run.
  const std::string before = dir.ReadFile("old.machine");
  const HostRun r = Velk({Placed(GetParam().setting, dir.Path())});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // "version #" is the layout version these programs use.
  std::string line = Placed(GetParam().line, dir.Path());
  // "version " is 8 characters long, so v + 8 is the "#" itself; in the same way "need " puts the
  // "%" at v + 5. Rows without these words pass through unchanged.
  if (const size_t v = line.find("version #"); v != std::string::npos)
    line.replace(v + 8, 1, std::to_string(kMachineVersion));
  // "need %" is the size of their machine file.
  if (const size_t v = line.find("need %"); v != std::string::npos)
    line.replace(v + 5, 1, std::to_string(sizeof(MachineBlock)));
  // Compared whole, so a second complaint or a stray warning on stderr fails the case too.
  EXPECT_EQ(r.err, "Machine settings: " + line + "\n");
  EXPECT_EQ(r.out, "");
  // Nothing the settings named was touched.
  EXPECT_EQ(dir.ReadFile("old.machine"), before);
  EXPECT_EQ(dir.ReadFile("afile"), "x");
  // This holds only while SetUp leaves velk.ini out of the jukebox folder.
  EXPECT_FALSE(dir.Exists("velk.ini"));
}

// Several rows sit one step past a limit: 24:00:00, 65536 KB, 41 characters. The row
// VELK_LPT2=hd44780 sets no VELK_LPT1 and still expects it to have the display, so it rests on
// velk's default. Cases are named by position, since test names cannot hold signs such as "=", and
// a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSettingTest,
    ::testing::Values(
        BadSetting{"VELK_DRIVES=C:.",
                   "VELK_DRIVES must be LETTER=FOLDER entries joined by ';', such as "
                   "C=/srv/jukebox;D=/media/music, not 'C:.'"},
        BadSetting{"VELK_DRIVES=C=@;D=@/missing",
                   "VELK_DRIVES: the folder of drive D, @/missing, cannot be used: no such file or folder"},
        BadSetting{"VELK_DRIVES=C=@/afile", "VELK_DRIVES: the folder of drive C, @/afile, is not a folder"},
        BadSetting{"VELK_DRIVES=D=@", "VELK_DRIVES must map drive C (the jukebox folder), such as C=/srv/jukebox, "
                                      "not 'D=@'"},
        BadSetting{"VELK_DRIVES=C=@;c=@", "VELK_DRIVES names drive C twice"},
        BadSetting{"VELK_CDROM=E:@", "VELK_CDROM must be LETTER=FOLDER or LETTER=dev:DEVICE entries joined by "
                                     "';', such as E=/srv/cd;F=dev:/dev/sr0, not 'E:@'"},
        BadSetting{"VELK_CDROM=E=@/missing", "VELK_CDROM: the disc folder of drive E, @/missing, is not a folder"},
        BadSetting{"VELK_KEYS=/nonexistent",
                   "VELK_KEYS must name a readable file of keystrokes: /nonexistent: no such file or folder"},
        BadSetting{"VELK_KEYS=@", "VELK_KEYS must name a file of keystrokes, and @ is a folder"},
        BadSetting{"VELK_TIME=24:00:00",
                   "VELK_TIME must be a time of day HH:MM:SS from 00:00:00 to 23:59:59, not '24:00:00'"},
        BadSetting{"VELK_TIME=noon", "VELK_TIME must be a time of day HH:MM:SS from 00:00:00 to 23:59:59, not 'noon'"},
        BadSetting{"VELK_XMS_KB=65536", "VELK_XMS_KB must be a number of kilobytes from 0 to 65535, not '65536'"},
        BadSetting{"VELK_XMS_KB=16M", "VELK_XMS_KB must be a number of kilobytes from 0 to 65535, not '16M'"},
        BadSetting{"VELK_XMS=yes", "VELK_XMS must be 0 or 1, not 'yes'"},
        BadSetting{"VELK_KEYMAP=Menu", "VELK_KEYMAP must be menu or scan, not 'Menu'"},
        BadSetting{"VELK_CLOCK=fast", "VELK_CLOCK must be 'virtual' or 'real', not 'fast'"},
        BadSetting{"VELK_LOOP_NS=-5",
                   "VELK_LOOP_NS must be a whole number of nanoseconds from 0 to 999999999, not '-5'"},
        BadSetting{"VELK_LASTDRIVE=CD", "VELK_LASTDRIVE must be a drive letter from A to Z, not 'CD'"},
        BadSetting{"VELK_LASTDRIVE=B", "VELK_LASTDRIVE must be C or later: VELK_DRIVES maps drive C, not 'B'"},
        BadSetting{"VELK_LCDD=localhost",
                   "VELK_LCDD must be HOST:PORT of LCDd, such as localhost:13666, not 'localhost'"},
        BadSetting{"VELK_LPT1=lcd", "VELK_LPT1 must be none, hd44780, ppdev:DEVICE, serpar, vfd or gameboy, not 'lcd'"},
        BadSetting{"VELK_LPT3=hd44780:4x20",
                   "VELK_LPT3 must be hd44780 with nothing after it (VELK_LCD and VELK_LCD_PINS set its geometry "
                   "and wiring), not 'hd44780:4x20'"},
        BadSetting{"VELK_LPT2=ppdev:",
                   "VELK_LPT2 must be ppdev:DEVICE with the host device after the colon, such as "
                   "ppdev:/dev/parport0, not 'ppdev:'"},
        BadSetting{"VELK_LPT2=ppdev:/nonexistent/parport9",
                   "VELK_LPT2=ppdev:/nonexistent/parport9 cannot be attached: /nonexistent/parport9: open: No such file or directory"},
        BadSetting{"VELK_LPT2=hd44780",
                   "VELK_LPT2: only one hd44780 can be attached, and VELK_LPT1 has it already"},
        BadSetting{"VELK_LCD=4x41",
                   "VELK_LCD must be LINESxLENGTH with 1, 2 or 4 lines of 1 to 40 characters, such as 4x20, "
                   "not '4x41'"},
        BadSetting{"VELK_LCD_PINS=16,14,1",
                   "VELK_LCD_PINS must be the connector pins RS,RW,E,E2 (0 to 17), with ,4 after them for a "
                   "4-bit bus, such as 16,14,1,17, not '16,14,1'"},
        BadSetting{"VELK_DUMP=@/afile/dump",
                   "VELK_DUMP must name a folder for the dumps, and @/afile is not a folder"},
        BadSetting{"VELK_MACHINE=@/old.machine",
                   "VELK_MACHINE: @/old.machine is a machine file of layout version 99 and these programs need "
                   "version #: end the programs that use it and remove it, or name a new file"},
        BadSetting{"VELK_AUDIO=loud", "VELK_AUDIO must be alsa, alsa:DEVICE, wav:FILE or null, not 'loud'"},
        BadSetting{"VELK_AUDIO=wav:", "VELK_AUDIO must be alsa, alsa:DEVICE, wav:FILE or null, not 'wav:'"},
        BadSetting{"VELK_MACHINE=@/afile",
                   "VELK_MACHINE: @/afile is not a machine file of these programs; name a new file (it is made at "
                   "start) or one that these programs made"},
        BadSetting{"VELK_MACHINE=@/link.machine",
                   "VELK_MACHINE: @/link.machine is refused: it is a link; name the machine file itself"},
        BadSetting{"VELK_MACHINE=@/pipe.machine",
                   "VELK_MACHINE must name a machine file, and @/pipe.machine is not a plain file (a named pipe, a "
                   "device or a socket)"},
        BadSetting{"VELK_MACHINE=@/cut.machine",
                   "VELK_MACHINE: @/cut.machine is a machine file of 4096 bytes and these programs need % (it was "
                   "cut short or grown): end the programs that use it and remove it, or name a new file"},
        BadSetting{"VELK_MACHINE=@/open.machine",
                   "VELK_MACHINE: @/open.machine is refused: its mode 0666 lets other users in; name a file of this "
                   "user's alone (mode 0600), or a new file (it is made at start)"},
        BadSetting{"VELK_MACHINE=@/theirs.machine",
                   "VELK_MACHINE: @/theirs.machine is refused: it belongs to another user (uid 4321); name a file of "
                   "this user's alone (mode 0600), or a new file (it is made at start)"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(MachineSettingsProgramTest, TheDumpFolderIsMadeWithEveryLevelOnTheWay) {
  // Only the scratch folder exists at this point, so a, b and dump must all be made by velk.
  const std::string dump = Scratch() + "/a/b/dump";
  // With VELK_XMS=0 velk stops by itself with exit code 0, so no keys are needed to end the run.
  const HostRun r = Velk({"VELK_DUMP=" + dump, "VELK_XMS=0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"display.txt", "display.utf8.txt", "screen.txt", "screen.utf8.txt"})
    EXPECT_TRUE(std::filesystem::exists(dump + "/" + name)) << name;
  // The text screen as bytes and as UTF-8: 25 rows of 80; the frame of the
  // status panel (code page 437 C4h) is the box line U+2500 there, and the
  // text rows are the same in both.
  const std::string screen = ReadWholeFile(dump + "/screen.txt");
  const std::string utf8 = ReadWholeFile(dump + "/screen.utf8.txt");
  // Each row is 80 characters and a line end, 81 bytes, which makes 2025 for the 25 rows.
  EXPECT_EQ(screen.size(), 25u * 81u);
  size_t frame = 0, lines = 0;
  for (char c : screen) frame += c == '\xC4';
  // Going on from at + 1 lands inside the three bytes of the sign just found. That is harmless,
  // because a UTF-8 sequence never begins with one of its later bytes.
  for (size_t at = utf8.find("\u2500"); at != std::string::npos; at = utf8.find("\u2500", at + 1)) ++lines;
  // Without this, a screen with no frame would pass the next check as 0 equal to 0.
  EXPECT_GT(frame, 0u);
  EXPECT_EQ(lines, frame);
  // The first row must be plain ASCII for this to hold, as a character that takes more bytes in
  // UTF-8 would shift the rest.
  EXPECT_EQ(utf8.substr(0, 81), screen.substr(0, 81));
  EXPECT_NE(screen.find("Unable to allocate XMS"), std::string::npos);
}

TEST_F(MachineSettingsProgramTest, TooLittleExtendedMemoryNamesTheSettingAfterTheXmsLines) {
  const HostRun r = Velk({"VELK_XMS_KB=100"});
  // Too little memory still ends with exit code 0, unlike a malformed VELK_XMS_KB, which is
  // refused with 1.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string lines =
      "Unable to allocate XMS\n"
      "Make sure you have HIMEM.SYS loaded in your config.sys file.\n"
      "VELK_XMS_KB=100 is too small: the song store needs 2930 KB of extended memory\n";
  // Must come before the substr: with shorter output the unsigned subtraction would wrap, and
  // substr would throw instead of showing what velk printed.
  ASSERT_GE(r.out.size(), lines.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - lines.size()), lines) << r.out;
}

TEST_F(MachineSettingsProgramTest, WithoutTheDriverOnlyTheTwoXmsLinesAreShown) {
  const HostRun r = Velk({"VELK_XMS=0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The output must end with these two lines, so a line about VELK_XMS_KB after them, as in the
  // test above, would fail the comparison.
  const std::string tail =
      "Unable to allocate XMS\nMake sure you have HIMEM.SYS loaded in your config.sys file.\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
}

}  // namespace
