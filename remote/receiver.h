// The serial infrared / X10 receiver. Until the receiver itself is in place
// this holds only the repeat delay, which start-up hands over from the settings.
#pragma once

#include <cstdint>

// The least time before a held remote button is passed on again, in units of
// two BIOS timer ticks (the setting "Delay" of [IR Settings]).
extern uint16_t IrRepeatDelay;

void IrSetDelay(uint16_t delay);

// Back to the state at program start (the simulated PC calls it before each test).
void IrReset();
