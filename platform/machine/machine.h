// The small PC every program runs on: the machine block and its memory map.
//
// Memory is addressed as on a real-mode PC, by far pointer (segment:offset,
// linear = segment * 16 + offset). Two windows of it belong to the machine
// rather than to one program: the BIOS data area (0040:0000, 256 bytes) and
// the colour text screen (B800:0000, 80 columns by up to 50 rows). They live
// in the MachineBlock together with the state of the emulated devices. That
// block is a file mapped by every program of one jukebox (by default one per
// drive C folder in the user's runtime folder; machine setting VELK_MACHINE
// names another), so that velk, the player and velktsr see one keyboard
// buffer, one screen and one display; or private memory (tests,
// VELK_MACHINE=private).
// Everything else (the interrupt vector table, conventional memory) belongs
// to the program, as it did when each program had the PC to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
};

constexpr uint32_t Linear(FarPtr p) { return (uint32_t(p.seg) << 4) + p.off; }
constexpr bool IsNull(FarPtr p) { return p.seg == 0 && p.off == 0; }

// ---- Fixed addresses -------------------------------------------------------

constexpr uint16_t kBiosSeg = 0x0040;
constexpr uint16_t kBdaShiftFlags = 0x17;   // bit 5: NumLock
constexpr uint16_t kBdaKbdHead = 0x1A;
constexpr uint16_t kBdaKbdTail = 0x1C;
constexpr uint16_t kBdaKbdBuffer = 0x1E;    // 16 words of keystrokes
constexpr uint16_t kBdaVideoCols = 0x4A;
constexpr uint16_t kBdaCursorPos = 0x50;    // page 0: column byte, row byte
constexpr uint16_t kBdaTicks = 0x6C;        // 32-bit ticks since midnight
constexpr uint16_t kBdaMidnight = 0x70;
constexpr uint16_t kBdaVideoRows = 0x84;    // rows on screen minus one
constexpr uint16_t kBdaKbdStart = 0x80;
constexpr uint16_t kBdaKbdEnd = 0x82;

constexpr uint16_t kTextSeg = 0xB800;
constexpr int kTextCols = 80;
constexpr int kTextMaxRows = 50;
constexpr uint32_t kTextBytes = kTextCols * kTextMaxRows * 2;

// Conventional memory handed out to programs (their buffers that XMS moves
// address by far pointer): segment 1000h up to the 640 KB line.
constexpr uint16_t kConvFirstSeg = 0x1000;
constexpr uint16_t kConvEndSeg = 0xA000;

// ---- The shared block ------------------------------------------------------

// What the programs of one machine share among themselves: who each one is,
// the scan codes the keyboard hardware made (so that every program that
// hooked vector 09h sees them), and the emulated panel's bus lock.
constexpr uint32_t kKeyRingSize = 32;
struct MachineShared {
  uint32_t programSerial;        // counts the programs that opened the machine
  uint32_t keyRingNext;          // scan codes ever put into the ring
  // Each entry: bits 63-32 its number in the ring plus one (0 = never
  // written), bits 31-8 the program that made it, bits 7-0 the scan code.
  uint64_t keyRing[kKeyRingSize];
  uint8_t panelLock[64];         // host guard of the panel's state
  uint8_t panelFree[64];         // host condition: the panel's bus cycle ended
  uint32_t panelOwner;           // the program inside a bus cycle, 0 = none
  uint32_t pad;
  uint64_t panelOwnerSinceUs;    // host time of that program's last write
};
static_assert(sizeof(MachineShared) == 8 + 8 * kKeyRingSize + 128 + 16);
// The virtual clock of a shared machine (clock.cpp): the machine's time,
// moved by the program in the foreground, and the resident programs (and
// programs waiting for one they started) that take each timer tick in step.
constexpr int kClockStepSlots = 8;
struct ClockStepSlot {
  int32_t pid;          // 0 = free
  uint32_t tickTaken;   // the serial of the last tick this program took
  uint64_t start;       // its process's start time (host ticks), 0 = unknown
};
static_assert(sizeof(ClockStepSlot) == 16);
struct ClockStepArea {
  uint64_t nowUs;       // µs since the start of the run's first day
  uint32_t laidOut;     // 1 once the first program set the time
  uint32_t tick;        // serial of the last tick boundary passed (a futex word)
  uint32_t taken;       // counts ticks taken by the followers (a futex word)
  uint32_t pad;
  ClockStepSlot slot[kClockStepSlots];
};
static_assert(sizeof(ClockStepArea) == 24 + 16 * kClockStepSlots);

