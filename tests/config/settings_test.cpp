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

TEST_F(SettingsTest, DigitKeysDefaultToTheDigits) {
  Load("[Keyboard Settings]\r\n");
  const uint8_t digits[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  for (int d = 0; d < 10; ++d) EXPECT_EQ(Settings.PadDigit[d], digits[d]) << d;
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

// ---- Every key: its default, a value from the file, and where a text is cut -------

// The field of a key, as text: texts as they are, numbers and flags in
// decimal, key characters as their codes.
using FieldText = std::string (*)();
std::string Num(int v) { return std::to_string(v); }

struct KeyCase {
  const char* section;     // "Other Settings" keys come from velklang.cfg
  const char* key;
  FieldText field;
  std::string byDefault;   // the key missing
  std::string value;       // the value in the file
  std::string read;        // the field then
  size_t cut;              // a text's width (0: not a text)
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.section << "/" << c.key; }

const std::string L45(45, 'L'), S230(230, 's');

const KeyCase kKeys[] = {
    {"Startup", "StartupCommand", [] { return std::string(Settings.StartupCommand); }, "", std::string(101, '2'), std::string(100, '2'), 100},
    {"Startup", "StartLine1", [] { return std::string(Settings.StartLine1); }, "", L45, std::string(40, 'L'), 40},
    {"Startup", "StartLine2", [] { return std::string(Settings.StartLine2); }, "", L45, std::string(40, 'L'), 40},
    {"Startup", "StartLine3", [] { return std::string(Settings.StartLine3); }, "", L45, std::string(40, 'L'), 40},
    {"Startup", "StartLine4", [] { return std::string(Settings.StartLine4); }, "", L45, std::string(40, 'L'), 40},
    {"Startup", "StartDelay", [] { return Num(Settings.StartDelay); }, "0", "1500", "1500", 0},
    {"FrontEnd Settings", "SearchStars", [] { return std::string(Settings.SearchStars); }, "", S230, S230, 255},
    {"FrontEnd Settings", "SearchBarCount", [] { return Num(Settings.SearchBarCount); }, "0", "50", "50", 0},
    {"FrontEnd Settings", "SearchBarLine", [] { return Num(Settings.SearchBarLine); }, "0", "258", "2", 0},   // the low 8 bits
    {"FrontEnd Settings", "ScreenClearDelay", [] { return Num(Settings.ScreenClearDelay); }, "0", "65535", "65535", 0},
    {"FrontEnd Settings", "ScrollPause", [] { return Num(Settings.ScrollPause); }, "0", "8", "8", 0},
    {"FrontEnd Settings", "ScrollDelay", [] { return Num(Settings.ScrollDelay); }, "0", "300", "300", 0},
    {"Frontend Settings", "DisplayLogo", [] { return Num(Settings.DisplayLogo); }, "0", "True", "1", 0},
    {"Player Settings", "Player", [] { return std::string(Settings.Player); }, "", S230, S230, 255},
    {"Player Settings", "MPXPlaylistNormal", [] { return std::string(Settings.MPXPlaylistNormal); }, "", S230, S230, 255},
    {"Player Settings", "PlaylistDir", [] { return std::string(Settings.PlaylistDir); }, "", S230, S230, 255},
    {"Player Settings", "DatabaseDir", [] { return std::string(Settings.DatabaseDir); }, "", S230, S230, 255},
    {"Player Settings", "NumLockOff", [] { return Num(Settings.NumLockOff); }, "0", "1", "1", 0},
    {"IR Settings", "UseX10", [] { return Num(Settings.UseX10); }, "0", "true", "1", 0},
    {"IR Settings", "Delay", [] { return Num(Settings.Delay); }, "0", "7", "7", 0},
    {"IR Settings", "Comport", [] { return Num(Settings.Comport); }, "0", "2", "2", 0},
    {"IR Settings", "OBRI", [] { return std::string(Settings.OBRI); }, "", "OBRIMAPS.MAPX", "OBRIMAPS.MAP", 12},
    {"IR Settings", "MPXPlay", [] { return std::string(Settings.MPXPlay); }, "", "MPXPLAYMAP.TXT", "MPXPLAYMAP.T", 12},
    {"Keyboard Settings", "LeftChar", [] { return Num(Settings.LeftChar); }, "52", "Abc", "65", 0},
    {"Keyboard Settings", "RightChar", [] { return Num(Settings.RightChar); }, "54", "#$41", "65", 0},
    {"Keyboard Settings", "ExitChar", [] { return Num(Settings.ExitChar); }, "45", "#", "0", 0},
    {"Keyboard Settings", "UpChar", [] { return Num(Settings.UpChar); }, "56", "#27", "27", 0},
    {"Keyboard Settings", "DownChar", [] { return Num(Settings.DownChar); }, "50", "x", "120", 0},
    {"Keyboard Settings", "EnterChar", [] { return Num(Settings.EnterChar); }, "13", "#13", "13", 0},
    {"Keyboard Settings", "TagChar", [] { return Num(Settings.TagChar); }, "43", "T", "84", 0},
    {"Keyboard Settings", "TagAllChar", [] { return Num(Settings.TagAllChar); }, "42", "A", "65", 0},
    {"Keyboard Settings", "LCDHelpChar", [] { return Num(Settings.LCDHelpChar); }, "47", "?", "63", 0},
    {"Keyboard Settings", "ScrollToggleChar", [] { return Num(Settings.ScrollToggleChar); }, "53", "S", "83", 0},
    {"Keyboard Settings", "LoopToggleChar", [] { return Num(Settings.LoopToggleChar); }, "48", "L", "76", 0},
    {"Keyboard Settings", "JumpChar", [] { return Num(Settings.JumpChar); }, "43", "J", "74", 0},
    {"Keyboard Settings", "Up10Char", [] { return Num(Settings.Up10Char); }, "51", "#321", "65", 0},
    {"Keyboard Settings", "Down10Char", [] { return Num(Settings.Down10Char); }, "49", "d", "100", 0},
    {"Other Settings", "ChoiceYes", [] { return std::string(Settings.ChoiceYes); }, "Yes", "Jawohl und ja", "Jawohl und", 10},
    {"Other Settings", "ChoiceNo", [] { return std::string(Settings.ChoiceNo); }, "No", "Nein, nein, nein", "Nein, nein", 10},
    {"Other Settings", "ChoiceOK", [] { return std::string(Settings.ChoiceOK); }, "OK", "Gut so, ja ja", "Gut so, ja", 10},
    {"Other Settings", "Artist", [] { return std::string(Settings.Artist); }, "Artist", "Kuenstlerinnen", "Kuenstlerinn", 12},
    {"Other Settings", "Album", [] { return std::string(Settings.Album); }, "Album", "Langspielplatte", "Langspielpla", 12},
    {"Other Settings", "Song", [] { return std::string(Settings.Song); }, "Song", "Musikstueck Nr", "Musikstueck ", 12},
    {"Other Settings", "Songs", [] { return std::string(Settings.Songs); }, "songs", "Lieder und mehr", "Lieder und m", 12},
    {"Other Settings", "Loading", [] { return std::string(Settings.Loading); }, "Loading", "Laden und noch mehr", "Laden und no", 12},
};

class SettingsKeyTest : public testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override { pc.Start(); }
  // VELK.CFG (receiver keys are read with UseIR set) and velklang.cfg, with
  // this one key set when `withKey`.
  void Load(bool withKey) {
    const KeyCase& c = GetParam();
    const std::string line = std::string(c.key) + "=" + c.value + "\r\n";
    const bool language = std::string(c.section) == "Other Settings";
    // A section is read from its first header only: the key joins UseIR
    // when it is one of the receiver's.
    std::string config = "[IR Settings]\r\nUseIR=1\r\n";
    if (withKey && !language)
      config = std::string(c.section) == "IR Settings" ? config + line
                                                       : config + "[" + c.section + "]\r\n" + line;
    pc.WriteFile("VELK.CFG", config);
    // Without the key, there is no language file at all: the built-in texts.
    if (withKey) pc.WriteFile("velklang.cfg", "[Other Settings]\r\n" + (language ? line : std::string()));
    ASSERT_TRUE(IniOpen("VELK.CFG"));
    SettingsLoad();
  }
  SimPc pc;
};

TEST_P(SettingsKeyTest, DefaultThenTheFilesValue) {
  const KeyCase& c = GetParam();
  Load(false);
  EXPECT_EQ(c.field(), c.byDefault);
  Settings = SettingsRecord();
  Load(true);
  EXPECT_EQ(c.field(), c.read);
  // A text keeps the first `cut` characters of its value. (A line of the
  // file holds 255 characters, so the 255-wide fields cannot overflow here:
  // tests/config/short_string_test.cpp cuts them.)
  if (c.cut > 0) {
    EXPECT_EQ(c.read, c.value.substr(0, c.cut));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsKeyTest, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.key); });

// DisplayLogo is looked up under "Frontend Settings", the same section as
// "FrontEnd Settings".
TEST_F(SettingsTest, FrontendAndFrontEndAreOneSection) {
  Load("[FrontEnd Settings]\r\nScrollDelay=300\r\nDisplayLogo=1\r\n");
  EXPECT_TRUE(Settings.DisplayLogo);
  EXPECT_EQ(Settings.ScrollDelay, 300);
}

TEST_F(SettingsTest, AnEmptyLanguageValueKeepsTheBuiltInText) {
  pc.WriteFile("velklang.cfg", "[Other Settings]\r\nChoiceNo=\r\nChoiceOK=Gut\r\n");
  Load("[Startup]\r\n");
  EXPECT_EQ(Settings.ChoiceNo, "No");
  EXPECT_EQ(Settings.ChoiceOK, "Gut");
}

TEST_F(SettingsTest, ClosesTheMainFileAndLoadsTheSavedState) {
  Load("[Startup]\r\nStartLine1=x\r\n");
  EXPECT_EQ(IniReadString("Startup", "StartLine1"), "");   // no file bound any more
  EXPECT_TRUE(pc.FileExists("VELK.INI") || pc.FileExists("velk.ini"));
}

}  // namespace
