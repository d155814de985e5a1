// The menu engine: the directives, the forms of Data in their order, one-entry
// sections, the exit key, the error path, the built-in commands, and the quit
// prompt. Shell and play commands go to a stand-in interpreter (COMSPEC) that
// records the parameters it was given.
#include "frontend/menu.h"
#include "frontend/menu_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/settings.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "tests/support/front_end_start.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_pc.h"
#include "ui/widgets.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = pc.HostPath("record.txt");
    setenv("VELK_TEST_RECORD", record.c_str(), 1);
    setenv("COMSPEC", RecordArgsBinary().c_str(), 1);
  }
  void Start(const std::string& menu, const std::string& config = FrontEndConfig()) {
    StartFrontEnd(pc, menu, config);
  }
  // The commands the interpreter was given, one per run: its parameters
  // after "/C" joined by blanks, or "(none)" for a run without parameters.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const RecordedRun& r : ReadRecordedRuns(record)) {
      if (r.args.empty()) {
        out.push_back("(none)");
        continue;
      }
      std::string c;
      for (size_t i = 0; i < r.args.size(); ++i) c += (i ? " " : "") + r.args[i];
      out.push_back(c);
    }
    return out;
  }

  SimPc pc;
  std::string record;
};

using Strings = std::vector<std::string>;

// ---- Directives ------------------------------------------------------------------

