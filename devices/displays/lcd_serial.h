// The emulated serial character module (VELK_COMn=lcd-serial): it takes the
// bytes the UART sends and obeys the command bytes of the driver section of
// velklcd.cfg that the serial display driver reads (the set of
// serial_commands.h: prefix, clear, position by column and row or as one
// linear byte, cursor and blink, custom characters), and keeps its text,
// custom characters and cursor as a real module does. Its state is in the
// machine block, so every program of one machine writes to the same glass.
//
// Its own ways with the set: UseNormalCustom definitions open with 40h + 8n;
// without a prefix a 0 is always text; a ClearScreen that is also GotoXY
// clears; a linear module without a GotoXY code takes the position byte
// right after the prefix, as the driver sends it then.
//
// Text bytes show through the HD44780 character ROM, as on the usual
// modules (an HD44780 behind a serial controller); the codes CustomCharStart
// to CustomCharStart + 7 show the custom characters. Writing past the end of
// a line goes on at the start of the next one.
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;
struct SerialCommandSet;
struct SerialLcdModule;

// Puts a fresh module (blank glass, cursor home, no cursor shown) of `lines`
// (1..4, else 4) x `length` (1..80, else 20) listening at `baud` (0: any)
// with the command set `commands` on COM `com`.
void LcdSerialPowerOn(uint8_t com, uint8_t lines, uint8_t length, uint16_t baud, const SerialCommandSet& commands);
bool LcdSerialPresent();
void LcdSerialRemove();

// A byte the module received; `lineOk` is false when the UART's speed or
// frame is not the module's, and the byte is then lost as garbage.
void LcdSerialReceive(uint8_t byte, bool lineOk);

// What the glass shows: line `line` (1-based) as its codes, the custom
// character rows, the cursor.
std::string LcdSerialLineText(uint8_t line);
const SerialLcdModule& LcdSerialModule();
bool LcdSerialGlass(GlassRecord& glass, uint64_t nowMs);
