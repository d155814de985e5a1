// The program's whole contact with the XMS driver: finding it, the driver
// calls the song store needs (allocate, free, move), and on top of them the
// song store's block: its allocation at start-up, the writing of one page of
// song records into it, and its release at shut-down.
//
// The block holds 74 pages of 40,200 bytes (200 slots of 201 bytes) from
// offset 0; page n lies at (n - 1) * 40,200.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

// Entry point of the driver; null until XmsDetect finds it.
extern FarPtr XmsEntry;
// BL of the last failed driver call; 0 at the start of every call.
extern uint8_t XmsLastError;
// The song store's one extended-memory block.
extern uint16_t SongStoreHandle;

constexpr uint16_t kSongStoreKb = 2930;          // 3,000,320 bytes
constexpr uint32_t kSongPageBytes = 40200;       // 200 slots of 201 bytes
constexpr uint16_t kSongStorePages = 74;         // whole pages in the block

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

// Start-up's "Init XMS": resets the page counters, finds the driver and
// allocates the block. Without a driver, or when the driver refuses the
// block, it writes its two console lines and ends the program with 0.
void SongStoreInit();
// Moves the page buffer into page n of the block, then empties the buffer.
// A failed move is one console line; the program goes on.
void SongStoreWritePage(uint16_t n);
// Writes the page under construction (PagesStored + 1). A full store has
// none: the buffer is only emptied.
void SongStoreFlushPage();
// The move of SongStoreWritePage alone: the buffer into page n, the console
// line on failure; the buffer keeps its contents.
bool SongStoreMovePage(uint16_t n);
// Shut-down: frees the block; a failure is shown on the console and display.
void SongStoreRelease();