TEST_F(MenuTest, DirectivesAreReplacedAtTheirFirstOccurrenceFoundInAnyCase) {
  Start("", FrontEndConfig("[Play Options]\r\nOption1name=A\r\nOption1data=-a\r\nOption2name=B\r\nOption2data=-b\r\n"
                           "Option3name=C\r\nOption3data=-c\r\n"));
  PlayOptionList[0].tagged = true;
  PlayOptionList[2].tagged = true;
  FrontEndState.FileInfo = "C:\\LISTS\\VELK.M3U";
  FrontEndState.HelpBoxes = true;
  FrontEndState.UseGenres = false;
  struct Case {
    std::string text;
    std::string expanded;
  } cases[] = {
      {"Help boxes $HELPBOXES", "Help boxes Yes"},
      {"Genres: $usegenres!", "Genres: No!"},
      {"$MP3PROG $PLAYOPTIONS $FILEINFO", "C:\\PLAYER.EXE  -a -c C:\\LISTS\\VELK.M3U"},
      {"$FileInfo and $FILEINFO", "C:\\LISTS\\VELK.M3U and $FILEINFO"},
      {"$mp3prog/$Mp3Prog", "C:\\PLAYER.EXE/$Mp3Prog"},
      {"no directive $", "no directive $"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuExpandDirectives(c.text), c.expanded) << c.text;
  // PlayOptions is built afresh for each expansion.
  EXPECT_EQ(FrontEndState.PlayOptions, " -a -c");
}

TEST_F(MenuTest, AValuePutInIsNeverTakenForAnotherDirective) {
  Start("");
  FrontEndState.FileInfo = "C:\\$MP3PROG\\$HELPBOXES.MP3";
  EXPECT_EQ(MenuExpandDirectives("$HELPBOXES $FILEINFO"), "Yes C:\\$MP3PROG\\$HELPBOXES.MP3");
  EXPECT_EQ(MenuExpandDirectives("$FILEINFO $MP3PROG"), "C:\\$MP3PROG\\$HELPBOXES.MP3 C:\\PLAYER.EXE");
}

TEST_F(MenuTest, TheExpandedTextIsCutTo255) {
  Start("");
  FrontEndState.FileInfo = std::string(250, 'x');
  EXPECT_EQ(MenuExpandDirectives("$FILEINFO and more"), std::string(250, 'x') + " and ");
}

TEST_F(MenuTest, HelpBoxesDirectiveFollowsTheFlagAndTheLanguageTexts) {
  Start("");
  Settings.ChoiceYes = "Ja";
  Settings.ChoiceNo = "Nein";
  FrontEndState.HelpBoxes = false;
  FrontEndState.UseGenres = true;
  EXPECT_EQ(MenuExpandDirectives("Help $HELPBOXES Genres $USEGENRES"), "Help Nein Genres Ja");
}

TEST_F(MenuTest, TheChooserShowsItsEntriesExpandedAndLeavesTheListAsItWas) {
  Start("");
  FrontEndState.HelpBoxes = true;
  const std::vector<std::string> list = {"Help $HELPBOXES", "Exit"};
  pc.Keys("\n");
  EXPECT_EQ(ListChoose(list, 2), 1);
  EXPECT_NE(pc.DisplayLine(1).find(">Help Yes<"), std::string::npos) << pc.DisplayLine(1);
  EXPECT_EQ(list[0], "Help $HELPBOXES");
}

// ---- Data forms ------------------------------------------------------------------

TEST_F(MenuTest, ABracketedNameGoesToThatSectionWhateverItsLastCharacter) {
  Start("[Start Menu]\r\nDisp1=Music\r\nData1=[Music]\r\nDisp2=Musi\r\nData2=[Music\r\n"
        "[Music]\r\nDisp1=m\r\nData1=PLAY music\r\n"
        "[Musi]\r\nDisp1=m\r\nData1=PLAY musi\r\n");
  pc.Keys("\n");
  MenuRun("Start Menu");
  pc.Keys("2\n");
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C music", "/C musi"}));
}

TEST_F(MenuTest, ShellFormsRunTheCommandAndShowTheSameSectionAgain) {
  Start("[Start Menu]\r\nDisp1=a\r\nData1=shell:dir\r\nDisp2=b\r\nData2=SHELL dir\r\n"
        "Disp3=c\r\nData3=Shell\r\nDisp4=d\r\nData4=SHELL $MP3PROG x\r\nDisp5=end\r\nData5=PLAY end\r\n");
  // Entry 1; entry 2 (one down); entry 3; entry 4; then the exit key.
  pc.Keys("\n2\n22\n222\n-");
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C dir", "/C dir", "(none)", "/C C:\\PLAYER.EXE x", "/C end"}));
  EXPECT_EQ(FrontEndState.CurrentMenu, "PLAY end");
  EXPECT_FALSE(FrontEndState.QuitRequested);
}

TEST_F(MenuTest, PlayRunsTheExpandedCommandLineAndEndsTheWalk) {
  Start("[Play Single]\r\nDisp1=p\r\nData1=PLAY $MP3PROG $PLAYOPTIONS $FILEINFO\r\n",
        FrontEndConfig("[Play Options]\r\nOption1name=Loud\r\nOption1data=-vol 90\r\n"));
  PlayOptionList[0].tagged = true;
  FrontEndState.FileInfo = "C:\\MUSIC\\SONG.MP3";
  testing::internal::CaptureStdout();
  MenuRun("Play Single");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Commands(), (Strings{"/C C:\\PLAYER.EXE -vol 90 C:\\MUSIC\\SONG.MP3"}));
  // The four console lines before the player starts.
  EXPECT_NE(out.find("\nC:\\MUSIC\\SONG.MP3\n -vol 90\nC:\\PLAYER.EXE  -vol 90 C:\\MUSIC\\SONG.MP3\n"),
            std::string::npos)
      << out;
}

TEST_F(MenuTest, LowerCaseQuitIsTheNumberZeroAndDoesNothing) {
  Start("[Start Menu]\r\nDisp1=q\r\nData1=quit\r\nDisp2=end\r\nData2=PLAY end\r\n");
  // Were "quit" the quit prompt, "-" would answer it and the walk would
  // need keys it does not have.
  pc.Keys("\n-");
  EXPECT_EQ(ExitCodeOf([] { MenuRun("Start Menu"); }), -1);
  EXPECT_EQ(Commands(), (Strings{"/C end"}));
  EXPECT_FALSE(FrontEndState.QuitRequested);
}

