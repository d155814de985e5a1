// The resident program's life: start-up (messages, velktsr.cfg, the display,
// the hooks), the timer-tick handler with its refresh step, and the state
// machine that decides at each step whether the display shows the song
// lines, the player's file list or nothing.
#include <string>

#include "config/ini.h"
#include "display/lcd.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/resident.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "tsr/tsr.h"

TsrSettingsRecord TsrSettings;

bool TimerBusy = false;
uint8_t TickCount = 0;
// Set by the first step that draws song lines and cleared when a step finds the player neither
// playing nor paused, so the display is wiped once and not at every idle step.
bool PlayerSeen = false;
bool Paused = false;
bool BrowseView = false;
TsrText LastFileName("Nothing");
// Counts refresh steps, not ticks. It starts at 1 so that the first step with song lines reads the
// file name at once.
uint16_t RefreshCountdown = 1;
bool LastNumLock = false;
uint8_t SelectedLine = 1;
bool KeyBusy = false;

namespace {

InterruptHandler gPreviousTimerHandler = nullptr;
uint32_t gRandom = 1;

// 0 to 6, for the animation's glyphs.
uint8_t RandomGlyph() {
  // The result comes from the upper bits, as the low bits of such a generator repeat after short
  // periods.
  gRandom = gRandom * 1103515245u + 12345u;
  return uint8_t((gRandom >> 16) % 7);
}

// Only the low byte is kept: 300 becomes 44, and a DelayFactor of 256 becomes 0, which TsrInstall
// refuses.
uint8_t Int8(const char* section, const char* key) { return uint8_t(IniReadInt(section, key)); }

void WriteGlyphs(int count, bool random, char fixed, uint8_t pause) {
  for (int i = 0; i < count; ++i) {
    LcdWriteText(std::string(1, random ? char(RandomGlyph()) : fixed));
    TsrDelay(pause);
  }
}

}  // namespace

void TsrResetState() {
  TimerBusy = false;
  TickCount = 0;
  PlayerSeen = false;
  Paused = false;
  BrowseView = false;
  LastFileName = TsrText("Nothing");
  RefreshCountdown = 1;
  // The opposite of the real state, so that the first NumLockIndicator call sees a change and
  // draws the mark.
  LastNumLock = !NumLockState();
  SelectedLine = 1;
  KeyBusy = false;
  ListLastSelection.Clear();
}

bool NumLockState() { return (BiosShiftFlags() & 0x20) != 0; }

