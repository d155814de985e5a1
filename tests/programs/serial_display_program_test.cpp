// The built velk on a serial display module: the example velklcd.cfg's
// serial section (the usual backpack command set, prefix FEh) on the
// emulated module (VELK_COM2=lcd-serial), checked through the display dump:
// the start menu, a search result, and the port's release at shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/audio_files.h"
#include "tests/support/display_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=30\r\n"
    "Disp2=Options\r\nData2=[Options]\r\n"
    "Disp3=Quit\r\nData3=Quit\r\n"
    "[Options]\r\nDisp1=Back\r\nData1=[Start Menu]\r\n"
    "[Play Single]\r\nDisp1=Play\r\nData1=PLAY C:\\REC single $FILEINFO\r\n";

constexpr char kConfig[] =
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\nDatabaseDir=C:\\DB\\\r\n";

// The example display configuration shipped with the demo jukebox, set to
// its serial section.
std::string ExampleSerialConfig() {
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::ifstream in(source / "tools/demo/velklcd.cfg", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const std::string from = "LCD=Parallel LCD";
  const size_t at = text.find(from);
  if (at == std::string::npos) return "";
  return text.replace(at, from.size(), "LCD=Serial LCD");
}

std::string Record(const std::string& path, const std::string& info) {
  std::string r = path;
  r.resize(100, ' ');
  r += info;
  r.resize(200, ' ');
  return r;
}

class SerialDisplayProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
    const std::string lcd = ExampleSerialConfig();
    ASSERT_FALSE(lcd.empty()) << "the example velklcd.cfg has no LCD= line";
    dir.WriteFile("velklcd.cfg", lcd);
    dir.MakeDir("DB");
    dir.MakeDir("LISTS");
    std::string db(200, ' ');
    db += Record("C:\\MUSIC\\STONE01.MP3", "Stone Circle-Rolling Road-Granite-17");
    db += Record("C:\\MUSIC\\BLUE01.MP3", "Miles Apart-So Where-Kind of Late-17");
    dir.WriteFile("DB/LIB.M3D", db);
    dir.WriteFile("velk.ini", "1.49b2\r\nLIB.M3D\r\n0\r\n0\r\n0\r\n");
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }
  HostRun Velk(const std::string& keys) {
    return RunVelkHeadless(dir.Path(), Scratch(), {}, keys, true, {"VELK_LPT1=none", "VELK_COM2=lcd-serial"});
  }
  std::string Display() const { return ReadWholeFile(Scratch() + "/dump/display.txt"); }
  std::string DisplayLine(int n) const { return Display().substr(size_t(n - 1) * 21, 20); }
  TempDir dir;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SerialDisplayProgramTest, TheStartMenuShowsOnTheModule) {
  HostRun r = Velk("");  // the keys run out at the start menu
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  const std::string display = Display();
  ASSERT_EQ(display.size(), 4u * 21u) << display;
  EXPECT_TRUE(Contains(DisplayLine(1), ">Artist<")) << display;
  EXPECT_TRUE(Contains(DisplayLine(2), "Options")) << display;
  EXPECT_TRUE(Contains(DisplayLine(3), "Quit")) << display;
  EXPECT_EQ(std::filesystem::file_size(Scratch() + "/dump/display.utf8.txt"), 4u * 21u);
}

TEST_F(SerialDisplayProgramTest, ASearchResultShowsOnTheModule) {
  // Artist; S-T-O (7, 8, 6) and Enter: the result list.
  HostRun r = Velk("\n786\n");
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(Contains(Display(), "Rolling Road")) << Display();
  EXPECT_FALSE(Contains(Display(), "So Where")) << Display();
}

TEST_F(SerialDisplayProgramTest, ShutDownReleasesThePort) {
  // The exit key chooses Quit; yes.
  HostRun r = Velk("-\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Serial Comport Closed.\n")) << r.out;
  EXPECT_FALSE(Contains(r.out, "UART Error")) << r.out;
  std::string blank;
  for (int i = 0; i < 4; ++i) blank += std::string(20, ' ') + "\n";
  EXPECT_EQ(Display(), blank);
}

}  // namespace
