// The display front: configuration, dispatch to the driver of the kind, and
// the mirror of the display on the PC screen with its status panel.
#include "display/lcd.h"

#include "config/ini.h"
#include "config/short_string.h"
#include "display/gameboy_lcd.h"
#include "display/glass_charset.h"
#include "display/parallel_lcd.h"
#include "display/serial_lcd.h"
#include "display/serpar_lcd.h"
#include "display/vfd.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"

uint8_t LcdLines = 0;
uint8_t LcdLength = 0;
uint8_t LcdType = 0;
uint8_t LcdCharset = kLcdCharsetRaw;
bool ScreenEcho = false;

namespace {

// ---- Driver table ----------------------------------------------------------
// One slot per display kind. A driver of a kind not here yet puts its record
// into its slot; the operations below need no change for it.
const LcdDriver* const kDrivers[7] = {
    nullptr,              // 0: no display
    &kParallelLcdDriver,  // 1: HD44780 on the parallel port
    &kSerialLcdDriver,    // 2: serial module
    &kGameboyLcdDriver,   // 3: Gameboy
    &kVfdLcdDriver,       // 4: VFD
    nullptr,              // 5: PICanLCD, named only: it has no driver
    &kSerialParallelLcdDriver,  // 6: serial-parallel
};

const char* const kKindNames[7] = {"",         "Parallel Port", "Serial Port",    "Gameboy",
                                   "VFD",      "PICanLCD",      "Serial-Parallel"};

constexpr char kConfigFile[] = "velklcd.cfg";
constexpr int kScreenCols = 80;
// Up to 4 lines: the mirror and its status panel below them fit the screen.
constexpr int kMaxLines = 4;
constexpr char kHorizontalLine = char(196);
const char* const kCreditLine = "Jukebox front end for headless PCs";

const LcdDriver* Driver() { return LcdDriverOf(LcdType); }

// The table every character goes through on its way to the driver (null:
// as it is), chosen with LcdCharset when the configuration is read.
const uint8_t* gGlassTable = nullptr;

// The kinds whose glass is an HD44780's (or its ROM's): the parallel
// display, the serial module and the Serial-Parallel module. None of them
// has a line command of its own, so every character they get passes
// LcdWriteChar.
bool Hd44780Based(uint8_t kind) { return kind == kLcdParallel || kind == kLcdSerial || kind == kLcdSerialParallel; }

// CharacterSet of the driver section, for the HD44780-based kinds; raw for
// the others. A value that names no character set is a console line, and
// the kind's default A00 is used.
uint8_t ReadCharset(const std::string& section) {
  if (!Hd44780Based(LcdType)) return kLcdCharsetRaw;
  const std::string name = IniReadString(section, "CharacterSet");
  uint8_t charset = kLcdCharsetA00;
  if (!LcdCharsetFromName(name, charset)) {
    ConWriteLine("LCD: CharacterSet=" + name + " in velklcd.cfg is not A00, A02 or raw; A00 is used.");
    charset = kLcdCharsetA00;
  }
  return charset;
}

// The mirror's first column: the display is centred on the 80 columns.
int MirrorLeft() { return (kScreenCols - int(LcdLength)) / 2; }

void MirrorGoto(int column, uint8_t row) {
  // Out-of-screen positions (a display wider than 80) are left alone.
  if (column >= 1 && column <= kScreenCols) ConGotoXY(uint8_t(column), row);
}

// The block-letter word VELK in code page 437: full block DBh, lower half
// DCh, left half DDh, right half DEh, upper half DFh. Each letter is three
// columns with one blank between; every row is 18 columns wide.
const char* const kPanelLogo[3] = {
    "\xDB \xDB \xDB\xDF\xDF \xDB   \xDB\xDC\xDF   ",
    "\xDE \xDD \xDB\xDF  \xDB   \xDB\xDF\xDC   ",
    " \xDB  \xDB\xDC\xDC \xDB\xDC\xDC \xDB \xDB   ",
};

std::string TwoDigits(uint8_t n) {
  return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10);
}

std::string Number(unsigned n) { return std::to_string(n); }

}  // namespace

const LcdDriver* LcdDriverOf(uint8_t kind) { return kind < 7 ? kDrivers[kind] : nullptr; }

const char* LcdKindName(uint8_t kind) { return kind < 7 ? kKindNames[kind] : ""; }

