// Where the emulated devices keep their registers: a fixed layout inside the
// machine block, so that every program of one machine drives the same ones.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

// The three registers of a parallel port as the port holds them.
struct ParallelPortRegs {
  uint8_t data;
  uint8_t status;
  uint8_t control;
  uint8_t attached;   // index of its record in the attachment table
};
static_assert(sizeof(ParallelPortRegs) == 4);

// One HD44780 controller, as much of it as a real one keeps.
struct Hd44780Regs {
  uint8_t ddram[128];     // display RAM (7-bit address)
  uint8_t cgram[64];      // character generator RAM: 8 characters of 8 rows
  uint8_t addr;           // address counter
  uint8_t addrIsCg;       // 1 when the counter points into CGRAM
  uint8_t increment;      // entry mode I/D
  uint8_t shiftOnWrite;   // entry mode S
  uint8_t displayOn;
  uint8_t cursorOn;
  uint8_t blinkOn;
  uint8_t eightBit;       // interface data length (DL)
  uint8_t twoLines;       // N
  uint8_t nibblePending;  // 4-bit interface: high nibble latched, low to come
  uint8_t nibbleHigh;
  uint8_t lastE;          // E level at the last sample
  int8_t displayShift;    // display shifted left by this many positions
  uint8_t cgWritten;      // bit n: custom character n was written
  uint8_t font5x10;       // function set F (kept; the glass is drawn as 5x8)
  uint8_t pad[1];
};
static_assert(sizeof(Hd44780Regs) == 208);

// An emulated HD44780 panel: its glass, its wiring and its controllers.
struct Hd44780Panel {
  uint8_t present;
  uint8_t lines;        // 1, 2 or 4
  uint8_t length;       // characters per line, up to 40
  uint8_t fourBit;      // DB4-DB7 on data lines D4-D7; DB0-DB3 left open
  uint8_t pinRs, pinRw, pinE, pinE2;  // connector pins, 0 = not wired
  uint8_t lpt;          // the parallel port it hangs on, 1..3
  // Bus lines as the last sample found them: while E is high these are what
  // the controller holds, and a falling edge latches them.
  uint8_t heldBus;      // DB7-DB0
  uint8_t heldRs;
  uint8_t heldRw;
  uint8_t pad[4];
  Hd44780Regs ctrl[2];
};
static_assert(sizeof(Hd44780Panel) == 16 + 2 * 208);

// One 8250/16550 UART of a serial port, as its registers hold it. The
// divisor latch and the line and modem control are what the program wrote;
// the receive side holds one byte (with data ready and overrun in `lsr`).
struct UartRegs {
  uint8_t rbr;        // receiver buffer: the last byte received
  uint8_t ier;        // interrupt enable (bit 0: received data)
  uint8_t fcr;        // FIFO control as last written (bit 0: FIFO on)
  uint8_t lcr;        // line control (bit 7: divisor latch access)
  uint8_t mcr;        // modem control: bit 0 DTR, 1 RTS, 2 OUT1, 3 OUT2, 4 loop
  uint8_t lsr;        // line status: bit 0 data ready, 1 overrun, 5-6 transmitter empty
  uint8_t msr;        // modem status
  uint8_t scr;        // scratch
  uint8_t dll;        // divisor latch low
  uint8_t dlm;        // divisor latch high
  uint8_t attached;   // index of its record in the attachment table
  uint8_t pad[5];
};
static_assert(sizeof(UartRegs) == 16);

// One 8259 interrupt controller: its mask and in-service registers.
struct PicRegs {
  uint8_t imr;        // interrupt mask: bit n masks IRQ n of this controller
  uint8_t isr;        // in service: set when delivered, cleared by EOI
  uint8_t laidOut;    // 1 once the power-on masks are in
  uint8_t pad;
};
static_assert(sizeof(PicRegs) == 4);

// The emulated Serial-Parallel module (devices/serpar.h): what it decoded
// off the wires so far, its command set (read from velklcd.cfg when it was
// powered) and its glass.
struct SerparModule {
  uint8_t present;
  uint8_t lpt;
  uint8_t lines, length;      // glass size: up to 4 x 40
  uint8_t lastFrame, lastClock;  // pin levels at the last sample
  uint8_t shift, bits;        // the shift register and the bits clocked into it
  uint8_t escLen;             // 0, or 1 + digits after a backslash
  uint8_t escDigits[3];
  uint8_t expect;             // what the next byte of the stream is (SerialCommandStep, serial_commands.h)
  uint8_t argIndex, argColumn, defining;
  uint8_t cursor;             // linear position, 0 = line 1, column 1
  uint8_t cursorOn, blinkOn;
  // Command set.
  uint8_t commandChar, gotoXY, gotoXYOffset, startRow, startColumn;
  uint8_t clearScreen, showCursor, hideCursor, blinkOnCode, blinkOffCode;
  uint8_t customCharStart, customCharOffset1, customCharOffset2, customCharLen;
  uint8_t customChar[12];
  uint8_t pad[19];
  uint8_t text[160];          // what each position shows, line after line
  uint8_t custom[8][8];       // custom characters, rows top to bottom
};
static_assert(sizeof(SerparModule) == 64 + 160 + 64);

