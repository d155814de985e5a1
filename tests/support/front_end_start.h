// The front end brought up on the simulated PC the way start-up does it, for
// tests of the menu engine and the shell: velklcd.cfg, VELK.CFG and
// velkmenu.cfg written, the genre lists, settings and saved state loaded,
// the display set up, the hooks into the front end set, and the initial
// run-time state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/front_end_state.h"
#include "config/ini.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "frontend/startup.h"
#include "library/genres.h"
#include "tests/support/display_fixture.h"
#include "tests/support/sim_pc.h"
#include "ui/keys.h"

// A main configuration file with a playlist folder, a player, four start
// lines and the default keys; `extra` is put at its end (more sections) and
// `startup` into its [Startup] section (a second header would not be read).
inline std::string FrontEndConfig(const std::string& extra = {}, const std::string& startup = {}) {
  return "[Player Settings]\r\nPlayer=C:\\PLAYER.EXE\r\nPlaylistDir=C:\\LISTS\\\r\n"
         "[Startup]\r\nStartLine1=Line one\r\nStartLine2=Line two\r\n"
         "StartLine3=Line three\r\nStartLine4=Line four\r\n" +
         startup + extra;
}

inline LcdPanelConfig FrontEndPanel(int lines = 4, int length = 20) {
  LcdPanelConfig p;
  p.lines = lines;
  p.length = length;
  return p;
}

// Starts the PC with these files and loads everything as start-up does.
inline void StartFrontEnd(SimPc& pc, const std::string& menu, const std::string& config = FrontEndConfig(),
                          const LcdPanelConfig& panel = FrontEndPanel()) {
  pc.WriteFile("velklcd.cfg", LcdConfigText(panel));
  pc.WriteFile("VELK.CFG", config);
  if (!menu.empty()) pc.WriteFile("velkmenu.cfg", menu);
  pc.Start();
  FrontEndHooksSet();
  FrontEndState = FrontEndStateRecord();
  FrontEndState.DatabaseName = "No Name";
  FrontEndState.HelpBoxes = true;
  FrontEndState.ScrollMode = true;
  ASSERT_TRUE(IniOpen("VELK.CFG"));
  GenresLoad();
  PlayOptionsLoad();
  SettingsLoad();
  ScriptStart();
  LcdLoadConfig();
  LcdInit();
  LcdClear();
}
