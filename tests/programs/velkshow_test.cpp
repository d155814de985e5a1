// The built velkshow on the machine file of a jukebox: it shows what the
// display and the text screen show, in the format of the dumps, and refuses
// a machine file that is not there without making one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\nDisp1=Music\r\nData1=[Music]\r\nDisp2=Quit\r\nData2=Quit\r\n"
    "[Music]\r\nDisp1=Rock\r\nData1=[Start Menu]\r\nDisp2=Jazz\r\nData2=[Start Menu]\r\n";
constexpr char kConfig[] =
    "[Startup]\r\nStartLine1=Hello\r\n"
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

std::string VelkShowBinary() { return BuildDir() + "/frontend/velkshow"; }

// The example display configuration of the demo jukebox, its LCD= set to
// the serial section.
std::string ExampleSerialConfig() {
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::string text = ReadWholeFile((source / "tools/demo/velklcd.cfg").string());
  const std::string from = "LCD=Parallel LCD";
  const size_t at = text.find(from);
  if (at == std::string::npos) return "";
  return text.replace(at, from.size(), "LCD=Serial LCD");
}

class VelkShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }
  TempDir dir;
};

TEST_F(VelkShowTest, ShowsWhatTheDumpsOfTheSameMachineHold) {
  const std::string machine = Scratch() + "/MACHINE.VLK";
  // Into the Music menu; the keys end there and velk leaves its dumps.
  const HostRun velk = RunVelkHeadless(dir.Path(), Scratch(), {}, "\r", false, {"VELK_MACHINE=" + machine});
  ASSERT_EQ(velk.exitCode, 3) << velk.out << velk.err;
  const std::string display = ReadWholeFile(Scratch() + "/dump/display.utf8.txt");
  const std::string screen = ReadWholeFile(Scratch() + "/dump/screen.utf8.txt");
  ASSERT_FALSE(display.empty());
  HostRun show = RunHostProgram(VelkShowBinary(), {machine}, dir.Path(), Scratch(), {});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, display + "\n" + screen);
  // The machine file named by VELK_MACHINE, the bytes as they are.
  show = RunHostProgram(VelkShowBinary(), {"--bytes"}, dir.Path(), Scratch(), {"VELK_MACHINE=" + machine});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, ReadWholeFile(Scratch() + "/dump/display.txt") + "\n" +
                          ReadWholeFile(Scratch() + "/dump/screen.txt"));
}

// With no setting, velk and velkshow started in one jukebox folder find the
// same machine file in the user's runtime folder.
TEST_F(VelkShowTest, WithNoSettingItShowsTheMachineOfTheJukeboxOfTheCurrentFolder) {
  const std::string run = Scratch() + "/runtime";
  std::filesystem::create_directory(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  const std::vector<std::string> env = {"VELK_MACHINE=", "XDG_RUNTIME_DIR=" + run};
  const HostRun velk = RunVelkHeadless(dir.Path(), Scratch(), {}, "\r", false, env);
  ASSERT_EQ(velk.exitCode, 3) << velk.out << velk.err;
  // One machine file, this user's alone, named for the jukebox folder, and
  // beside it velk's claim on it (its name + ".velk"), nothing else.
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(run)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].string(), files[0].string() + ".velk");
  const std::string name = files[0].filename().string();
  const std::string folderName = std::filesystem::path(dir.Path()).filename().string();
  EXPECT_EQ(name.rfind("velk-" + folderName + "-", 0), 0u) << name;
  EXPECT_EQ(files[0].extension(), ".machine");
  EXPECT_EQ(std::filesystem::status(files[0]).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const HostRun show = RunHostProgram(VelkShowBinary(), {}, dir.Path(), Scratch(), env);
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, ReadWholeFile(Scratch() + "/dump/display.utf8.txt") + "\n" +
                          ReadWholeFile(Scratch() + "/dump/screen.utf8.txt"));
  // Named by its drive C from elsewhere, the same jukebox.
  const HostRun byDrive = RunHostProgram(VelkShowBinary(), {}, Scratch(), Scratch(),
                                         {"VELK_MACHINE=", "XDG_RUNTIME_DIR=" + run, "VELK_DRIVES=C=" + dir.Path()});
  EXPECT_EQ(byDrive.exitCode, 0) << byDrive.err;
  EXPECT_EQ(byDrive.out, show.out);
}