TEST_F(MenuTest, QuitAnsweredNoShowsTheSectionAgainAndYesEndsEveryWalk) {
  Start("[Start Menu]\r\nDisp1=Quit\r\nData1=Quit\r\nDisp2=end\r\nData2=PLAY end\r\n");
  pc.Keys("\n2\n-");  // Quit, No (one other key, then Enter), then the exit key
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C end"}));
  EXPECT_FALSE(FrontEndState.QuitRequested);

  pc.Keys("\n\n");  // Quit, Yes
  MenuRun("Start Menu");
  EXPECT_TRUE(FrontEndState.QuitRequested);
  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_EQ(FrontEndState.CurrentMenu, "Quit");
}

TEST_F(MenuTest, AOneEntrySectionPerformsItsEntryWithoutShowingAnything) {
  Start("[Start Menu]\r\nDisp1=Go\r\nData1=[Jump]\r\nDisp2=end\r\nData2=PLAY end\r\n"
        "[Jump]\r\nDisp1=back\r\nData1=[Back]\r\n"
        "[Back]\r\nDisp1=only\r\nData1=PLAY jumped\r\n");
  pc.Keys("\n");  // one key for the start menu; the rest needs none
  EXPECT_EQ(ExitCodeOf([] { MenuRun("Start Menu"); }), -1);
  EXPECT_EQ(Commands(), (Strings{"/C jumped"}));
}

TEST_F(MenuTest, AOneEntrySectionOfTheStartMenusNameJumpsStraightBack) {
  Start("[Start Menu]\r\nDisp1=Go\r\nData1=[Jump]\r\nDisp2=end\r\nData2=PLAY end\r\n"
        "[Jump]\r\nDisp1=back\r\nData1=[Start Menu]\r\n");
  pc.Keys("\n-");  // Go, which comes straight back; then the exit key
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C end"}));
}

TEST_F(MenuTest, TheExitKeyPerformsTheLastEntry) {
  Start("[Start Menu]\r\nDisp1=1\r\nData1=PLAY first\r\nDisp2=2\r\nData2=PLAY second\r\n"
        "Disp3=3\r\nData3=PLAY third\r\n");
  pc.Keys("-");
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C third"}));
}

TEST_F(MenuTest, AWalkStartedWhileQuitIsRequestedDoesNothing) {
  Start("");  // not even a menu file: nothing is read
  FrontEndState.QuitRequested = true;
  FrontEndState.CurrentMenu = "Before";
  EXPECT_EQ(ExitCodeOf([] { MenuRun("Start Menu"); }), -1);
  EXPECT_EQ(FrontEndState.CurrentMenu, "Before");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuTest, ErrorDataAndMissingSectionsTakeTheErrorPath) {
  Start("[Start Menu]\r\nDisp1=e\r\nData1=Error\r\nDisp2=x\r\nData2=PLAY x\r\n");
  pc.Keys("\n");
  MenuRun("Start Menu");
  EXPECT_EQ(pc.ScreenRow(1).substr(0, 26), "Error in Menu config file!");
  EXPECT_EQ(pc.ScreenRow(2).substr(0, 23), "See Start Menu section!");
  EXPECT_EQ(FrontEndState.CurrentMenu, "Start Menu");
  EXPECT_TRUE(Commands().empty());

  MenuRun("Nowhere");
  EXPECT_EQ(pc.ScreenRow(2).substr(0, 20), "See Nowhere section!");
  EXPECT_EQ(FrontEndState.CurrentMenu, "Nowhere");
}

