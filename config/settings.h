// The front end's settings record, filled once at start-up from the main
// configuration file and the language file, read-only afterwards. Each
// field bears the name of its configuration key; a text field's type holds
// its width (longer values are cut to it).
#pragma once

#include <cstdint>
#include <string>

#include "config/short_string.h"

struct SettingsRecord {
  // [Startup]
  ShortString<100> StartupCommand;
  ShortString<40> StartLine1, StartLine2, StartLine3, StartLine4;
  int16_t StartDelay = 0;
  // [FrontEnd Settings]
  ShortString<255> SearchStars;
  int16_t SearchBarCount = 0;
  uint8_t SearchBarLine = 0;
  uint16_t ScreenClearDelay = 0;
  // [Player Settings]
  ShortString<255> Player;
  ShortString<255> MPXPlaylistNormal;
  ShortString<255> PlaylistDir;
  ShortString<255> DatabaseDir;
  bool NumLockOff = false;
  bool DisplayLogo = false;
  int16_t ScrollPause = 0;
  int16_t ScrollDelay = 0;
  // [IR Settings]
  bool UseIR = false;
  bool UseX10 = false;
  int16_t Delay = 0;
  uint8_t Comport = 0;
  ShortString<12> OBRI;
  ShortString<12> MPXPlay;
  // [Keyboard Settings]
  uint8_t LeftChar = 0, RightChar = 0, ExitChar = 0, UpChar = 0, DownChar = 0, EnterChar = 0;
  uint8_t TagChar = 0, TagAllChar = 0, LCDHelpChar = 0, ScrollToggleChar = 0, LoopToggleChar = 0;
  uint8_t JumpChar = 0, Up10Char = 0, Down10Char = 0;
  uint8_t PadDigit[10] = {};         // the characters acting as phone-pad digits 0..9
  // Language texts (velklang.cfg, [Other Settings])
  ShortString<10> ChoiceYes, ChoiceNo, ChoiceOK;
  ShortString<12> Artist, Album, Song, Songs, Loading;
};

extern SettingsRecord Settings;

void SettingsLoad();
uint8_t ParseKeyChar(const std::string& value);

// Back to the state at program start (the simulated PC calls it before each test).
void SettingsReset();
