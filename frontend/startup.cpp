// Start-up and shut-down of velk, step by step in their fixed order. The
// console is a side channel for setting the jukebox up: the display is the
// user interface.
#include "frontend/startup.h"

#include "config/front_end_state.h"
#include "config/ini.h"
#include "config/settings.h"
#include "config/state.h"
#include "config/version.h"
#include "display/lcd.h"
#include "display/logo.h"
#include "frontend/browser.h"
#include "frontend/menu.h"
#include "frontend/menu_commands.h"
#include "frontend/playlist.h"
#include "frontend/shell.h"
#include "library/cd.h"
#include "library/database.h"
#include "library/genres.h"
#include "library/search.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "remote/button_map.h"
#include "remote/receiver.h"
#include "ui/keys.h"
#include "ui/widgets.h"

namespace {

constexpr char kDefaultConfigFile[] = "VELK.CFG";
constexpr char kStartMenu[] = "Start Menu";
constexpr uint32_t kLastScreenPauseMs = 2500;

// A progress line, written only in verbose mode.
void Progress(const char* text) {
  if (FrontEndState.Verbose) ConWriteLine(text);
}

bool OpenMainConfig(const std::vector<std::string>& args) {
  if (!args.empty()) {
    if (IniOpen(args[0])) return true;
    ConWriteLine("Error opening config file:" + args[0]);
    return false;
  }
  if (IniOpen(kDefaultConfigFile)) return true;
  ConWriteLine("Error opening VELK.CFG");
  return false;
}

void ShowStartLines() {
  LcdClear();
  LcdWriteLine(1, Settings.StartLine1);
  LcdWriteLine(2, Settings.StartLine2);
  if (LcdLines > 2) {
    LcdWriteLine(3, Settings.StartLine3);
    LcdWriteLine(4, Settings.StartLine4);
  }
}

}  // namespace

void FrontEndHooksSet() {
  UiHooks.ExpandDirectives = MenuExpandDirectives;
  LibraryHooks.BrowseSongs = SongListBrowse;
  LibraryHooks.PlayCommand = ShellPlayCommand;
  MenuHooks.RunCommand = MenuCommand;
}

bool VelkStartUp(const std::vector<std::string>& args, int& exitCode) {
  FrontEndStateRecord& st = FrontEndState;
  FrontEndHooksSet();
  exitCode = 0;
  XmsReset();
  st.DatabaseName = "No Name";
  st.Verbose = args.size() > 1;
  st.HelpBoxes = true;
  st.LoopPlay = false;
  st.QuitRequested = false;
  ScreenEcho = false;

  ConClear();
  ConGotoXY(1, 6);
  ConWriteLine(std::string("VeLK ") + kVersionText + " Start");

  SetNumLock(true);
  st.UseGenres = false;
  st.ScrollMode = true;

  Progress("Open config file..");
  if (!OpenMainConfig(args)) {
    exitCode = 1;
    return false;
  }

  Progress("Define Genres..");
  GenresLoad();
  PlayOptionsLoad();

  Progress("Load Settings...");
  SettingsLoad();
  // The receiver keeps its own copy of the repeat delay, used or not.
  IrSetDelay(uint16_t(Settings.Delay));
  // The terminal's key map sends the menu keys as configured.
  KeyboardSetMenuKeys(Settings.UpChar, Settings.DownChar, Settings.EnterChar, Settings.ExitChar);
  ScriptStart();

  Progress("Setup LCD...");
  LcdLoadConfig();
  Delay(50);
  LcdInit();
  Delay(50);
  LcdClear();
  LcdCursorOff();

  if (Settings.PlaylistDir.empty() || Settings.PlaylistDir.back() != '\\') {
    ConWriteLine("PlayListDirectory must end in '\\' !");
    exitCode = 0;
    return false;
  }

  // The start screen is not mirrored: the console shows the start-up lines.
  ScreenEcho = false;
  Progress("do logo");
  if (Settings.DisplayLogo) {
    ConWriteLine("Drawing logo on LCD..");
    LcdShowLogo();
  } else {
    ShowStartLines();
  }
  Delay(uint16_t(Settings.StartDelay));

  Progress("Define custom LCD chars");
  Progress("Clear LCD");
  ScreenEcho = true;

  if (Settings.UseIR || Settings.UseX10) {
    Progress("Init IR");
    IrMapClear();
    IrMapLoad(Settings.OBRI);
    // The repeat delay too: the receiver takes it from the settings here.
    IrSetDelay(uint16_t(Settings.Delay));
    IrSetPort(Settings.Comport);
    if (Settings.UseX10) IrInitX10();
    else IrSearchDevice();
  }

  Progress("Draw Init");
  Delay(50);
  LcdInit();
  LcdClear();
  LcdWriteLine(1, "Init.");

  Progress("Init Phone Pad");
  PadInit();
  Progress("Clear Playlist");
  PlaylistClear();
  Progress("Init XMS");
  SongStoreInit();
  Progress("loading songs");
  TotalSongs = 0;
  if (st.DatabaseName != "No Name") DbLoadFile(st.DatabaseName);
  Progress("done songs");
  LcdCursorOff();

  // Without a key script the last start-up screen stays a moment readable.
  if (ScriptEmpty() && !st.Verbose) Delay(kLastScreenPauseMs);

  Progress("before main");
  if (st.Verbose) {
    ConWriteLine("hit enter to start");
    ConReadLine();
  }

  CdInit();
  ScreenEcho = true;
  LcdLoadSparkleChars();
  return true;
}

void VelkShutDown() {
  // From here on the end is velk's own, not a failure.
  SetEndIsFailure(false);
  ConWriteLine("Exiting...");
  if (Settings.UseIR || Settings.UseX10) IrShutOff();
  LcdClear();
  LcdDisplayOff();
  LcdClose();
  SongStoreRelease();
  StateSave();
  ConWriteLine("VELK Exited.");
}

int VelkRun(const std::vector<std::string>& args) {
  int exitCode = 0;
  // Any end before the shut-down is a failure, also one with code 0 (a
  // start-up that cannot go on, as on DOS): its messages must stay readable.
  SetEndIsFailure(true);
  if (!VelkStartUp(args, exitCode)) return exitCode;
  FrontEndState.QuitRequested = false;
  // A signal from here on ends the jukebox through the same shut-down.
  SetTerminationHook(VelkShutDown);
  MenuRun(kStartMenu);
  SetTerminationHook(nullptr);
  VelkShutDown();
  return 0;
}