TEST_F(MenuTest, AWalkThatNeverShowsAMenuEndsWithTheErrorLines) {
  // Sections whose one entry leads on at once: without a limit each of
  // these walks loops for ever without asking for a key.
  struct Case {
    std::string menu;
    std::string named;   // the section the error lines name
  } cases[] = {
      {"[Start Menu]\r\nDisp1=self\r\nData1=[Start Menu]\r\n", "Start Menu"},
      {"[Start Menu]\r\nDisp1=a\r\nData1=[B]\r\n[B]\r\nDisp1=b\r\nData1=[start menu]\r\n", "B"},
      {"[Start Menu]\r\nDisp1=go\r\nData1=[A]\r\n[A]\r\nDisp1=a\r\nData1=[B]\r\n"
       "[B]\r\nDisp1=b\r\nData1=[A]\r\n",
       "A"},
      {"[Start Menu]\r\nDisp1=help\r\nData1=80\r\n", "Start Menu"},
  };
  for (const Case& c : cases) {
    Start(c.menu);
    EXPECT_EQ(ExitCodeOf([] { MenuRun("Start Menu"); }), -1) << c.menu;
    EXPECT_EQ(pc.ScreenRow(1).substr(0, 26), "Error in Menu config file!") << c.menu;
    EXPECT_EQ(pc.ScreenRow(2), Padded("See " + c.named + " section!", 80)) << c.menu;
    EXPECT_EQ(FrontEndState.CurrentMenu, c.named) << c.menu;
  }
}

TEST_F(MenuTest, JumpsBetweenShownMenusAndLongChainsAreNoLoop) {
  // Every return to the start menu shows it: 150 rounds of a one-entry
  // jump, then the exit key.
  std::string chain = "[Start Menu]\r\nDisp1=Go\r\nData1=[Jump]\r\nDisp2=end\r\nData2=PLAY end\r\n"
                      "[Jump]\r\nDisp1=back\r\nData1=[Start Menu]\r\n"
                      "[Long]\r\nDisp1=1\r\nData1=[L1]\r\n";
  // Fifty one-entry sections in a row, then a play entry.
  for (int i = 1; i < 50; ++i)
    chain += "[L" + std::to_string(i) + "]\r\nDisp1=x\r\nData1=[L" + std::to_string(i + 1) + "]\r\n";
  chain += "[L50]\r\nDisp1=x\r\nData1=PLAY long\r\n";
  Start(chain);
  std::string keys;
  for (int i = 0; i < 150; ++i) keys += "\n";
  pc.Keys(keys + "-");
  MenuRun("Start Menu");
  MenuRun("Long");
  EXPECT_EQ(Commands(), (Strings{"/C end", "/C long"}));
}

TEST_F(MenuTest, AnEmptyPlayerIsAMessageAndNothingRuns) {
  // With Player empty, "$MP3PROG $FILEINFO" would start the song's path as
  // the program; a command that names its program itself still runs.
  const std::string noPlayer = "[Player Settings]\r\nPlayer=\r\nPlaylistDir=C:\\LISTS\\\r\nMPXPlaylistNormal=-f0\r\n";
  // The box scrolls in from the right: 20 steps bring its text to column 1.
  const std::string box = std::string(20, 'x') + "\n";
  for (const std::string data : {"PLAY $MP3PROG $PLAYOPTIONS $FILEINFO", "PLAY  $mp3prog $FILEINFO"}) {
    Start("[Play Single]\r\nDisp1=p\r\nData1=" + data + "\r\n", noPlayer);
    FrontEndState.FileInfo = "C:\\MUSIC\\SONG.MP3";
    pc.Keys(box);
    MenuRun("Play Single");   // the walk ends as after the player
    EXPECT_EQ(pc.DisplayLine(1), "No player: Player in") << data;
    EXPECT_TRUE(Commands().empty()) << data;
  }
  pc.Keys(box);
  MenuCommand(60);   // the player without a list
  EXPECT_EQ(pc.DisplayLine(1), "No player: Player in");
  EXPECT_TRUE(Commands().empty());

  // A SHELL entry shows its section again after the box.
  Start("[Start Menu]\r\nDisp1=s\r\nData1=SHELL $MP3PROG $FILEINFO\r\nDisp2=end\r\nData2=PLAY end\r\n",
        noPlayer);
  pc.Keys("\n" + box + "-");
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C end"}));

  Start("[Start Menu]\r\nDisp1=p\r\nData1=PLAY C:\\MPX.EXE $MP3PROG$FILEINFO\r\n", noPlayer);
  FrontEndState.FileInfo = "C:\\MUSIC\\SONG.MP3";
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C end", "/C C:\\MPX.EXE C:\\MUSIC\\SONG.MP3"}));
}

