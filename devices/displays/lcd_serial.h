// The emulated serial character module (VELK_COMn=lcd-serial): it takes the
// bytes the UART sends and obeys the command bytes of the driver section of
// velklcd.cfg that the serial display driver reads (prefix, clear, position
// by column and row or as one linear byte, cursor and blink, custom
// characters), and keeps its text, custom characters and cursor as a real
// module does. Its state is in the machine block, so every program of one
// machine writes to the same glass.
//
// Text bytes show through the HD44780 character ROM, as on the usual
// modules (an HD44780 behind a serial controller); the codes CustomCharStart
// to CustomCharStart + 7 show the custom characters. Writing past the end of
// a line goes on at the start of the next one.
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;
struct SerialLcdModule;

// Where the decoder is within a command.
enum LcdSerialState : uint8_t {
  kLcdSerialText = 0,      // text bytes, or the command prefix
  kLcdSerialCommand,       // after the prefix: the command code
  kLcdSerialPosition,      // the position bytes of a go-to
  kLcdSerialCustomOpen,    // the rest of the "CustomChar" opening bytes
  kLcdSerialCustomNumber,  // the character number of a definition
  kLcdSerialCustomRows,    // its eight pixel rows
  kLcdSerialStates
};

// The command set of a module with the usual serial backpack command set:
// prefix FEh, clear 58h, go to 47h with column and row from 1, cursor 4Ah
// and 4Bh, blink 53h and 54h, custom character 4Eh, at 19200 baud. A module
// attached without a serial display section in velklcd.cfg obeys these.
void LcdSerialDefaultCommands(SerialLcdModule& m);

// Puts a fresh module (blank glass, cursor home, no cursor shown) with the
// command set of `m` on COM `com`.
void LcdSerialPowerOn(const SerialLcdModule& m, uint8_t com);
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
