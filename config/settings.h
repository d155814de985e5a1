// The front end's settings record, filled once at start-up from the main
// configuration file and the language file, read-only afterwards. Each
// field bears the name of its configuration key.
#pragma once

#include <cstdint>
#include <string>

struct SettingsRecord {
  // [Startup]
  std::string StartupCommand;        // 100
  std::string StartLine1, StartLine2, StartLine3, StartLine4;  // 40 each
  int16_t StartDelay = 0;
  // [FrontEnd Settings]
  std::string SearchStars;           // 255
  int16_t SearchBarCount = 0;
  uint8_t SearchBarLine = 0;
  uint16_t ScreenClearDelay = 0;
  // [Player Settings]
  std::string Player;                // 255
  std::string MPXPlaylistNormal;     // 255
  std::string PlaylistDir;           // 255
  std::string DatabaseDir;           // 255
  bool NumLockOff = false;
  bool DisplayLogo = false;
  int16_t ScrollPause = 0;
  int16_t ScrollDelay = 0;
  // [IR Settings]
  bool UseIR = false;
  bool UseX10 = false;
  int16_t Delay = 0;
  uint8_t Comport = 0;
  std::string OBRI;                  // 12
  std::string MPXPlay;               // 12
  // [Keyboard Settings]
  uint8_t LeftChar = 0, RightChar = 0, ExitChar = 0, UpChar = 0, DownChar = 0, EnterChar = 0;
  uint8_t TagChar = 0, TagAllChar = 0, LCDHelpChar = 0, ScrollToggleChar = 0, LoopToggleChar = 0;
  uint8_t JumpChar = 0, Up10Char = 0, Down10Char = 0;
  uint8_t PadDigit[10] = {};         // the characters acting as phone-pad digits 0..9
  // Language texts (velklang.cfg, [Other Settings])
  std::string ChoiceYes, ChoiceNo, ChoiceOK;   // 10 each
  std::string Artist, Album, Song, Songs, Loading;  // 12 each
};

extern SettingsRecord Settings;

// The version text of the program, written into the saved state.
extern const char* const kVersionText;    // "1.49b2"

void SettingsLoad();
uint8_t ParseKeyChar(const std::string& value);

// Back to the state at program start (the simulated PC calls it before each test).
void SettingsReset();
