// The saved state velk.ini: reading, writing, and replacing it safely.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/state.h"
#include "platform/dos/dos.h"
#include "tests/support/sim_pc.h"

namespace {

constexpr char kError[] = "error writing velk.ini file.";

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Start();
    StartUpValues();
  }
  // What start-up has set before the saved state is read.
  static void StartUpValues() {
    FrontEndState.DatabaseName = "No Name";
    FrontEndState.HelpBoxes = true;
    FrontEndState.UseGenres = false;
    FrontEndState.LoopPlay = false;
    Lists(2, 1);
  }
  // Lists of the given lengths with their initial tags.
  static void Lists(int groups, int options) {
    GenreGroupCount = uint16_t(groups);
    for (int i = 0; i < groups; ++i) GenreGroupList[i] = {"G" + std::to_string(i + 1), "", true};
    PlayOptionCount = uint8_t(options);
    for (int i = 0; i < options; ++i) PlayOptionList[i] = {"O" + std::to_string(i + 1), "", false};
  }
  // The file as the program sees it (names are resolved without case).
  std::string StateFile() const {
    const DosHandle h = DosOpen("velk.ini", kOpenRead);
    if (h == kNoFile) return "<missing>";
    std::string text, line;
    while (DosReadLine(h, line)) text += line + "|";
    DosClose(h);
    return text;
  }
  void WriteState(const std::string& bytes) {
    const DosHandle h = DosCreate("velk.ini");
    ASSERT_NE(h, kNoFile);
    ASSERT_EQ(DosWrite(h, bytes.data(), uint32_t(bytes.size())), int32_t(bytes.size()));
    ASSERT_TRUE(DosClose(h));
  }
  bool ScreenShows(const std::string& text) const {
    for (uint8_t row = 1; row <= 25; ++row)
      if (pc.ScreenRow(row).find(text) != std::string::npos) return true;
    return false;
  }
  SimPc pc;
};

TEST_F(StateTest, MissingFileIsWrittenFreshWithTheStartUpValues) {
  StateLoad();
  EXPECT_EQ(StateFile(), "1.49b2|No Name|1|0|1|1|0|0|");
  // Exactly these bytes, with CR LF line ends, and no temporary file left.
  const DosHandle h = DosOpen("velk.ini", kOpenRead);
  ASSERT_NE(h, kNoFile);
  char bytes[64];
  const int32_t n = DosRead(h, bytes, sizeof bytes);
  DosClose(h);
  EXPECT_EQ(std::string(bytes, size_t(n)), "1.49b2\r\nNo Name\r\n1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n");
  EXPECT_FALSE(DosFileExists(DosTempName()));
  EXPECT_FALSE(ScreenShows(kError));
  EXPECT_EQ(FrontEndState.DatabaseName, "No Name");
  EXPECT_TRUE(FrontEndState.HelpBoxes);
}

TEST_F(StateTest, SavedValuesComeBack) {
  FrontEndState.DatabaseName = "ROCK";
  FrontEndState.HelpBoxes = false;
  FrontEndState.UseGenres = true;
  FrontEndState.LoopPlay = true;
  GenreGroupList[0].tagged = false;
  PlayOptionList[0].tagged = true;
  StateSave();
  EXPECT_EQ(StateFile(), "1.49b2|ROCK|0|1|0|1|1|1|");

  StartUpValues();
  StateLoad();
  EXPECT_EQ(FrontEndState.DatabaseName, "ROCK");
  EXPECT_FALSE(FrontEndState.HelpBoxes);
  EXPECT_TRUE(FrontEndState.UseGenres);
  EXPECT_FALSE(GenreGroupList[0].tagged);
  EXPECT_TRUE(GenreGroupList[1].tagged);
  EXPECT_TRUE(PlayOptionList[0].tagged);
  EXPECT_TRUE(FrontEndState.LoopPlay);
}

TEST_F(StateTest, AFlagLineIsSetWhenItHoldsAOne) {
  struct Case {
    const char* line;
    bool set;
  } cases[] = {{"1", true}, {"01", true}, {" 1", true}, {"yes", false},
               {"0", false}, {"", false},  {"true", false}};
  for (const Case& c : cases) {
    FrontEndState.LoopPlay = !c.set;
    WriteState(std::string("1.49b2\r\nDB\r\n1\r\n0\r\n1\r\n1\r\n0\r\n") + c.line + "\r\n");
    StateLoad();
    EXPECT_EQ(FrontEndState.LoopPlay, c.set) << '"' << c.line << '"';
  }
}

