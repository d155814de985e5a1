// The remote control in the built programs: remchk printing the codes of
// presses, velk driven by an emulated receiver's presses, and the serial
// port settings a user can get wrong.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/display_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

// The tests reach entries by counting presses down from Options, where the menu starts: one to
// Status, two to Play, three to Quit. Adding or moving an entry therefore changes the key strings
// and press lists below.
constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Options\r\nData1=[Options]\r\n"
    "Disp2=Status\r\nData2=90\r\n"
    "Disp3=Play\r\nData3=PLAY $MP3PROG last\r\n"
    "Disp4=Quit\r\nData4=Quit\r\n"
    "[Options]\r\nDisp1=Back\r\nData1=[Start Menu]\r\n";

// Builds a whole VELK.CFG around the lines in `ir`. They go in last, so they land in the [IR
// Settings] section, and each must bring its own CR LF. Leaving a setting out of `ir` leaves it
// out of the file, which is how the "not enabled" case drops UseIR.
std::string Config(const std::string& ir) {
  return "[Startup]\r\nStartLine1=Hello\r\n"
         "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n"
         "[IR Settings]\r\n" + ir;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string RemchkBinary() { return BuildDir() + "/remchk/remchk"; }

class RemoteProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Run opens its key and press files in this folder, and an ofstream creates no folders, so it
    // has to exist before the first Run.
    std::filesystem::create_directories(Scratch() + "/dump");
    std::filesystem::create_directories(Scratch() + "/path");
    // The codes in OBRI.MAP are the last two bytes of a press read as one number: 0102 is 1 * 256
    // + 2 = 258 and 0304 is 3 * 256 + 4 = 772.
    WriteJukebox(dir, kMenu, Config("UseIR=1\r\nComport=1\r\nOBRI=OBRI.MAP\r\nMPXPlay=MPX.MAP\r\n"));
    // '2' (down) and Enter on two buttons.
    dir.WriteFile("OBRI.MAP", "; front end\r\n3,50=258\r\n28,13=772\r\n");
  }
  // Scratch is named after the jukebox folder but lies beside it, not in it, so it needs a removal
  // of its own.
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }

  // Runs `binary` in the jukebox folder with scripted keys and presses. A caller's `env` replaces
  // the default list instead of adding to it, so a test that passes one must name the receiver's
  // port itself.
  HostRun Run(const std::string& binary, const std::string& keys, const std::string& presses,
              std::vector<std::string> env = {"VELK_COM1=irman"}) {
    const std::string keysPath = Scratch() + "/keys";
    const std::string pressPath = Scratch() + "/presses";
    {
      // The inner block closes both streams, so their contents are written out before the program
      // starts and reads them.
      std::ofstream k(keysPath, std::ios::binary);
      k << keys;
      std::ofstream p(pressPath, std::ios::binary);
      p << presses;
    }
    env.insert(env.end(), {"VELK_CLOCK=virtual", "VELK_DUMP=" + Scratch() + "/dump", "VELK_KEYS=" + keysPath,
                           "VELK_TEST_RECORD=" + Scratch() + "/record", "PATH=" + Scratch() + "/path"});
    // An empty press list leaves VELK_REMOTE unset. Cases without an emulated receiver depend on
    // this, because presses with no receiver to take them are an error of their own.
    if (!presses.empty()) env.push_back("VELK_REMOTE=" + pressPath);
    return RunHostProgram(binary, {}, dir.Path(), Scratch(), env);
  }
  std::string Display() const { return ReadWholeFile(Scratch() + "/dump/display.txt"); }

  TempDir dir;
};

constexpr char kBanner[] = "\nREMCHK v1.0\nRemote control test for the VeLK jukebox.\n"
                           "Prints the code of every button press.\n\n";

TEST_F(RemoteProgramTest, RemchkPrintsTheCodesOfThreePresses) {
  dir.WriteFile("VELK.CFG", Config("UseIR=1\r\nComport=1\r\nDelay=5\r\n"));
  // The number before each press is how many key bytes must be taken first. With 0 all three
  // presses come ahead of the "x" that stops the test. The AB byte in the third does not show in
  // its code, which is still 772.
  HostRun r = Run(RemchkBinary(), "x", "0 000000000102\n0 000000000102\n0 00AB00000304\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kBanner) +
                       "Searching for IR device on comport 1\n"
                       "Press buttons on remote. Hit any key to stop test.\n"
                       "258\n258\n772\n"
                       "IR device shut off.\n"
                       "REMCHK complete.\n");
  // A fresh saved state of remchk's own version.
  EXPECT_EQ(dir.ReadFile("velk.ini").substr(0, 8), "1.49b1\r\n");
}

// `ir` goes into the [IR Settings] section, `env` is the one port setting, and `lines` is all that
// must follow the banner. `name` only labels a failure.
struct RemchkCase {
  const char* name;
  const char* ir;
  const char* env;
  const char* lines;
};

class RemchkSettingsTest : public RemoteProgramTest, public ::testing::WithParamInterface<RemchkCase> {};

TEST_P(RemchkSettingsTest, SaysWhatItFound) {
  const RemchkCase& c = GetParam();
  dir.WriteFile("VELK.CFG", Config(c.ir));
  HostRun r = Run(RemchkBinary(), "", "", {c.env});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kBanner) + c.lines) << c.name;
}