// The emulated VFD (devices/vfd.h): its wiring, its glass and where the
// next byte goes.
struct VfdModule {
  uint8_t present;
  uint8_t lpt;
  uint8_t lines, length;
  uint8_t pinRs, pinRw, pinE;
  uint8_t lastE, heldBus, heldRs, heldRw;
  uint8_t cursor;             // linear position, 0 = line 1, column 1
  uint8_t cursorOn;
  uint8_t positionNext;       // the next command byte is a position
  uint8_t cgAddr;             // 0x40 + row while a character is defined, else 0
  uint8_t pad[1];
  uint8_t text[160];
  uint8_t custom[8][8];
};
static_assert(sizeof(VfdModule) == 16 + 160 + 64);

// The emulated Gameboy (devices/gameboy.h): its bit clock, the message it is
// in, and its screen of 18 rows of 20 tiles.
struct GameboyScreen {
  uint8_t present;
  uint8_t lpt;
  uint8_t lastClock;
  uint8_t shift, bits;
  uint8_t message;            // the message being received (gameboy.cpp)
  uint8_t argIndex, argColumn;
  uint8_t row, column;        // where the next character is drawn
  uint8_t pad[6];
  uint64_t lastEdgeUs;        // platform clock at the last rising clock edge
  uint8_t tiles[18][20];
};
static_assert(sizeof(GameboyScreen) == 24 + 360);

// An emulated serial character module: the command bytes it obeys (those of
// the driver section of velklcd.cfg), its decoder part-way through a command,
// and what it keeps of its glass.
struct SerialLcdModule {
  uint8_t present;
  uint8_t com;          // the serial port it hangs on, 1..4
  uint8_t lines;        // 1..4
  uint8_t length;       // 1..80
  uint16_t baud;        // the speed it listens at; 0: any
  uint8_t commandChar;  // 0: commands come without a prefix
  uint8_t clearScreen;
  uint8_t gotoXY;
  uint8_t gotoXYOffset; // 0: column and row; else the base of one linear byte
  uint8_t startRow;     // the key values as written (0 or 1)
  uint8_t startColumn;
  uint8_t showCursor, hideCursor, blinkOnCode, blinkOffCode;
  uint8_t useNormalCustom;
  uint8_t customCharLength;       // bytes of the opening string, 0..12
  uint8_t customChar[12];
  uint8_t customCharOffset1, customCharOffset2, customCharStart;
  // Decoder.
  uint8_t state;        // SerialCommandStep (serial_commands.h)
  uint8_t got;          // bytes of the current state taken
  uint8_t pending[2];
  uint8_t defining;     // the custom character being defined
  // Glass.
  uint8_t cursorLine, cursorColumn;  // 1-based
  uint8_t cursorOn, blinkOn;
  uint8_t pad[6];
  uint8_t custom[8][8];
  uint8_t text[4][80];  // codes as the glass shows them: 0-7 the custom characters
};
static_assert(sizeof(SerialLcdModule) == 48 + 64 + 320);

// Which display was driven last: each display record's stamp (by its index
// in the attachment table) of the last write it took, from one count of the
// machine. The glass shown is the one written last (attachment.h), so that
// a display another run of a shared machine file left behind, or one that
// hangs on a port but is never written, does not hide the one driven.
constexpr uint8_t kGlassWriteSlots = 16;
struct GlassWrites {
  uint64_t serial;                     // stamps given so far
  uint64_t stamp[kGlassWriteSlots];    // 0: not written since power-on
};
static_assert(sizeof(GlassWrites) == 8 + 8 * kGlassWriteSlots);

struct DeviceArea {
  ParallelPortRegs lpt[3];
  Hd44780Panel lcd;
  UartRegs com[4];
  PicRegs pic[2];     // first (20h/21h) and second (A0h/A1h) controller
  SerparModule serpar;
  VfdModule vfd;
  GameboyScreen gameboy;
  SerialLcdModule lcdSerial;
  alignas(8) GlassWrites glassWrites;
};
static_assert(sizeof(DeviceArea) <= sizeof(MachineBlock::devices));

inline DeviceArea& Devices() { return *reinterpret_cast<DeviceArea*>(Machine().devices); }

// A mark of the device registers that changes with every change of the glass
// (the screen view's and the LCDd mirror's look at whether to redraw).
uint64_t MachineGlassMark(uint64_t nowUs);