// The user's case: LCD= names the serial display and VELK_COM2 hangs the
// emulated module there, while VELK_LPT1 keeps its default HD44780, which
// nothing drives. The dumps and velkshow show the module; --all both.
TEST_F(VelkShowTest, TheDisplayDrivenIsShownAndTheBlankOneOnlyWithAll) {
  const std::string lcd = ExampleSerialConfig();
  ASSERT_FALSE(lcd.empty()) << "the example velklcd.cfg has no LCD= line";
  dir.WriteFile("velklcd.cfg", lcd);
  const std::string machine = Scratch() + "/MACHINE.VLK";
  const HostRun velk =
      RunVelkHeadless(dir.Path(), Scratch(), {}, "\r", false, {"VELK_MACHINE=" + machine, "VELK_COM2=lcd-serial"});
  ASSERT_EQ(velk.exitCode, 3) << velk.out << velk.err;
  const std::string display = ReadWholeFile(Scratch() + "/dump/display.txt");
  const std::string displayUtf8 = ReadWholeFile(Scratch() + "/dump/display.utf8.txt");
  const std::string screen = ReadWholeFile(Scratch() + "/dump/screen.utf8.txt");
  // The Music menu, as the serial module shows it.
  ASSERT_EQ(display.size(), 4u * 21u) << display;
  EXPECT_NE(display.find(">Rock<"), std::string::npos) << display;
  EXPECT_NE(display.find("Jazz"), std::string::npos) << display;
  EXPECT_EQ(displayUtf8, display);
  HostRun show = RunHostProgram(VelkShowBinary(), {machine}, dir.Path(), Scratch(), {});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, displayUtf8 + "\n" + screen);
  // Every glass: the blank HD44780 of LPT1 first, then the module.
  std::string blank;
  for (int i = 0; i < 4; ++i) blank += std::string(20, ' ') + "\n";
  show = RunHostProgram(VelkShowBinary(), {"--all", machine}, dir.Path(), Scratch(), {});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, blank + "\n" + displayUtf8 + "\n" + screen);
  show = RunHostProgram(VelkShowBinary(), {"--bytes", "--all", machine}, dir.Path(), Scratch(), {});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, blank + "\n" + display + "\n" + ReadWholeFile(Scratch() + "/dump/screen.txt"));
}

TEST_F(VelkShowTest, AMissingMachineFileIsNamedAndNotMade) {
  const std::string run = Scratch() + "/runtime";
  std::filesystem::create_directory(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  const HostRun show =
      RunHostProgram(VelkShowBinary(), {}, dir.Path(), Scratch(), {"VELK_MACHINE=", "XDG_RUNTIME_DIR=" + run});
  EXPECT_EQ(show.exitCode, 1);
  EXPECT_EQ(show.err.rfind("velkshow: no running jukebox's machine file at " + run + "/velk-", 0), 0u) << show.err;
  EXPECT_TRUE(std::filesystem::is_empty(run));
  const HostRun named = RunHostProgram(VelkShowBinary(), {"MACHINE.VLK"}, dir.Path(), Scratch(), {});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_EQ(named.err, "velkshow: no running jukebox's machine file at MACHINE.VLK\n");
  EXPECT_FALSE(std::filesystem::exists(dir.HostPath("MACHINE.VLK")));
  // What is in the machine file's place, or what keeps it from being
  // looked at, is said as it is: not as "no jukebox".
  dir.WriteFile("plain", "x");
  std::filesystem::create_directory(dir.HostPath("folder"));
  struct Case {
    const char* named;
    const char* said;
  } cases[] = {{"folder", "velkshow: folder is not a machine file (a folder)\n"},
               {"plain/MACHINE.VLK", "velkshow: the machine file plain/MACHINE.VLK cannot be looked at: Not a directory\n"}};
  for (const Case& c : cases) {
    const HostRun r = RunHostProgram(VelkShowBinary(), {c.named}, dir.Path(), Scratch(), {});
    EXPECT_EQ(r.exitCode, 1) << c.named;
    EXPECT_EQ(r.err, c.said);
  }
  // A private machine has nothing to show.
  const HostRun priv = RunHostProgram(VelkShowBinary(), {}, dir.Path(), Scratch(), {"VELK_MACHINE=private"});
  EXPECT_EQ(priv.exitCode, 1);
  EXPECT_EQ(priv.err, "velkshow: VELK_MACHINE=private: a private machine has no machine file to look at\n");
}

}  // namespace