TEST_F(MenuTest, AMissingMenuFileEndsTheProgramWithZero) {
  Start("");
  EXPECT_EQ(ExitCodeOf([] { MenuRun("Start Menu"); }), 0);
  EXPECT_EQ(pc.ScreenRow(1).substr(0, 29), "Cannot open VELK Menu config!");
}

TEST_F(MenuTest, ShowSectionReadsEntriesUpToTheFirstEmptyDisp) {
  Start("[Start Menu]\r\nDisp1=a\r\nData1=A\r\nDisp2=b\r\nData2=B\r\nDisp3=\r\nData3=C\r\nDisp4=d\r\nData4=D\r\n"
        "[Single]\r\nDisp1=s\r\nData1=S\r\n"
        "[Empty]\r\nData1=X\r\n");
  pc.Keys("-");
  EXPECT_EQ(MenuShowSection("start menu"), "B");
  EXPECT_EQ(MenuShowSection("Single"), "S");
  EXPECT_EQ(MenuShowSection("Empty"), "Error");
  EXPECT_EQ(MenuEntryCount, 0);
}

TEST_F(MenuTest, AChooserShowsTheDispTextsWithTheirDirectivesExpanded) {
  Start("[Start Menu]\r\nDisp1=Help $HELPBOXES\r\nData1=80\r\nDisp2=Back\r\nData2=PLAY x\r\n");
  // No keys: the program ends while the list is shown.
  EXPECT_EQ(ExitCodeOf([] { MenuRun("Start Menu"); }), kKeysExhaustedExit);
  EXPECT_NE(pc.DisplayLine(1).find("Help Yes"), std::string::npos) << pc.DisplayLine(1);
  EXPECT_NE(pc.DisplayLine(2).find("Back"), std::string::npos) << pc.DisplayLine(2);
}

TEST_F(MenuTest, InVerboseModeEveryExpansionWaitsForEnter) {
  Start("[Start Menu]\r\nDisp1=1\r\nData1=PLAY first\r\nDisp2=2\r\nData2=PLAY second\r\n");
  FrontEndState.Verbose = true;
  // Two entries shown, the play command, the shell's "press enter"; then
  // the exit key in between chooses the second entry.
  pc.Keys("\n\n-\n\n");
  MenuRun("Start Menu");
  EXPECT_EQ(Commands(), (Strings{"/C second"}));
  EXPECT_TRUE(KeyScriptEnded());
}

// ---- Built-in commands ---------------------------------------------------------------

TEST_F(MenuTest, NumbersSwitchTheFlagsAndUnknownNumbersDoNothing) {
  Start("[Start Menu]\r\nDisp1=h\r\nData1=80\r\nDisp2=g\r\nData2=81\r\nDisp3=n\r\nData3=999\r\n"
        "Disp4=z\r\nData4=\r\nDisp5=t\r\nData5=abc\r\nDisp6=end\r\nData6=PLAY end\r\n");
  pc.Keys("\n2\n2\n22\n222\n2222\n" "-");  // 80, 81, 81, 999, "", "abc", then out
  MenuRun("Start Menu");
  EXPECT_FALSE(FrontEndState.HelpBoxes);
  EXPECT_FALSE(FrontEndState.UseGenres);
  EXPECT_EQ(Commands(), (Strings{"/C end"}));
}

