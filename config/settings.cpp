// The front end's settings: read key by key from the open main configuration
// file, then the saved state, then the language texts from velklang.cfg.
#include "config/settings.h"

#include "config/ini.h"
#include "config/short_string.h"
#include "config/state.h"

// Fills one shared record in a fixed order. SettingsLoad expects the main configuration file to be
// bound by IniOpen already; it reads that file, closes it, loads the saved state and then binds
// the language file. Key characters and language texts get built-in values first, which a
// non-empty configured value replaces. Other fields take whatever the reader returns, so a missing
// key leaves them empty, 0 or false.
SettingsRecord Settings;

namespace {

constexpr char kLanguageFile[] = "velklang.cfg";

// A key character from the configuration; an empty value keeps the built-in one.
void ReadKeyChar(const char* key, uint8_t& character) {
  const std::string value = IniReadString("Keyboard Settings", key);
  if (!value.empty()) character = ParseKeyChar(value);
}

// A language text, cut to its field; an empty value keeps the built-in one.
template <size_t N>
void ReadLanguageText(const char* key, ShortString<N>& text) {
  const std::string value = IniReadString("Other Settings", key);
  if (!value.empty()) text = value;
}

}  // namespace

// Takes a character as itself or "#" with its code: "A" gives 65, "#13" gives 13 and "#$41" gives
// 65. Only the low byte is kept, so "#300" gives 44; a lone "#" gives 0.
uint8_t ParseKeyChar(const std::string& value) {
  if (value.empty()) return 0;
  if (value[0] != '#') return uint8_t(value[0]);
  return uint8_t(uint16_t(IniValueToInt(value.substr(1))) & 0xFF);
}

// The genre groups and play options must be filled before this runs, because StateLoad reads one
// flag line for each of them and takes loop play from the line after.
void SettingsLoad() {
  SettingsRecord& s = Settings;

  s.StartupCommand = IniReadString("Startup", "StartupCommand");
  s.StartLine1 = IniReadString("Startup", "StartLine1");
  s.StartLine2 = IniReadString("Startup", "StartLine2");
  s.StartLine3 = IniReadString("Startup", "StartLine3");
  s.StartLine4 = IniReadString("Startup", "StartLine4");
  s.StartDelay = IniReadInt("Startup", "StartDelay");

  s.SearchStars = IniReadString("FrontEnd Settings", "SearchStars");
  s.SearchBarCount = IniReadInt("FrontEnd Settings", "SearchBarCount");
  s.SearchBarLine = uint8_t(IniReadInt("FrontEnd Settings", "SearchBarLine"));
  // The cast undoes the sign of the 16-bit read: 40000 arrives as -25536 and becomes 40000 again.
  s.ScreenClearDelay = uint16_t(IniReadInt("FrontEnd Settings", "ScreenClearDelay"));

  s.Player = IniReadString("Player Settings", "Player");
  s.MPXPlaylistNormal = IniReadString("Player Settings", "MPXPlaylistNormal");
  s.PlaylistDir = IniReadString("Player Settings", "PlaylistDir");
  s.DatabaseDir = IniReadString("Player Settings", "DatabaseDir");
  s.NumLockOff = IniReadBool("Player Settings", "NumLockOff");
  // The different case of "Frontend" does no harm, as section names are compared in capitals.
  s.DisplayLogo = IniReadBool("Frontend Settings", "DisplayLogo");
  s.ScrollPause = IniReadInt("FrontEnd Settings", "ScrollPause");
  s.ScrollDelay = IniReadInt("FrontEnd Settings", "ScrollDelay");

  s.UseIR = IniReadBool("IR Settings", "UseIR");
  s.UseX10 = IniReadBool("IR Settings", "UseX10");
  s.Delay = IniReadInt("IR Settings", "Delay");
  // With both switches off these three fields are not read and keep what they held before.
  if (s.UseIR || s.UseX10) {
    s.Comport = uint8_t(IniReadInt("IR Settings", "Comport"));
    s.OBRI = IniReadString("IR Settings", "OBRI");
    s.MPXPlay = IniReadString("IR Settings", "MPXPlay");
  }

  // These must be set before the ReadKeyChar calls, which leave the character alone when the key
  // is missing or empty.
  s.LeftChar = '4';
  s.RightChar = '6';
  s.ExitChar = '-';
  s.UpChar = '8';
  s.DownChar = '2';
  s.EnterChar = 13;
  s.TagChar = '+';
  s.TagAllChar = '*';
  s.LCDHelpChar = '/';
  s.ScrollToggleChar = '5';
  s.LoopToggleChar = '0';
  s.JumpChar = '+';
  s.Up10Char = '3';
  s.Down10Char = '1';
  ReadKeyChar("LeftChar", s.LeftChar);
  ReadKeyChar("RightChar", s.RightChar);
  ReadKeyChar("ExitChar", s.ExitChar);
  ReadKeyChar("UpChar", s.UpChar);
  ReadKeyChar("DownChar", s.DownChar);
  ReadKeyChar("EnterChar", s.EnterChar);
  ReadKeyChar("TagChar", s.TagChar);
  ReadKeyChar("TagAllChar", s.TagAllChar);
  ReadKeyChar("LCDHelpChar", s.LCDHelpChar);
  ReadKeyChar("ScrollToggleChar", s.ScrollToggleChar);
  ReadKeyChar("LoopToggleChar", s.LoopToggleChar);
  ReadKeyChar("JumpChar", s.JumpChar);
  ReadKeyChar("Up10Char", s.Up10Char);
  ReadKeyChar("Down10Char", s.Down10Char);
  // The phone-pad digits take the first character as it stands: "#53" makes
  // the number sign a digit.
  for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}) {
    const int digit = key[0] - '0';
    // Each digit first stands for itself; a value "Q" under key 7 then puts 'Q' in PadDigit[7].
    s.PadDigit[digit] = uint8_t(key[0]);
    const std::string value = IniReadString("Keyboard Settings", key);
    if (!value.empty()) s.PadDigit[digit] = uint8_t(value[0]);
  }

  // The reader binds one file at a time, so the main file is released before velklang.cfg is
  // opened below.
  IniClose();

  // The saved state comes before the language texts, so it never depends on them.
  StateLoad();

  s.ChoiceYes = "Yes";
  s.ChoiceNo = "No";
  s.ChoiceOK = "OK";
  s.Artist = "Artist";
  s.Album = "Album";
  s.Song = "Song";
  s.Songs = "songs";
  s.Loading = "Loading";
  // Without a language file the built-in texts above stay in force.
  if (!IniOpen(kLanguageFile)) return;
  ReadLanguageText("ChoiceNo", s.ChoiceNo);
  ReadLanguageText("ChoiceYes", s.ChoiceYes);
  ReadLanguageText("ChoiceOK", s.ChoiceOK);
  ReadLanguageText("Loading", s.Loading);
  ReadLanguageText("Artist", s.Artist);
  ReadLanguageText("Album", s.Album);
  ReadLanguageText("Song", s.Song);
  ReadLanguageText("Songs", s.Songs);
  IniClose();
}

// Key characters go back to 0 here, not to their built-in values; those return with the next
// SettingsLoad.
void SettingsReset() { Settings = SettingsRecord(); }