void LcdLoadConfig() {
  if (!IniOpen(kConfigFile)) {
    ConWriteLine("Error opening LCD config file: velklcd.cfg!");
    PlatformExit(1);
  }
  // A size the display front cannot show is refused here, before any loop
  // over the lines or columns could meet it.
  const int16_t lines = IniReadInt("LCD Settings", "lcdlines");
  const int16_t length = IniReadInt("LCD Settings", "lcdlength");
  if (lines < 0 || lines > kMaxLines) {
    ConWriteLine("Error in LCD config file velklcd.cfg: lcdlines must be 0 to 4!");
    PlatformExit(1);
  }
  if (length < 0 || length > kScreenCols) {
    ConWriteLine("Error in LCD config file velklcd.cfg: lcdlength must be 0 to 80!");
    PlatformExit(1);
  }
  LcdLines = uint8_t(lines);
  LcdLength = uint8_t(length);
  const std::string section = IniReadString("LCD Settings", "LCD");
  LcdType = uint8_t(IniReadInt(section, "LCDType"));
  const LcdDriver* d = Driver();
  if (d && d->readConfig) d->readConfig(section);
  if (d && d->useSize) d->useSize(LcdLines, LcdLength);
  LcdCharset = ReadCharset(section);
  gGlassTable = LcdCharsetTable(LcdCharset);
  IniClose();
}

void LcdInit() {
  const LcdDriver* d = Driver();
  if (d && d->init) d->init();
  Delay(20);
}

void LcdClear() {
  const LcdDriver* d = Driver();
  if (d && d->clear) d->clear();
  if (ScreenEcho) {
    ConClear();
    LcdDrawStatusPanel();
  }
}

void LcdGotoXY(uint8_t line, uint8_t column) {
  if (line > LcdLines) return;
  if (ScreenEcho) MirrorGoto(column + MirrorLeft(), line);
  const LcdDriver* d = Driver();
  if (d && d->gotoXY) d->gotoXY(line, column, LcdLength);
}

void LcdWriteChar(uint8_t c) {
  const LcdDriver* d = Driver();
  if (d && d->writeChar) d->writeChar(gGlassTable != nullptr ? gGlassTable[c] : c);
}

void LcdWriteText(const std::string& text) {
  if (ScreenEcho) ConWriteScreen(text);
  // Indexed rather than cut into a copy: velktsr writes from its timer handler.
  for (size_t i = 0; i < text.size() && i < LcdLength; ++i) LcdWriteChar(uint8_t(text[i]));
}

void LcdWriteLine(uint8_t line, const std::string& text) {
  const LcdDriver* d = Driver();
  if (d && d->writeLine) {
    // A driver with its own line command takes the whole line as it is.
    if (ScreenEcho) {
      MirrorGoto(MirrorLeft() + 1, line);
      ConWriteScreen(text);
    }
    d->writeLine(line, text);
    return;
  }
  LcdGotoXY(line, 1);
  LcdWriteText(text);
}

void LcdDefineChar(uint8_t n, uint8_t r1, uint8_t r2, uint8_t r3, uint8_t r4, uint8_t r5, uint8_t r6,
                   uint8_t r7, uint8_t r8) {
  const uint8_t rows[8] = {r1, r2, r3, r4, r5, r6, r7, r8};
  const LcdDriver* d = Driver();
  if (d && d->defineChar) d->defineChar(n, rows);
}

void LcdCursorOn() {
  const LcdDriver* d = Driver();
  if (d && d->cursorOn) d->cursorOn();
}

void LcdCursorOff() {
  const LcdDriver* d = Driver();
  if (d && d->cursorOff) d->cursorOff();
}

void LcdDisplayOff() {
  const LcdDriver* d = Driver();
  if (d && d->displayOff) d->displayOff();
}

void LcdClose() {
  const LcdDriver* d = Driver();
  if (d && d->close) d->close();
}

void LcdDrawStatusPanel() {
  const uint8_t x = ConWhereX();
  const uint8_t y = ConWhereY();
  const DosTime t = GetTimeOfDay();
  const std::string time = TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);

  ConGotoXY(1, PanelRow);
  ConWriteScreen(std::string(kScreenCols, kHorizontalLine));
  ConGotoXY(1, PanelRow + 1);
  ConWriteScreen(std::string(kPanelLogo[0]) + Number(LcdLines) + "x" + Number(LcdLength) +
           " LCD connected to " + LcdKindName(LcdType));
  ConGotoXY(1, PanelRow + 2);
  ConWriteScreen(std::string(kPanelLogo[1]) + kCreditLine);
  ConGotoXY(1, PanelRow + 3);
  ConWriteScreen(std::string(kPanelLogo[2]) + "Version " + kLcdVersionText + " (" + kLcdReleaseDate + ")");
  ConGotoXY(1, PanelRow + 5);
  ConWriteScreen(std::string(34, kHorizontalLine) + time + std::string(38, kHorizontalLine));
  ConGotoXY(x, y);
}

void LcdReset() {
  LcdLines = 0;
  LcdLength = 0;
  LcdType = 0;
  LcdCharset = kLcdCharsetRaw;
  gGlassTable = nullptr;
  ScreenEcho = false;
}
