// The program's whole contact with the XMS driver: finding it and the calls
// the song store's block needs (allocate, free, move). The block itself is
// the song store's (library/song_store.h).
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

// Entry point of the driver; null until XmsDetect finds it.
extern FarPtr XmsEntry;
// BL of the last failed driver call; 0 at the start of every call.
extern uint8_t XmsLastError;

// Interrupt 2Fh 4300h/4310h; true when the entry's segment is not 0.
bool XmsDetect();
// Function 09h: the new handle, 0 on failure.
uint16_t XmsAllocate(uint16_t kilobytes);
// Function 0Ah.
bool XmsFree(uint16_t handle);
// Function 0Bh from conventional memory into a block, and back.
bool XmsMoveToXms(FarPtr source, uint32_t length, uint16_t handle, uint32_t offset);
bool XmsMoveFromXms(uint16_t handle, uint32_t offset, uint32_t length, FarPtr destination);
// Forgets the driver (entry null, error 0). Runs once at program start.
void XmsReset();
