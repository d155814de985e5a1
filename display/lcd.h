// The display front: the one interface through which every other part of
// the program writes to the character display. It reads velklcd.cfg, keeps
// the display's size and kind, hands each operation to the driver of that
// kind, and mirrors the display on the PC screen while ScreenEcho is set.
// Lines and columns count from 1; characters 0 to 7 are custom characters.
#pragma once

#include <cstdint>
#include <string>

#include "display/lcd_driver.h"

extern uint8_t LcdLines;
extern uint8_t LcdLength;
extern uint8_t LcdType;
// The character set the glass is written in (display/glass_charset.h:
// kLcdCharsetA00, A02 or raw), from CharacterSet of the driver section for
// the HD44780-based kinds 1, 2 and 6 (A00 when it is not given), raw for
// the others. Every character LcdWriteChar, LcdWriteText and LcdWriteLine
// send goes through its table; the mirror on the PC screen keeps the code
// page 437 text.
extern uint8_t LcdCharset;
extern bool ScreenEcho;

// Display kinds.
enum : uint8_t {
  kLcdParallel = 1,
  kLcdSerial = 2,
  kLcdGameboy = 3,
  kLcdVfd = 4,
  kLcdPicAnLcd = 5,
  kLcdSerialParallel = 6,
};

// Reads velklcd.cfg. A missing file, or lcdlines outside 0 to 4 or
// lcdlength outside 0 to 80, is a console line and exit code 1.
void LcdLoadConfig();
void LcdInit();
void LcdClear();
void LcdGotoXY(uint8_t line, uint8_t column);
void LcdWriteChar(uint8_t c);
void LcdWriteText(const std::string& text);
void LcdWriteLine(uint8_t line, const std::string& text);
void LcdDefineChar(uint8_t n, uint8_t r1, uint8_t r2, uint8_t r3, uint8_t r4, uint8_t r5, uint8_t r6,
                   uint8_t r7, uint8_t r8);
void LcdCursorOn();
void LcdCursorOff();
void LcdDisplayOff();
void LcdClose();
void LcdDrawStatusPanel();

// The version and release date the status panel and the logo show.
constexpr char kLcdVersionText[] = "1.49b2";
constexpr char kLcdReleaseDate[] = "04/02/2004";

// The PC-screen row where the status panel starts.
constexpr uint8_t PanelRow = 8;

// The driver of display kind `kind`, or null when the kind has none (5,
// and every value outside 1 to 6).
const LcdDriver* LcdDriverOf(uint8_t kind);

// The kind's name as the status panel shows it; empty outside 1 to 6.
const char* LcdKindName(uint8_t kind);

// Back to the state at program start (the simulated PC calls it before each test).
void LcdReset();
