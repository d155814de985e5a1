// Display kind 2: a character display module with its own controller on a
// PC serial port. Modules differ in their command bytes, so every command is
// configured in the driver section of velklcd.cfg: a prefix byte sent before
// each command, the codes of clear, cursor and blink, how a position is sent
// (column and row, or one linear byte), an initialisation byte string and how
// a custom character is defined.
//
// The driver only sends. It has its own instance of the UART layer
// (`LcdUart`: its own port state and in-use flags beside the receiver's), so
// the display and the remote-control receiver each own their COM port; the
// bytes the module sends back are stored and never read.
//
// Byte strings ("InitString", "CustomChar") are decimal numbers each after a
// "#": "#27#64" stands for the bytes 27 and 64.
#pragma once

#include <cstdint>
#include <string>

#include "display/lcd_driver.h"
#include "display/uart_layer.h"

// The display's own UART layer.
extern UartLayer LcdUart;

// Configuration, all 0 or empty until the driver section is read. Codes are
// bytes (the keys' values modulo 256).
extern bool SerUseNormalCustom;     // custom characters opened with 40h + 8n
extern uint8_t SerComport;          // 1 to 4
extern uint16_t SerBaudRate;
extern uint8_t SerStopbits;         // 1 or 2
extern bool SerDisableCustomChar;   // characters 0-7 neither defined nor shown
extern std::string SerInitString;   // at most 40 characters
extern uint8_t SerCommandChar;      // prefix of every command; 0 = none
extern uint8_t SerGotoXYOffset;     // 0: column and row; else base of the linear byte
extern uint8_t SerGotoXY;
extern uint8_t SerCursorHome;       // read; nothing sends it
extern uint8_t SerStartRow;         // with linear positions: 1 when the module counts from 0
extern uint8_t SerStartColumn;
extern uint8_t SerBlinkOn, SerBlinkOff, SerHideCursor, SerShowCursor, SerClearScreen;
extern uint8_t SerBacklightOn, SerBacklightOff;  // read; nothing sends them
extern uint8_t SerCustomCharStart;  // the code that shows custom character 0
extern uint8_t SerCustomCharOffset1;
extern uint8_t SerCustomCharOffset2;
extern std::string SerCustomChar;   // at most 12 characters, without the leading "#"

// The driver record the display front dispatches to for kind 2.
extern const LcdDriver kSerialLcdDriver;

void SerReadConfig(const std::string& section);
void SerInit();
void SerClear();
void SerGotoXYAt(uint8_t line, uint8_t column, uint8_t length);
void SerWriteChar(uint8_t c);
void SerDefineChar(uint8_t n, const uint8_t rows[8]);
void SerCursorOn();
void SerCursorOff();
void SerClose();

// One byte to the module's port; a command (the prefix when there is one,
// then `code`); the bytes of a byte string.
void SerSendByte(uint8_t b);
void SerSendCommand(uint8_t code);
void SerSendByteString(const std::string& text);

// The byte a text character goes out as. A byte equal to the command prefix
// would start a command on the module, so it goes out as a blank: the
// module's character ROM shows nothing for the usual prefix FEh either, and
// the text keeps its place.
uint8_t SerTextByte(uint8_t c);

// Back to the state at program start (the simulated PC calls it before each test).
void SerLcdReset();