struct MachineBlock {
  uint32_t magic;
  uint32_t version;
  uint8_t hostLock[64];        // cross-process guard, owned by the host back end
  uint8_t bda[256];            // 0040:0000
  uint8_t text[kTextBytes];    // B800:0000
  uint8_t port60;              // last keyboard scan code
  uint8_t pad0[3];
  uint32_t keySerial;          // counts keystrokes the keyboard hardware made
  uint8_t pad1[4];
  // The emulated devices keep their registers here (devices/device_area.h
  // lays it out), so that every program of the machine drives the same ones.
  alignas(8) uint8_t devices[16384];
  MachineShared shared;
  alignas(8) ClockStepArea clockStep;
};

// The layout is the shared file's format: every program of a machine must
// agree on it byte for byte.
static_assert(offsetof(MachineBlock, bda) == 72);
static_assert(offsetof(MachineBlock, text) == 328);
static_assert(offsetof(MachineBlock, port60) == 8328);
static_assert(offsetof(MachineBlock, devices) == 8344);
static_assert(offsetof(MachineBlock, shared) == 24728);
static_assert(offsetof(MachineBlock, clockStep) == 24728 + sizeof(MachineShared));
static_assert(sizeof(MachineBlock) == 24728 + sizeof(MachineShared) + sizeof(ClockStepArea));

constexpr uint32_t kMachineMagic = 0x4B4C4556;  // "VELK"
constexpr uint32_t kMachineVersion = 5;

MachineBlock& Machine();

// A fresh machine in private memory (tests, single programs): zeroed, with
// the BIOS data area laid out as after power-on. Also clears this program's
// conventional memory, vectors and interrupt state.
void MachineOpenPrivate();
// The machine block of a shared machine file, laid out on first use. A file
// that is not a machine block of this layout (its size, its magic and
// version, the keyboard buffer, the screen's cursor and what the devices
// check of their area) is refused with a message naming it, and left alone.
// With `ownOnly` the file must be this user's alone (owner and mode), as a
// jukebox's default machine file is.
bool MachineOpenShared(const std::string& path, std::string& error, bool ownOnly = false);
bool MachineIsOpen();
// This program's number on its machine (never 0), given when it opened it:
// what marks its own scan codes and its hold of the panel.
uint32_t MachineProgramId();

// A check of one part of a shared block before it is used: false with the
// reason in `why` when the part is out of its range. The devices register
// one for their area.
using MachineBlockCheck = bool (*)(const MachineBlock& block, std::string& why);
void MachineAddBlockCheck(MachineBlockCheck check);
// Whether a block is whole by every registered check and the machine's own.
bool MachineBlockValid(const MachineBlock& block, std::string& why);

// The reset line of the machine: run, in the order added, each time this
// program opens a block (after its own memory is cleared), so that each part
// of the PC above the block (interrupts, program end, keyboard) starts this
// program's state of it over. A `freshOnly` hook runs only when this program
// laid the block out anew (a private block, or a shared file it created), and
// after all the others. The order of hooks of one kind does not matter.
// Each part adds its hook once, by an initialiser of its own file.
using MachineResetHook = void (*)();
void MachineAddResetHook(MachineResetHook hook, bool freshOnly = false);

// ---- Memory access ---------------------------------------------------------

// A pointer to `len` bytes at a linear address, or nullptr when the range is
// outside memory or crosses from one window into another.
uint8_t* MemAt(uint32_t linear, uint32_t len);
inline uint8_t* MemAt(FarPtr p, uint32_t len) { return MemAt(Linear(p), len); }

uint8_t PeekB(uint16_t seg, uint16_t off);
uint16_t PeekW(uint16_t seg, uint16_t off);
uint32_t PeekD(uint16_t seg, uint16_t off);
void PokeB(uint16_t seg, uint16_t off, uint8_t v);
void PokeW(uint16_t seg, uint16_t off, uint16_t v);
void PokeD(uint16_t seg, uint16_t off, uint32_t v);

// Conventional memory for a program's buffers: paragraph-aligned blocks of
// the program's own 640 KB. ConvAlloc gives a null pointer when nothing fits.
FarPtr ConvAlloc(uint32_t bytes);
void ConvFree(FarPtr block);
// Clears this program's memory and its conventional blocks.
void MemoryReset();