TEST_F(StateTest, OneMoreGenreGroupThanWrittenShiftsTheLaterLines) {
  FrontEndState.LoopPlay = true;
  PlayOptionList[0].tagged = true;
  StateSave();   // 2 groups, 1 option, loop on: ...|1|1|1|1|
  Lists(3, 1);
  GenreGroupList[2].tagged = false;
  FrontEndState.LoopPlay = true;
  StateLoad();
  EXPECT_TRUE(GenreGroupList[2].tagged);    // the option's line
  EXPECT_TRUE(PlayOptionList[0].tagged);    // the line meant for loop play
  EXPECT_FALSE(FrontEndState.LoopPlay);     // missing at the end: cleared
}

TEST_F(StateTest, AnotherVersionGivesOnlyTheDatabaseName) {
  // As remchk writes it when no file existed: an empty database name.
  WriteState("1.49b1\r\n\r\n0\r\n1\r\n0\r\n0\r\n1\r\n1\r\n");
  StateLoad();
  EXPECT_EQ(FrontEndState.DatabaseName, "");
  EXPECT_TRUE(FrontEndState.HelpBoxes);
  EXPECT_FALSE(FrontEndState.UseGenres);
  EXPECT_TRUE(GenreGroupList[0].tagged);
  EXPECT_FALSE(PlayOptionList[0].tagged);
  EXPECT_FALSE(FrontEndState.LoopPlay);
  EXPECT_EQ(StateFile(), "1.49b1||0|1|0|0|1|1|");   // reading leaves the file alone
}

TEST_F(StateTest, DatabaseNameIsCutTo30) {
  WriteState("1.49b2\r\n" + std::string(40, 'N') + "\r\n1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n");
  StateLoad();
  EXPECT_EQ(FrontEndState.DatabaseName, std::string(30, 'N'));
  FrontEndState.DatabaseName = std::string(35, 'M');
  StateSave();
  EXPECT_EQ(StateFile(), "1.49b2|" + std::string(30, 'M') + "|1|0|1|1|0|0|");
}

TEST_F(StateTest, TheVersionTextCanBeAnotherProgramsOwn) {
  StateVersionText = "1.49b1";
  FrontEndState.DatabaseName = "";
  StateLoad();
  EXPECT_EQ(StateFile(), "1.49b1||1|0|1|1|0|0|");
  // A file of the front end's version gives such a program only the name.
  WriteState("1.49b2\r\nJAZZ\r\n0\r\n1\r\n0\r\n0\r\n1\r\n1\r\n");
  StateLoad();
  EXPECT_EQ(FrontEndState.DatabaseName, "JAZZ");
  EXPECT_TRUE(FrontEndState.HelpBoxes);
}

TEST_F(StateTest, AFailedWriteLeavesTheOldFile) {
  WriteState("1.49b2\r\nOLD\r\n1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n");
  // The temporary file cannot be created where a folder of its name stands.
  ASSERT_TRUE(DosMkDir(DosTempName()));
  FrontEndState.DatabaseName = "NEW";
  StateSave();
  EXPECT_EQ(StateFile(), "1.49b2|OLD|1|0|1|1|0|0|");
  EXPECT_TRUE(ScreenShows(kError));
}

TEST_F(StateTest, AFileThatCannotBeReplacedStaysAndTheTemporaryFileGoes) {
  WriteState("1.49b2\r\nOLD\r\n1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n");
  const std::string host = DosHostPath("velk.ini");
  ASSERT_FALSE(host.empty());
  std::filesystem::permissions(host, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  FrontEndState.DatabaseName = "NEW";
  StateSave();
  EXPECT_EQ(StateFile(), "1.49b2|OLD|1|0|1|1|0|0|");
  EXPECT_FALSE(DosFileExists(DosTempName()));
  EXPECT_TRUE(ScreenShows(kError));
}

TEST_F(StateTest, AnOldTemporaryFileIsReplacedByAFreshOne) {
  // Left by a run that stopped between writing and replacing.
  const DosHandle h = DosCreate(DosTempName());
  ASSERT_NE(h, kNoFile);
  ASSERT_TRUE(DosWriteLine(h, "garbage that is longer than the state"));
  ASSERT_TRUE(DosClose(h));
  StateSave();
  EXPECT_EQ(StateFile(), "1.49b2|No Name|1|0|1|1|0|0|");
  EXPECT_FALSE(DosFileExists(DosTempName()));
  EXPECT_FALSE(ScreenShows(kError));
}

}  // namespace
