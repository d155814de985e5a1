// The serial infrared / X10 receiver: starting and stopping it, reading a
// press's code, and the decoder in the receive interrupt that turns a press
// into a keystroke through the button map.
#pragma once

#include <cstdint>

#include "display/uart_layer.h"

// The receiver's instance of the UART layer; its handlers decode.
extern UartLayer IrUart;

extern uint8_t IrPort;            // COM port of the receiver; 0 = none
extern uint8_t IrBytesPerCode;    // 6 infrared, 3 X10
extern volatile bool IrActive;    // decoding is on
extern volatile bool IrBusy;      // the main flow reads the port itself
extern bool IrEchoCodes;          // write every code on the console (remchk)
// The least time before a held remote button is passed on again, in units of
// two BIOS timer ticks (the setting "Delay" of [IR Settings]).
extern uint16_t IrRepeatDelay;
extern uint16_t IrLastCode;
extern uint16_t IrLastTime;

// One entry of the button map: the keystroke a button code gives.
struct ButtonMapEntry {
  uint8_t scanCode;
  uint8_t asciiCode;
  uint32_t code;   // 0 marks an empty entry
};
constexpr uint8_t kButtonMapSize = 40;
// Entries 1..40 (index 0 unused).
extern ButtonMapEntry ButtonMap[kButtonMapSize + 1];
extern uint8_t ButtonCount;
// Entries 1..ButtonCount become scan 0, ASCII 255, code 0; ButtonCount 0.
void IrMapClear();

// The BIOS tick counter divided by 2, low 16 bits.
uint16_t IrTicks();

void IrSetPort(uint8_t port);
void IrSetDelay(uint16_t delay);
void IrSearchDevice();
void IrInitX10();
void IrShutOff();
uint16_t IrReadCode();
// Called only by the receive interrupt handler.
void IrDecode();
void IrPushKey(uint8_t scanCode, uint8_t asciiCode);

// Back to the state at program start (the simulated PC calls it before each test).
void IrReset();