// The cases part at different steps: comport 0 fails before any search, comport 3 is refused even
// with a receiver set on it, and comport 2 is searched while the receiver sits on port 1. All of
// them still exit with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemchkSettingsTest,
    ::testing::Values(
        RemchkCase{"not enabled", "Comport=1\r\n", "VELK_COM1=irman", "IR/X10 not enabled in VELK.CFG\nREMCHK complete.\n"},
        RemchkCase{"comport 0", "UseIR=1\r\nComport=0\r\n", "VELK_COM1=irman",
                   "Unable to initialized IR Device. Check settings.\nREMCHK complete.\n"},
        RemchkCase{"comport 3", "UseIR=1\r\nComport=3\r\n", "VELK_COM3=irman",
                   "Searching for IR device on comport 3\nUART Error: Comport 3 is not a valid comport!\n"
                   "Unable to initialized IR Device. Check settings.\nREMCHK complete.\n"},
        RemchkCase{"no receiver", "UseIR=1\r\nComport=2\r\n", "VELK_COM1=irman",
                   "Searching for IR device on comport 2\n"
                   "Unable to initialized IR Device. Check settings.\nREMCHK complete.\n"}));

// The banner comes out before the file is opened. A missing file gives exit code 1, unlike the
// receiver failures above.
TEST_F(RemoteProgramTest, RemchkWithoutItsFileEndsWithOne) {
  dir.Remove("VELK.CFG");
  HostRun r = Run(RemchkBinary(), "", "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, std::string(kBanner) + "Error opening VELK.CFG\n");
}

TEST_F(RemoteProgramTest, VelkIsDrivenToPlayByThreeRemotePresses) {
  // Down, down, Enter: the Play entry runs the player.
  HostRun r = Run(VelkBinary(), "", "0 000000000102\n0 000000000102\n0 000000000304\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Searching for IR device on comport 1\n")) << r.out;
  const auto runs = ReadRecordedRuns(Scratch() + "/record");
  // An assertion, not an expectation, since the next line reads runs[0].
  ASSERT_EQ(runs.size(), 1u) << r.out << r.err;
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"last"}));
  EXPECT_TRUE(Contains(r.out, "IR device shut off.\nVELK Exited.\n")) << r.out;
}

TEST_F(RemoteProgramTest, VelkShowsTheReceiverStatus) {
  // Down to Status, Enter by the remote; the box waits for its OK when the
  // keys run out.
  HostRun r = Run(VelkBinary(), "", "0 000000000102\n0 000000000304\n");
  // Exit code 3 marks keys that ran out while velk was still waiting for one.
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  // The box's marquee stands at the end of the text.
  EXPECT_TRUE(Contains(Display(), "codes.")) << Display();
}

// Both runs share one jukebox folder, with only VELK.CFG rewritten between them. No presses are
// given, so the keys alone lead velk to Quit.
TEST_F(RemoteProgramTest, VelkWithComport3And0) {
  dir.WriteFile("VELK.CFG", Config("UseIR=1\r\nComport=3\r\n"));
  // Down to Quit, Enter, and Yes.
  HostRun r = Run(VelkBinary(), "222\n\n", "");
  EXPECT_TRUE(Contains(r.out, "Searching for IR device on comport 3\nUART Error: Comport 3 is not a valid comport!\n"))
      << r.out;
  // The refused port also fails on release, and shut-down still goes on to its closing line.
  EXPECT_TRUE(Contains(r.out, "UART Error: Error releaseing comport 3!\nIR device shut off.\n")) << r.out;
  dir.WriteFile("VELK.CFG", Config("UseIR=1\r\nComport=0\r\n"));
  r = Run(VelkBinary(), "222\n\n", "");
  EXPECT_FALSE(Contains(r.out, "Searching")) << r.out;
  EXPECT_TRUE(Contains(r.out, "IR device shut off.\n")) << r.out;
}

struct BadSetting {
  const char* env;
  const char* presses;
  const char* message;
};

// A fixture carries one parameter type, so these cases need a class apart from RemchkSettingsTest.
class RemoteBadSettingTest : public RemoteProgramTest, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(RemoteBadSettingTest, StopsWithOneLine) {
  const BadSetting& c = GetParam();
  HostRun r = Run(VelkBinary(), "", c.presses, {c.env});
  EXPECT_EQ(r.exitCode, 1);
  // Comparing all of stderr proves the message is the only line there; `message` leaves out the
  // prefix and the line end.
  EXPECT_EQ(r.err, std::string("Machine settings: ") + c.message + "\n");
}

// The first three settings are malformed, and the fourth is well formed but names a device that
// cannot be opened. The last two fail over their presses: one has no emulated receiver, the other
// gives x10 twelve digits where it takes six.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteBadSettingTest,
    ::testing::Values(
        BadSetting{"VELK_COM2=lcd", "", "VELK_COM2 must be none, irman, x10, tty:DEVICE, lirc:SOCKET or lcd-serial, not 'lcd'"},
        BadSetting{"VELK_COM1=irman:x", "", "VELK_COM1 must be irman, not 'irman:x'"},
        BadSetting{"VELK_COM3=tty:", "",
                   "VELK_COM3 must be tty:DEVICE with the host serial device after the colon, such as tty:/dev/ttyS0 "
                   "or tty:/dev/ttyUSB0, not 'tty:'"},
        BadSetting{"VELK_COM1=tty:/nonexistent/ttyS9", "",
                   "VELK_COM1=tty:/nonexistent/ttyS9 cannot be attached: /nonexistent/ttyS9: No such file or directory"},
        BadSetting{"VELK_COM1=none", "0 000000000102\n",
                   "VELK_REMOTE needs an emulated receiver: set VELK_COM1 (or another port) to irman or x10"},
        BadSetting{"VELK_COM1=x10", "0 000000000102\n",
                   "VELK_REMOTE line 1 must be N HEX (key bytes taken first, then 6 hexadecimal digits of the "
                   "press), not '0 000000000102'"}));

}  // namespace