// On success the file is left open and the caller must call IniClose. Without the file no setting
// is touched.
bool TsrLoadConfig() {
  if (!IniOpen("velktsr.cfg")) return false;
  TsrSettingsRecord& s = TsrSettings;
  const char* tsr = "TSR Settings";
  s.DelayFactor = Int8(tsr, "DelayFactor");
  s.RefreshDelay = uint16_t(IniReadInt(tsr, "RefreshDelay"));
  s.ScrollDelay = Int8(tsr, "ScrollDelay");
  s.ScrollPause = Int8(tsr, "ScrollPause");
  s.DisplayLogo = IniReadBool(tsr, "DisplayLogo");
  const char* mpx = "MPXPlay Settings";
  s.PauseCheck = IniReadBool(mpx, "PauseCheck");
  s.BrtLine = Int8(mpx, "BrtLine");
  s.BrtCol = Int8(mpx, "BrtCol");
  s.CodecLine = Int8(mpx, "CodecLine");
  s.CodecCol = Int8(mpx, "CodecCol");
  s.CpuLine = Int8(mpx, "CpuLine");
  s.CpuCol = Int8(mpx, "CpuCol");
  s.FileLine = Int8(mpx, "FileLine");
  s.InfoLine = Int8(mpx, "InfoLine");
  s.InfoStartCol = Int8(mpx, "InfoStartCol");
  s.InfoEndCol = Int8(mpx, "InfoEndCol");
  s.MeterLine = Int8(mpx, "MeterLine");
  s.MpxLine = Int8(mpx, "MpxLine");
  s.MpxCol = Int8(mpx, "MpxCol");
  s.PauseLine = Int8(mpx, "PauseLine");
  s.PauseCol = Int8(mpx, "PauseCol");
  s.PLLine = Int8(mpx, "PLLine");
  s.PLCol = Int8(mpx, "PLCol");
  s.PLLen = Int8(mpx, "PLLen");
  s.SampLine = Int8(mpx, "SampLine");
  s.SampCol = Int8(mpx, "SampCol");
  s.Stat1Line = Int8(mpx, "Stat1Line");
  s.Stat1Col = Int8(mpx, "Stat1Col");
  s.Stat2Line = Int8(mpx, "Stat2Line");
  s.Stat2Col = Int8(mpx, "Stat2Col");
  s.TimeLine = Int8(mpx, "TimeLine");
  s.TimeStartCol = Int8(mpx, "TimeStartCol");
  s.TimeEndCol = Int8(mpx, "TimeEndCol");
  s.VolLine = Int8(mpx, "VolLine");
  s.VolCol = Int8(mpx, "VolCol");
  const char* kbd = "Keyboard Settings";
  s.ChangeLineValue = Int8(kbd, "ChangeLineValue");
  s.ScrollingValue = Int8(kbd, "ScrollingValue");
  s.LineUpValue = Int8(kbd, "LineUpValue");
  s.LineDownValue = Int8(kbd, "LineDownValue");
  s.PlayViewToggle = Int8(kbd, "PlayViewToggle");
  s.KeyboardEnabled = IniReadBool(kbd, "KeyboardEnabled");
  s.ShowNumLock = IniReadBool("LCD Output", "ShowNumLock");
  for (int i = 0; i < 4; ++i) {
    DisplayLine& line = TsrLines[i];
    const std::string section = "Line" + std::to_string(i + 1);
    line.count = 0;
    for (int j = 0; j < 4; ++j) {
      LineAlternative& alt = line.alternatives[j];
      const std::string key = std::string("Line") + char('A' + j);
      const std::string text = IniReadString(section, key + "Value");
      alt.text.Clear();
      alt.text.Add(text.data(), int(text.size() < kTemplateMax ? text.size() : kTemplateMax));
      alt.time = uint16_t(IniReadInt(section, key + "Time"));
      alt.scroll = IniReadBool(section, key + "Scroll");
      alt.code = 0;
      // The position of the last alternative with a time, not how many have one: with times for A
      // and C only, the count is 3.
      if (alt.time != 0) line.count = uint8_t(j + 1);
    }
    // 0 means that no alternative has been started; the refresh step then calls LineStart for the
    // line.
    line.current = 0;
    line.currentScroll = false;
    line.countdown = 0;
  }
  return true;
}

// Alternatives' times from ticks into refresh steps; needs DelayFactor >= 1.
static void TimesToSteps() {
  // The times are counted in whole steps, rounded down: 90 ticks at a DelayFactor of 4 become 22
  // steps. This changes the records in place, so it may run only once for each load.
  for (DisplayLine& line : TsrLines) {
    for (LineAlternative& alt : line.alternatives)
      if (alt.time != 0) alt.time = uint16_t(alt.time / TsrSettings.DelayFactor);
    if (line.count == 0) line.count = 1;
  }
}

// Only the low 16 bits of the product are kept, so the pause does not grow steadily with n: 16
// gives 64000 loops, but 50 gives 200000 - 3 * 65536 = 3392.
void TsrDelay(uint16_t n) { BusyLoop(uint16_t(n * 4000u)); }

