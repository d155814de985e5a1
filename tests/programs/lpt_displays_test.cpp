// The built velk on each display kind of the parallel port besides the
// HD44780 (Serial-Parallel, VFD, Gameboy), each on its emulated device
// (VELK_LPT1=serpar, vfd, gameboy): the start menu and a search result as
// the display dump shows them, the same as on the HD44780.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/display_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Info\r\nData1=20\r\n"
    "Disp2=Artist\r\nData2=30\r\n"
    "Disp3=Quit\r\nData3=Quit\r\n"
    "[Play Single]\r\nDisp1=Play\r\nData1=PLAY C:\\REC single $FILEINFO\r\n";

constexpr char kConfig[] =
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\nDatabaseDir=C:\\DB\\\r\n";

struct Kind {
  const char* device;   // VELK_LPT1
  const char* section;  // the driver section of velklcd.cfg
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.device; }

constexpr char kSections[] =
    "[Parallel LCD]\r\nLCDType=1\r\nLPTPort=888\r\nRS_Pin=16\r\nRW_Pin=14\r\nEnable_Pin=1\r\nEnable_Pin2=17\r\n"
    "Line1Offset=0\r\nLine2Offset=64\r\nLine3Offset=20\r\nLine4Offset=84\r\n"
    "[Serial-Parallel LCD]\r\nLCDType=6\r\nLPTPort=888\r\nControlDelay=1\r\nInitString=#27#64\r\n"
    "CommandChar=254\r\nGotoXYOffset=0\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\nClearScreen=88\r\n"
    "ShowCursor=74\r\nHideCursor=75\r\nblinkOn=83\r\nblinkoff=84\r\nCustomCharStart=0\r\nCustomChar=78\r\n"
    "[VFD]\r\nLCDType=4\r\nLPTPort=888\r\nRS_Pin=16\r\nRW_Pin=14\r\nEnable_Pin=1\r\nCharDelay=1\r\n"
    "ControlDelay=1\r\n"
    "[Gameboy]\r\nLCDType=3\r\n";

std::string Record(const std::string& path, const std::string& info) {
  std::string r = path;
  r.resize(100, ' ');
  r += info;
  r.resize(200, ' ');
  return r;
}

class LptDisplayProgramTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
    std::string db(200, ' ');
    db += Record("C:\\MUSIC\\STONE01.MP3", "Stone Circle-Rolling Road-Granite-17");
    db += Record("C:\\MUSIC\\BLUE01.MP3", "Miles Apart-So Where-Kind of Late-17");
    dir.MakeDir("DB");
    dir.MakeDir("LISTS");
    dir.WriteFile("DB/LIB.M3D", db);
    // Help boxes off; the database loaded at start.
    dir.WriteFile("velk.ini", "1.49b2\r\nLIB.M3D\r\n0\r\n0\r\n0\r\n");
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }

  // velk with `keys` on the display of `kind`: the display dump.
  std::string DisplayAfter(const Kind& kind, const std::string& keys) {
    dir.WriteFile("velklcd.cfg", std::string("[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=") + kind.section +
                                     "\r\n" + kSections);
    HostRun r = RunVelkHeadless(dir.Path(), Scratch(), {}, keys, true, {std::string("VELK_LPT1=") + kind.device});
    EXPECT_EQ(r.exitCode, 3) << kind.device << r.out << r.err;
    EXPECT_FALSE(ReadWholeFile(Scratch() + "/dump/display.utf8.txt").empty()) << kind.device;
    return ReadWholeFile(Scratch() + "/dump/display.txt");
  }

  TempDir dir;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_P(LptDisplayProgramTest, TheStartMenuAsOnTheHd44780) {
  const std::string hd44780 = DisplayAfter({"hd44780", "Parallel LCD"}, "");
  const std::string shown = DisplayAfter(GetParam(), "");
  EXPECT_TRUE(Contains(shown, "Info")) << shown;
  EXPECT_TRUE(Contains(shown, "Artist")) << shown;
  EXPECT_EQ(shown, hd44780);
}

TEST_P(LptDisplayProgramTest, ASearchResultAsOnTheHd44780) {
  // Artist; S-T-O on the phone pad (7, 8, 6) and Enter: the results.
  const std::string hd44780 = DisplayAfter({"hd44780", "Parallel LCD"}, "2\n786\n");
  const std::string shown = DisplayAfter(GetParam(), "2\n786\n");
  EXPECT_TRUE(Contains(shown, "1|Rolling Road")) << shown;
  EXPECT_EQ(shown, hd44780);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LptDisplayProgramTest,
                         ::testing::Values(Kind{"serpar", "Serial-Parallel LCD"}, Kind{"vfd", "VFD"},
                                           Kind{"gameboy", "Gameboy"}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.device); });

}  // namespace