TEST_F(MenuTest, Code5TagsThePlayOptions) {
  Start("[Start Menu]\r\nDisp1=tag\r\nData1=5\r\nDisp2=end\r\nData2=PLAY $PLAYOPTIONS\r\n",
        FrontEndConfig("[Play Options]\r\nOption1name=Loud\r\nOption1data=-loud\r\n"));
  ASSERT_FALSE(PlayOptionList[0].tagged);
  pc.Keys("\n\n-" "-");  // the command; Enter tags, the exit key leaves; then out
  MenuRun("Start Menu");
  EXPECT_TRUE(PlayOptionList[0].tagged);
  EXPECT_EQ(Commands(), (Strings{"/C -loud"}));
}

TEST_F(MenuTest, Code82ShowsTwoHelpBoxesThenTagsTheGenreGroups) {
  Start("[Start Menu]\r\nDisp1=tag\r\nData1=82\r\nDisp2=end\r\nData2=PLAY end\r\n",
        FrontEndConfig("[Genres]\r\nGenre1name=Rock\r\nGenre1data=17\r\n"));
  ASSERT_TRUE(GenreGroupList[0].tagged);
  // The command; OK on the two help boxes; Enter untags, the exit key leaves.
  pc.Keys("\n\n\n\n-" "-");
  MenuRun("Start Menu");
  EXPECT_FALSE(GenreGroupList[0].tagged);
  EXPECT_TRUE(KeyScriptEnded());

  // With help boxes off the boxes are passed over.
  FrontEndState.HelpBoxes = false;
  pc.Keys("\n\n-" "-");
  MenuRun("Start Menu");
  EXPECT_TRUE(GenreGroupList[0].tagged);
  EXPECT_TRUE(KeyScriptEnded());
}

TEST_F(MenuTest, MenuCommandTable) {
  Start("");
  MenuCommand(80);
  EXPECT_FALSE(FrontEndState.HelpBoxes);
  MenuCommand(80);
  EXPECT_TRUE(FrontEndState.HelpBoxes);
  MenuCommand(81);
  EXPECT_TRUE(FrontEndState.UseGenres);
  // Codes without a command here (and 70 without a CD drive) ask for no key
  // and change nothing.
  for (int16_t code : {0, 1, 70, 89, 95, 104, -5}) {
    EXPECT_EQ(ExitCodeOf([code] { MenuCommand(code); }), -1) << code;
  }
  EXPECT_TRUE(FrontEndState.HelpBoxes);
  EXPECT_TRUE(FrontEndState.UseGenres);
}

// ---- Quit prompt and map-file choice --------------------------------------------------

TEST_F(MenuTest, AskQuitShowsTheQuestionAndTakesTheAnswer) {
  Start("");
  pc.Keys("\n");
  EXPECT_TRUE(MenuAskQuit());
  EXPECT_EQ(pc.DisplayLine(1), "    Quit Player?    ");
  pc.Keys("x\n");
  EXPECT_FALSE(MenuAskQuit());
}

TEST_F(MenuTest, ChooseMapFileGivesTheChosenNameOrNothingForCancel) {
  Start("", FrontEndConfig("[IR Settings]\r\nUseIR=1\r\nOBRI=velk.map\r\nMPXPlay=mpx.map\r\n"));
  struct Case {
    std::string keys;
    std::string name;
  } cases[] = {{"\n", "velk.map"}, {"2\n", "mpx.map"}, {"22\n", ""}, {"-", ""}};
  for (const Case& c : cases) {
    pc.Keys(c.keys);
    EXPECT_EQ(MenuChooseMapFile(), c.name) << c.keys;
  }
}

// Both texts of a menu entry hold at most 100 characters.
TEST(MenuEntryRecord, TextsCutAt100) {
  MenuEntry e;
  e.Disp = std::string(150, 'd');
  e.Data = std::string(101, 'x');
  EXPECT_EQ(e.Disp.size(), 100u);
  EXPECT_EQ(e.Data.size(), 100u);
}

}  // namespace
