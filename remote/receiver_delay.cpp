// The receiver's repeat delay. Only stored here: the receiver reads it when a
// held button repeats.
#include "remote/receiver.h"

uint16_t IrRepeatDelay = 0;

void IrSetDelay(uint16_t delay) { IrRepeatDelay = delay; }

void IrReset() { IrRepeatDelay = 0; }
