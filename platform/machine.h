// The small PC every program runs on: its memory map, its interrupt flag and
// vectors, and the start and end of a program run.
//
// Memory is addressed as on a real-mode PC, by far pointer (segment:offset,
// linear = segment * 16 + offset). Two windows of it belong to the machine
// rather than to one program: the BIOS data area (0040:0000, 256 bytes) and
// the colour text screen (B800:0000, 80 columns by up to 50 rows). They live
// in the MachineBlock together with the state of the emulated devices. That
// block is private memory in tests and single runs, or a file mapped by every
// program of one jukebox (machine setting VELK_MACHINE), so that velk, the
// player and velktsr see one keyboard buffer, one screen and one display.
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
};

constexpr uint32_t kMachineMagic = 0x4B4C4556;  // "VELK"
constexpr uint32_t kMachineVersion = 1;

MachineBlock& Machine();

// A fresh machine in private memory (tests, single programs): zeroed, with
// the BIOS data area laid out as after power-on. Also clears this program's
// conventional memory, vectors and interrupt state.
void MachineOpenPrivate();
// The machine block of a shared machine file, laid out on first use.
bool MachineOpenShared(const std::string& path, std::string& error);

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

// ---- Interrupts ------------------------------------------------------------

// Vectors are the program's own: function pointers of this process.
using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t n);
void SetIntVec(uint8_t n, InterruptHandler handler);

// CLI/STI. While interrupts are disabled no handler of this program runs, and
// no other program of the machine can enter its own disabled section: the
// keyboard buffer pointers and other items the PC guards this way stay whole
// across processes too. Calls nest.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// Hardware interrupts of this program are taken at interrupt points: every
// wait, keyboard service call, console operation and EnableInterrupts. Timer
// ticks run vector 1Ch; a keystroke from the keyboard hardware runs vector 09h.
void InterruptPoint();

// A device asks for its interrupt vector to run at the next interrupt point.
void RequestInterrupt(uint8_t vector);

// ---- Program run -----------------------------------------------------------

// Ends the program: runs the exit hooks (dumps, terminal restore), then exits
// the process with `code`. Test support may replace the final step.
[[noreturn]] void PlatformExit(int code);

using ExitHook = void (*)();
void AtPlatformExit(ExitHook hook);
void RunExitHooks();

// The last step of PlatformExit. The default ends the process; tests replace
// it to unwind back into the test instead.
using ExitFinal = void (*)(int code);
void SetExitFinal(ExitFinal final);
// Whether test support replaced the last step.
bool ExitFinalSet();
