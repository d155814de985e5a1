// The command set of a serial character module and its decoder, for every
// emulated module that takes it: the serial module on a COM port
// (lcd_serial.h) and the Serial-Parallel module on a parallel port
// (serpar.h). The bytes are those the keys of a serial driver section of
// velklcd.cfg name, or without one the common set: prefix FEh, clear 58h,
// position 47h (column and row from 1), underline cursor 4Ah/4Bh, blink
// 53h/54h and custom character 4Eh.
//
// - With a CommandChar the byte after it is a command; without one, a byte
//   that is one of the codes is a command by itself.
// - GotoXY takes one linear byte (GotoXYOffset not 0), counted from
//   StartRow/StartColumn line after line, or a column and a row, each counted
//   from its Start key; a place off the glass leaves the cursor.
// - ClearScreen blanks the glass and homes the cursor; ShowCursor/HideCursor
//   switch the underline, blinkOn/blinkoff the blinking block.
// - The bytes of CustomChar (or, with UseNormalCustom, a code 40h + 8n)
//   open a definition: the character number plus CustomCharOffset1, then
//   eight rows plus CustomCharOffset2. An opening string that breaks off is
//   no definition, and the byte that broke it is lost.
// - Unknown commands are ignored; any other byte is text.
//
// The module's state stays in its own record of the machine block; the
// decoder sees it through SerialCommandRecord and draws through the
// module's own hooks, so each module keeps its glass as it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct IniScanFile;

struct SerialCommandSet {
  uint8_t commandChar = 0xFE, gotoXY = 0x47, gotoXYOffset = 0, startRow = 1, startColumn = 1;
  uint8_t clearScreen = 0x58, showCursor = 0x4A, hideCursor = 0x4B, blinkOn = 0x53, blinkOff = 0x54;
  uint8_t useNormalCustom = 0;  // definitions open with 40h + 8n, not CustomChar
  uint8_t customCharStart = 0, customCharOffset1 = 0, customCharOffset2 = 0;
  uint8_t customCharLength = 1;  // bytes of the opening string, 0..12
  uint8_t customChar[12] = {0x4E};

  bool operator==(const SerialCommandSet&) const = default;
};

// The set a serial driver section of velklcd.cfg names (as its driver reads
// it: CommandChar ... CustomCharOffset2, and CustomChar in the "254#78"
// form, cut to 12 characters). Keys it leaves out are 0. UseNormalCustom is
// not read: only some modules know it.
void SerialCommandsRead(const IniScanFile& file, const std::string& section, SerialCommandSet& set);

// Where the decoder is within a command.
enum SerialCommandStep : uint8_t {
  kSerialStepText = 0,    // text bytes, or the prefix
  kSerialStepCode,        // after the prefix: the command code
  kSerialStepLinear,      // the one position byte of a GotoXY
  kSerialStepColumn,      // the column of a GotoXY, then
  kSerialStepRow,         // its row
  kSerialStepOpening,     // further bytes of the CustomChar string
  kSerialStepCharNumber,  // the number of the character being defined
  kSerialStepCharRows,    // its eight rows
  kSerialCommandSteps
};

// A module that takes the set: where its firmware reads it its own way, and
// its glass.
struct SerialCommandModule {
  // A code of its own that is a command by itself and changes nothing (0:
  // none).
  uint8_t startCommand;
  // Without a prefix, a 0 is GotoXY or the opening byte when they are 0
  // (else a 0 is always text: custom character 0 on most modules).
  bool zeroIsCommand;
  // A code that is both ClearScreen and GotoXY clears.
  bool clearBeforeGoto;
  // Linear and without a GotoXY code, a code after the prefix that is no
  // command is the position itself, as the serial driver sends it then.
  bool positionAfterPrefix;
  void (*clear)();                              // blanks the glass, cursor home
  void (*place)(uint8_t line, uint8_t column);  // the cursor there, from 0
  void (*draw)(uint8_t byte);                   // a text byte at the cursor
};

// The module's record as the decoder sees it: what it keeps between bytes,
// what it sets itself, and the size of the glass.
struct SerialCommandRecord {
  uint8_t& step;      // SerialCommandStep
  uint8_t& index;     // opening bytes or rows taken
  uint8_t& column;    // a GotoXY's column while its row is to come
  uint8_t& defining;  // the custom character being defined
  uint8_t& cursorOn;
  uint8_t& blinkOn;
  uint8_t (&custom)[8][8];  // rows top to bottom, 5 bits each
  uint8_t lines, length;
};

// One byte the module received.
void SerialCommandsTake(const SerialCommandModule& module, const SerialCommandSet& set,
                        const SerialCommandRecord& record, uint8_t byte);

// ---- The set in a module's record ----------------------------------------------
//
// Each module record keeps the set's bytes under its own names and in its
// own order (the machine block's layout). It lists where, once, for both
// ways.

// The set's bytes one by one, the opening string apart.
inline constexpr uint8_t SerialCommandSet::*kSerialCommandBytes[] = {
    &SerialCommandSet::commandChar,     &SerialCommandSet::gotoXY,          &SerialCommandSet::gotoXYOffset,
    &SerialCommandSet::startRow,        &SerialCommandSet::startColumn,     &SerialCommandSet::clearScreen,
    &SerialCommandSet::showCursor,      &SerialCommandSet::hideCursor,      &SerialCommandSet::blinkOn,
    &SerialCommandSet::blinkOff,        &SerialCommandSet::useNormalCustom, &SerialCommandSet::customCharStart,
    &SerialCommandSet::customCharOffset1, &SerialCommandSet::customCharOffset2, &SerialCommandSet::customCharLength};
inline constexpr size_t kSerialCommandByteCount = sizeof kSerialCommandBytes / sizeof kSerialCommandBytes[0];

// A record's member for each of kSerialCommandBytes (null: it has no such
// key, which is 0 there), and its opening string.
template <class Record>
struct SerialCommandPlaces {
  uint8_t Record::*bytes[kSerialCommandByteCount];
  uint8_t (Record::*customChar)[12];
};

template <class Record>
SerialCommandSet SerialCommandsIn(const Record& r, const SerialCommandPlaces<Record>& at) {
  SerialCommandSet s;
  for (size_t i = 0; i < kSerialCommandByteCount; ++i) s.*kSerialCommandBytes[i] = at.bytes[i] ? r.*at.bytes[i] : 0;
  std::memcpy(s.customChar, r.*at.customChar, sizeof s.customChar);
  return s;
}

template <class Record>
void SerialCommandsKeep(Record& r, const SerialCommandPlaces<Record>& at, const SerialCommandSet& s) {
  for (size_t i = 0; i < kSerialCommandByteCount; ++i)
    if (at.bytes[i]) r.*at.bytes[i] = s.*kSerialCommandBytes[i];
  std::memcpy(r.*at.customChar, s.customChar, sizeof s.customChar);
}
