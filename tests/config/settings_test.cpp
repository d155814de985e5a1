// The front end's settings: keys of the main configuration file, key
// characters, the phone-pad digits, and the language texts.
#include <gtest/gtest.h>

#include "config/ini.h"
#include "config/settings.h"
#include "tests/support/sim_pc.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }
  // Loads the settings from a main configuration file of these bytes.
  void Load(const std::string& config) {
    pc.WriteFile("VELK.CFG", config);
    ASSERT_TRUE(IniOpen("VELK.CFG"));
    SettingsLoad();
  }
  SimPc pc;
};

TEST(ParseKeyChar, NumberSignFormAndFirstCharacter) {
  struct Case {
    const char* value;
    uint8_t code;
  } cases[] = {
      {"#13", 13}, {"#27", 27}, {"#43", '+'}, {"A", 'A'}, {"Abc", 'A'},
      {"#", 0},    {"#x", 0},   {"#$41", 'A'}, {"#321", 321 & 0xFF}, {"#13x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseKeyChar(c.value), c.code) << c.value;
}

TEST_F(SettingsTest, EmptyKeyboardSectionGivesTheBuiltInKeys) {
  Load("[Keyboard Settings]\r\n");
  const SettingsRecord& s = Settings;
  EXPECT_EQ(s.LeftChar, '4');
  EXPECT_EQ(s.RightChar, '6');
  EXPECT_EQ(s.UpChar, '8');
  EXPECT_EQ(s.DownChar, '2');
  EXPECT_EQ(s.EnterChar, 13);
  EXPECT_EQ(s.ExitChar, '-');
  EXPECT_EQ(s.TagChar, '+');
  EXPECT_EQ(s.TagAllChar, '*');
  EXPECT_EQ(s.LCDHelpChar, '/');
  EXPECT_EQ(s.ScrollToggleChar, '5');
  EXPECT_EQ(s.LoopToggleChar, '0');
  EXPECT_EQ(s.JumpChar, '+');
  EXPECT_EQ(s.Up10Char, '3');
  EXPECT_EQ(s.Down10Char, '1');
  for (int d = 0; d < 10; ++d) EXPECT_EQ(s.PadDigit[d], '0' + d) << d;
}

TEST_F(SettingsTest, KeyCharactersFromTheFile) {
  Load("[Keyboard Settings]\r\nEnterChar=#13\r\nExitChar=#\r\nLeftChar=Abc\r\n"
       "TagChar=#$41\r\nDown10Char=#27\r\nUpChar=\r\n");
  EXPECT_EQ(Settings.EnterChar, 13);   // the same as the built-in one
  EXPECT_EQ(Settings.ExitChar, 0);     // a lone number sign
  EXPECT_EQ(Settings.LeftChar, 'A');
  EXPECT_EQ(Settings.TagChar, 'A');
  EXPECT_EQ(Settings.Down10Char, 27);
  EXPECT_EQ(Settings.UpChar, '8');     // empty value keeps the built-in key
  EXPECT_EQ(Settings.JumpChar, '+');
}

TEST_F(SettingsTest, DigitKeysTakeTheirFirstCharacterAsItStands) {
  Load("[Keyboard Settings]\r\n5=9x\r\n7=#53\r\n0=Z\r\n1=\r\n");
  EXPECT_EQ(Settings.PadDigit[5], '9');
  EXPECT_EQ(Settings.PadDigit[7], '#');   // no number form for the digits
  EXPECT_EQ(Settings.PadDigit[0], 'Z');
  EXPECT_EQ(Settings.PadDigit[1], '1');
  EXPECT_EQ(Settings.PadDigit[9], '9');
}

TEST_F(SettingsTest, ReceiverKeysAreReadOnlyWhenAReceiverIsUsed) {
  struct Case {
    const char* flags;
    bool read;
  } cases[] = {
      {"UseIR=0\r\nUseX10=0\r\n", false},
      {"", false},
      {"UseIR=1\r\n", true},
      {"UseX10=true\r\n", true},
  };
  for (const Case& c : cases) {
    Settings = SettingsRecord();
    Load(std::string("[IR Settings]\r\n") + c.flags +
         "Delay=7\r\nComport=2\r\nOBRI=OBRI.MAP\r\nMPXPlay=MPXPLAYMAP.TXT\r\n");
    EXPECT_EQ(Settings.Comport, c.read ? 2 : 0) << c.flags;
    EXPECT_EQ(Settings.OBRI, c.read ? "OBRI.MAP" : "") << c.flags;
    EXPECT_EQ(Settings.MPXPlay, c.read ? "MPXPLAYMAP.T" : "") << c.flags;   // cut to 12
    // The delay is read whether or not a receiver is used.
    EXPECT_EQ(Settings.Delay, 7) << c.flags;
  }
}

TEST_F(SettingsTest, StartupFrontEndAndPlayerKeys) {
  Load("[Startup]\r\nStartupCommand=2-1\r\nStartLine1=" + std::string(45, 'L') +
       "\r\nStartLine4=four\r\nStartDelay=1500\r\n"
       "[FrontEnd Settings]\r\nSearchStars=.oO\r\nSearchBarCount=50\r\nSearchBarLine=258\r\n"
       "ScreenClearDelay=65535\r\nDisplayLogo=True\r\nScrollPause=8\r\nScrollDelay=300\r\n"
       "[Player Settings]\r\nPlayer=C:\\MPX\\MPXPLAY.EXE\r\nMPXPlaylistNormal=-f0\r\n"
       "PlaylistDir=C:\\LISTS\\ ;\r\nDatabaseDir=C:\\DB\\\r\nNumLockOff=1\r\n");
  const SettingsRecord& s = Settings;
  EXPECT_EQ(s.StartupCommand, "2-1");
  EXPECT_EQ(s.StartLine1, std::string(40, 'L'));
  EXPECT_EQ(s.StartLine2, "");
  EXPECT_EQ(s.StartLine4, "four");
  EXPECT_EQ(s.StartDelay, 1500);
  EXPECT_EQ(s.SearchStars, ".oO");
  EXPECT_EQ(s.SearchBarCount, 50);
  EXPECT_EQ(s.SearchBarLine, 2);          // the low 8 bits
  EXPECT_EQ(s.ScreenClearDelay, 65535);   // unsigned
  EXPECT_TRUE(s.DisplayLogo);             // "Frontend Settings" is the same section
  EXPECT_EQ(s.ScrollPause, 8);
  EXPECT_EQ(s.ScrollDelay, 300);
  EXPECT_EQ(s.Player, "C:\\MPX\\MPXPLAY.EXE");
  EXPECT_EQ(s.MPXPlaylistNormal, "-f0");
  EXPECT_EQ(s.PlaylistDir, "C:\\LISTS\\");
  EXPECT_EQ(s.DatabaseDir, "C:\\DB\\");
  EXPECT_TRUE(s.NumLockOff);
}

TEST_F(SettingsTest, LanguageTextsReplaceTheBuiltInOnesCutToTheirLengths) {
  pc.WriteFile("velklang.cfg",
               "[Other Settings]\r\nChoiceYes=Jawohl und ja\r\nChoiceNo=\r\nChoiceOK=Gut\r\n"
               "Loading=Laden und noch mehr\r\nArtist=Kuenstlerinnen\r\nSongs=Lieder\r\n");
  Load("[Startup]\r\n");
  const SettingsRecord& s = Settings;
  EXPECT_EQ(s.ChoiceYes, "Jawohl und");      // 10
  EXPECT_EQ(s.ChoiceNo, "No");               // nothing after "=": the built-in text
  EXPECT_EQ(s.ChoiceOK, "Gut");
  EXPECT_EQ(s.Loading, "Laden und no");      // 12
  EXPECT_EQ(s.Artist, "Kuenstlerinn");
  EXPECT_EQ(s.Album, "Album");
  EXPECT_EQ(s.Song, "Song");
  EXPECT_EQ(s.Songs, "Lieder");
}

TEST_F(SettingsTest, WithoutLanguageFileTheBuiltInTextsStay) {
  Load("[Startup]\r\n");
  const SettingsRecord& s = Settings;
  EXPECT_EQ(s.ChoiceYes, "Yes");
  EXPECT_EQ(s.ChoiceNo, "No");
  EXPECT_EQ(s.ChoiceOK, "OK");
  EXPECT_EQ(s.Artist, "Artist");
  EXPECT_EQ(s.Album, "Album");
  EXPECT_EQ(s.Song, "Song");
  EXPECT_EQ(s.Songs, "songs");
  EXPECT_EQ(s.Loading, "Loading");
}

TEST_F(SettingsTest, ClosesTheMainFileAndLoadsTheSavedState) {
  Load("[Startup]\r\nStartLine1=x\r\n");
  EXPECT_EQ(IniReadString("Startup", "StartLine1"), "");   // no file bound any more
  EXPECT_TRUE(pc.FileExists("VELK.INI") || pc.FileExists("velk.ini"));
}

}  // namespace