void TsrStartDisplay() {
  TsrDelay(50);
  LcdInit();
  TsrDelay(50);
  // Bar glyph n: its top n pixel rows dark, the rest fully lit.
  for (int n = 7; n >= 0; --n) {
    uint8_t r[8];
    for (int row = 0; row < 8; ++row) r[row] = row < n ? 0 : 31;
    LcdDefineChar(uint8_t(n), r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
  }
  TsrDelay(50);
  LcdClear();
}

// The name's eight cells start at column c and the animation fills the cells on both sides. At 20
// columns c is 7: the name takes 7 to 14, with six cells left of it and six from column 15 on. The
// closing bars use the glyphs that TsrStartDisplay defines, so that must have run.
void TsrLogo() {
  const uint8_t d = LcdLines == 2 && LcdLength <= 20 ? 8 : 4;
  const int c = LcdLength / 2 - 3;
  auto sides = [&](bool random, char fixed) {
    for (uint8_t line = 1; line <= LcdLines; ++line) {
      LcdGotoXY(line, 1);
      WriteGlyphs(c - 1, random, fixed, d);
      LcdGotoXY(line, uint8_t(c + 8));
      WriteGlyphs(LcdLength - (c + 8) + 1, random, fixed, d);
    }
  };
  for (int pass = 0; pass < 20; ++pass)
    for (uint8_t line = 1; line <= LcdLines; ++line) {
      LcdGotoXY(line, 1);
      WriteGlyphs(LcdLength, true, 0, d);
    }
  TsrDelay(10);
  LcdGotoXY(1, uint8_t(c));
  LcdWriteText("VeLK TSR");
  LcdGotoXY(2, uint8_t(c));
  // Four cells longer than the name's field; the next pass writes glyphs over the extra blanks.
  LcdWriteText(" v1.49b2    ");
  if (LcdLines > 2) {
    LcdGotoXY(3, uint8_t(c));
    LcdWriteText("        ");
    LcdGotoXY(4, uint8_t(c));
    LcdWriteText("        ");
  }
  for (int pass = 1; pass <= 55; ++pass) {
    for (uint8_t line = 1; line <= LcdLines; ++line) {
      LcdGotoXY(line, 1);
      WriteGlyphs(c - 1, true, 0, d);
      LcdGotoXY(line, uint8_t(c + 8));
      WriteGlyphs(LcdLength - (c + 8) + 1, true, 0, d);
      // The version stays for the first passes and gives way to this word for the rest. The loop
      // sets the position anew before it writes glyphs again.
      if (pass == 40) {
        LcdGotoXY(2, uint8_t(c));
        LcdWriteText(" Loaded ");
      }
    }
  }
  // Bar glyphs 0 to 7 run from a full block down to a single bottom row, so the sides sink away
  // before the stars come.
  for (int k = 0; k <= 8; ++k) sides(false, k == 8 ? '*' : char(k));
}

// Between reads it returns the old name, which the caller takes as no change. The countdown goes
// down at each call, so it must be called once per step.
TsrText FileNameIfDue() {
  RefreshCountdown = uint16_t(RefreshCountdown - 1);
  if (RefreshCountdown == 0 && PlayerSeen) {
    RefreshCountdown = TsrSettings.RefreshDelay;
    NumLockIndicator();
    // While the player preloads, the equals sign stands in for the name. It differs from the old
    // name, so the step resets the lines as for a new song.
    return PlayerPreloading() ? TsrText("=") : PlayerFileName();
  }
  return LastFileName;
}

// Writes only on a change, into the last cell of the last line, which TsrRefreshStep keeps free by
// cutting that line one short.
void NumLockIndicator() {
  if (!TsrSettings.ShowNumLock) return;
  const bool on = NumLockState();
  if (on == LastNumLock) return;
  LastNumLock = on;
  LcdGotoXY(LcdLines, LcdLength);
  LcdWriteChar(on ? 0xA5 : ' ');
}

// Called at every timer tick, but only each DelayFactor-th call does the work. TimerBusy turns
// away a tick that comes while a step is still running.
void TsrRefreshStep() {
  if (TimerBusy) return;
  TimerBusy = true;
  TickCount = uint8_t(TickCount + 1);
  if (TickCount == TsrSettings.DelayFactor) {
    if (PlayerStillPlaying() && !Paused && !BrowseView) {
      PlayerSeen = true;
      for (uint8_t i = 1; i <= LcdLines && i <= 4; ++i) {
        if (TsrLines[i - 1].current == 0) LineStart(i);
        LineAdvance(i);
        TsrText s = LineExpand(i);
        // A scrolling line is handed over whole, as LineScroll needs the text beyond the display's
        // width.
        if (!TsrScroll[i - 1].enabled) s.Cut(LcdLength);
        else s = LineScroll(i, s);
        if (i == LcdLines && TsrSettings.ShowNumLock) s.Cut(LcdLength - 1);
        TsrWriteLine(i, s);
      }
      const TsrText name = FileNameIfDue();
      PlayerInfoParse();
      // The new name is stored before the reset, so the next step compares against it and the
      // lines restart only once per change.
      if (!(name == LastFileName)) {
        LastFileName = name;
        PlayerInfoParse();
        LinesReset();
      }
    } else if (BrowseView) {
      const bool on = NumLockState();
      if (on != LastNumLock) LastNumLock = on;
      BrowserView();
    } else {
      // A pause leaves the display's contents and PlayerSeen alone. The name is forgotten below
      // all the same, so after the pause the next name read counts as new and resets the lines.
      if (PlayerSeen && !Paused) {
        PlayerSeen = false;
        LastFileName = TsrText("Nothing");
        LcdClear();
        PlayerClearInfo();
      }
      LastFileName = TsrText("Nothing");
      if (PlayerDetect()) BrowserView();
    }
    // Read at the end, so a pause or its end takes effect at the next step, DelayFactor ticks
    // later.
    Paused = PlayerPausedMark();
    TickCount = 0;
  }
  TimerBusy = false;
}

void TsrTimerHandler() {
  // On the PC the step runs on the program's own stack; here every handler
  // runs on the host thread's stack, which has room for the step's texts.
  if (!TimerBusy) TsrRefreshStep();
  // Called at each tick, even when the step was skipped, so that programs hooked earlier keep
  // their ticks.
  if (gPreviousTimerHandler) gPreviousTimerHandler();
}

// May run only once: a second call would save our own handler as the previous one, and it would
// then call itself without end.
void TsrHookTimer() {
  gPreviousTimerHandler = GetIntVec(0x1C);
  SetIntVec(0x1C, TsrTimerHandler);
}

void TsrInstall() {
  // Hundredths of a second since the full hour: 12 min 34.56 s gives 56 + 100 * (34 + 720) =
  // 75456.
  gRandom = GetTimeOfDay().hundredths + 100u * (GetTimeOfDay().second + 60u * GetTimeOfDay().minute);
  TsrResetState();
  ConWriteLine("VeLK TSR for MPXPlay LCD output");
  ConWriteLine("Version 1.49b2 (04/02/2004) - the player's state on the jukebox display");
  ConWriteLine();
  ConWrite("Loading config...");
  if (!TsrLoadConfig()) {
    ConWriteLine("VELKTSR.CFG not found!");
    PlatformExit(1);
  }
  if (TsrSettings.DelayFactor == 0) {
    // The alternatives' times are divided by it, and a step every 256 ticks
    // is no use: the key must name 1 to 255 ticks.
    IniClose();
    ConWriteLine();
    ConWriteLine("velktsr.cfg: DelayFactor in [TSR Settings] must be 1 to 255 (timer ticks per refresh).");
    PlatformExit(1);
  }
  // Must come after the check above, as it divides by DelayFactor.
  TimesToSteps();
  IniClose();
  LcdLoadConfig();
  ConWriteLine("Done!");
  LcdInit();
  TsrStartDisplay();
  BrowseView = false;
  ScreenEcho = false;
  if (TsrSettings.KeyboardEnabled) {
    TsrHookKeyboard();
    ConWriteLine("Keyboard enabled!");
  }
  LcdClear();
  if (TsrSettings.DisplayLogo) TsrLogo();
  ConWriteLine("VeLK TSR Loaded.");
  // Hooked only after the logo, so no refresh step writes to the display between the logo's own
  // cursor moves and texts.
  TsrHookTimer();
  StayResident();
}
