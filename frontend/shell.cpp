// Outside programs through the command interpreter, with the hand-over of
// NumLock, the terminal and the display around them.
#include "frontend/shell.h"

#include "config/front_end_state.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "display/logo.h"
#include "platform/bios/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/exec.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "remote/button_map.h"
#include "ui/keys.h"
#include "ui/widgets.h"

namespace {

std::string DriveRoot(uint8_t drive) { return std::string(1, char('A' + drive)) + ":\\"; }

}  // namespace

void NumLockHandOver() {
  if (!NumLockIsOn() || !Settings.NumLockOff) return;
  Delay(50);
  SetNumLock(false);
  // A key pushed and taken out again makes the BIOS bring the keyboard
  // lights in line with the new state.
  PushKey(0, 'a');
  if (KeyWaiting()) KeyRead();
  Delay(50);
}

std::string ShellInterpreter() {
  const std::string comspec = DosGetEnv("COMSPEC");
  return comspec.empty() ? ExecDefaultInterpreter() : comspec;
}

bool ShellPlayerMissing() {
  if (Settings.Player.find_first_not_of(' ') != std::string::npos) return false;
  LcdClear();
  MessageBox("No player: Player in [Player Settings] is empty.", LcdLines);
  return true;
}

void ShellPlayCommand(const std::string& command) {
  if (ShellPlayerMissing()) return;
  ShellRun(command);
}

uint16_t RunProgram(const std::string& parameters) {
  const std::string interpreter = ShellInterpreter();
  if (interpreter.empty()) return kDosFileNotFound;
  // The program writes into the PC screen and gets the keys while it runs
  // (on a terminal through a pseudo-terminal of its own); the display
  // mirror stays off until it has ended.
  ScreenEcho = false;
  uint8_t exitCode = 0;
  const uint16_t error = DosExec(interpreter, parameters, exitCode);
  ScreenEcho = true;
  return error;
}

void ShellRun(const std::string& command) {
  const std::string parameters = command.empty() ? std::string() : " /C " + command;
  NumLockHandOver();
  Delay(100);
  const uint8_t drive = DosGetDrive();
  const std::string folder = DosGetCurDir(0);

  if (FrontEndState.Verbose) {
    ConWriteLine("Shelling...");
    ConWriteLine(ShellInterpreter() + " " + parameters);
    ConWrite("press enter");
    ConReadLine();
  }
  LcdLoadBarChars();
  // The receiver stays open: while the player runs, its buttons give the
  // player's keys.
  IrMapClear();
  IrMapLoad(Settings.MPXPlay);
  // The program's lines start at the top of a clear screen, where they never
  // meet the status panel (drawn again with the next menu).
  ConClear();
  RunProgram(parameters);
  IrMapClear();
  IrMapLoad(Settings.OBRI);

  DosSelectDisk(drive);
  DosChDir(DriveRoot(drive) + folder);
  ScreenEcho = true;

  // The program may have left the display in any state.
  Delay(50);
  LcdInit();
  Delay(100);
  LcdLoadSparkleChars();
  LcdClear();
  LcdCursorOff();
  Delay(100);
  SetNumLock(true);
}
