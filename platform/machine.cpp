// The machine block, memory map, interrupt flag and vectors, program end.
#include "platform/machine.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/screen_view.h"

namespace {

// The highest far pointer, FFFF:FFFF, is linear 10FFEFh, so one byte at any segment and offset
// lies inside this size.
constexpr uint32_t kMemBytes = 0x110000;   // 1 MB and the wrap-around above it
constexpr uint32_t kBdaLinear = 0x400;
constexpr uint32_t kTextLinear = uint32_t(kTextSeg) << 4;

// Either gPrivateBlock or a shared mapping; null until a machine is opened.
MachineBlock* gBlock = nullptr;
MachineBlock* gPrivateBlock = nullptr;
uint8_t gMemory[kMemBytes];                  // this program's own memory

InterruptHandler gVectors[256];
int gCliDepth = 0;
bool gInInterrupt = false;
bool gPending[256];
// Spares InterruptPoint the scan of all 256 flags when nothing was requested.
bool gAnyPending = false;
uint32_t gLastTick = 0;
bool gTickKnown = false;

// Conventional memory blocks in use, as paragraph ranges.
struct ConvBlock {
  uint16_t seg;
  uint16_t paras;
};
constexpr int kMaxConvBlocks = 64;
// Sorted by segment and without overlaps; ConvAlloc's search for gaps relies on it.
ConvBlock gConv[kMaxConvBlocks];
int gConvCount = 0;

ExitHook gExitHooks[16];
int gExitHookCount = 0;
bool gExiting = false;
ExitFinal gExitFinal = nullptr;

void LayOutBiosData(MachineBlock& m) {
  std::memset(m.bda, 0, sizeof m.bda);
  std::memset(m.text, 0, sizeof m.text);
  for (uint32_t i = 0; i < kTextBytes; i += 2) {
    m.text[i] = ' ';
    m.text[i + 1] = 0x07;
  }
  m.bda[kBdaVideoCols] = kTextCols;
  m.bda[kBdaVideoRows] = 24;
  m.magic = kMachineMagic;
  m.version = kMachineVersion;
}

// Clears the vectors too, so KeyboardReset or KeyboardStart has to install vector 09h afterwards.
void ResetProgramState() {
  std::memset(gMemory, 0, sizeof gMemory);
  for (auto& v : gVectors) v = nullptr;
  for (auto& p : gPending) p = false;
  gAnyPending = false;
  gCliDepth = 0;
  gInInterrupt = false;
  gTickKnown = false;
  gConvCount = 0;
}

// The ticks of the BIOS timer since midnight for a time of day in µs; a day
// has 1800B0h of them, as the BIOS counts.
uint32_t TicksOfUs(uint64_t us) {
  constexpr uint64_t kDayUs = 86400ull * 1000000;
  // Multiplying first keeps the precision and still fits 64 bits. Noon, half a day, gives 786520
  // of the 1573040 ticks.
  return uint32_t((us % kDayUs) * 0x1800B0ull / kDayUs);
}

}  // namespace

MachineBlock& Machine() {
  if (!gBlock) MachineOpenPrivate();
  return *gBlock;
}

void MachineOpenPrivate() {
  if (!gPrivateBlock) gPrivateBlock = static_cast<MachineBlock*>(HostMapPrivate(sizeof(MachineBlock)));
  std::memset(gPrivateBlock, 0, sizeof(MachineBlock));
  HostGuardInit(gPrivateBlock->hostLock, false);
  LayOutBiosData(*gPrivateBlock);
  // Must be set before KeyboardReset, whose pokes go through Machine() and would otherwise open
  // the block again without end.
  gBlock = gPrivateBlock;
  ResetProgramState();
  KeyboardReset();
}

bool MachineOpenShared(const std::string& path, std::string& error) {
  bool created = false;
  void* p = HostMapShared(path, sizeof(MachineBlock), created, error);
  if (!p) return false;
  auto* m = static_cast<MachineBlock*>(p);
  // Held until the keyboard pointers are set as well, so that programs starting together do not
  // lay out the same block twice.
  HostMapLock(path, true);
  bool fresh = created || m->magic != kMachineMagic || m->version != kMachineVersion;
  if (fresh) {
    std::memset(m, 0, sizeof(MachineBlock));
    HostGuardInit(m->hostLock, true);
    LayOutBiosData(*m);
  }
  gBlock = m;
  ResetProgramState();
  // A machine already in use keeps its waiting keystrokes.
  if (fresh) KeyboardReset();
  HostMapLock(path, false);
  return true;
}

// ---- Memory -------------------------------------------------------------------

uint8_t* MemAt(uint32_t linear, uint32_t len) {
  // Summed in 64 bits, so a large length cannot wrap round to a small end.
  uint64_t end = uint64_t(linear) + len;
  MachineBlock& m = Machine();
  // A range that starts in a window must also end in it: 2 bytes at 4FEh are fine, 3 bytes give
  // nullptr.
  if (linear >= kBdaLinear && linear < kBdaLinear + 256)
    return end <= kBdaLinear + 256 ? m.bda + (linear - kBdaLinear) : nullptr;
  if (linear >= kTextLinear && linear < kTextLinear + kTextBytes)
    return end <= kTextLinear + kTextBytes ? m.text + (linear - kTextLinear) : nullptr;
  if (end > kMemBytes) return nullptr;
  // A private range must not run into one of the machine's windows.
  if (linear < kBdaLinear && end > kBdaLinear) return nullptr;
  if (linear < kTextLinear && end > kTextLinear) return nullptr;
  return gMemory + linear;
}

uint8_t PeekB(uint16_t seg, uint16_t off) { return *MemAt(FarPtr{seg, off}, 1); }

// The second byte's offset wraps within the segment: a word at offset FFFFh takes its high byte
// from offset 0.
uint16_t PeekW(uint16_t seg, uint16_t off) {
  return uint16_t(PeekB(seg, off) | (PeekB(seg, uint16_t(off + 1)) << 8));
}

uint32_t PeekD(uint16_t seg, uint16_t off) {
  return PeekW(seg, off) | (uint32_t(PeekW(seg, uint16_t(off + 2))) << 16);
}

void PokeB(uint16_t seg, uint16_t off, uint8_t v) { *MemAt(FarPtr{seg, off}, 1) = v; }

void PokeW(uint16_t seg, uint16_t off, uint16_t v) {
  PokeB(seg, off, uint8_t(v));
  PokeB(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

void PokeD(uint16_t seg, uint16_t off, uint32_t v) {
  PokeW(seg, off, uint16_t(v));
  PokeW(seg, uint16_t(off + 2), uint16_t(v >> 16));
}

FarPtr ConvAlloc(uint32_t bytes) {
  // The upper bound, 90000h bytes, also keeps the rounding below from overflowing.
  if (bytes == 0 || bytes > uint32_t(kConvEndSeg - kConvFirstSeg) * 16) return {};
  if (gConvCount == kMaxConvBlocks) return {};
  // Rounds up to whole paragraphs: 17 bytes take 2.
  uint32_t paras = (bytes + 15) / 16;
  // First fit over the gaps between blocks, which are kept in address order.
  uint32_t seg = kConvFirstSeg;
  int at = 0;
  for (; at < gConvCount; ++at) {
    // With blocks at 1000h (2 paragraphs) and 1010h, a request for 2 fails at 1000h, moves on to
    // 1002h and fits there, so it is inserted at index 1.
    if (seg + paras <= gConv[at].seg) break;
    seg = uint32_t(gConv[at].seg) + gConv[at].paras;
  }
  if (seg + paras > kConvEndSeg) return {};
  for (int i = gConvCount; i > at; --i) gConv[i] = gConv[i - 1];
  gConv[at] = ConvBlock{uint16_t(seg), uint16_t(paras)};
  ++gConvCount;
  std::memset(gMemory + (seg << 4), 0, paras * 16);
  return FarPtr{uint16_t(seg), 0};
}

// Takes only the exact pointer ConvAlloc gave; a null pointer or one into the middle of a block
// changes nothing.
void ConvFree(FarPtr block) {
  for (int i = 0; i < gConvCount; ++i) {
    if (gConv[i].seg == block.seg && block.off == 0) {
      for (int j = i; j + 1 < gConvCount; ++j) gConv[j] = gConv[j + 1];
      --gConvCount;
      return;
    }
  }
}

// ---- Interrupts ---------------------------------------------------------------

InterruptHandler GetIntVec(uint8_t n) { return gVectors[n]; }
void SetIntVec(uint8_t n, InterruptHandler handler) { gVectors[n] = handler; }

void DisableInterrupts() {
  if (gCliDepth++ == 0) HostGuardEnter(Machine().hostLock);
}

void EnableInterrupts() {
  if (gCliDepth == 0) return;
  if (--gCliDepth == 0) {
    // The guard is left first, because handlers run by InterruptPoint may enter it themselves, as
    // BiosStoreKey does.
    HostGuardLeave(Machine().hostLock);
    InterruptPoint();
  }
}

bool InterruptsEnabled() { return gCliDepth == 0; }

// Requests for one vector made before it is served merge into a single run.
void RequestInterrupt(uint8_t vector) {
  gPending[vector] = true;
  gAnyPending = true;
}

void InterruptPoint() {
  // A handler that calls EnableInterrupts or a keyboard service comes back here; gInInterrupt
  // keeps handlers from nesting.
  if (gCliDepth > 0 || gInInterrupt || !gBlock) return;
  gInInterrupt = true;

  // Timer: one run of vector 1Ch for every tick since the last point (a
  // burst after a long stretch without points is cut short, as a PC that
  // had interrupts off would lose ticks too).
  uint32_t now = TicksOfUs(ClockNowUs());
  PokeD(kBiosSeg, kBdaTicks, now);
  // The first point only sets the baseline; otherwise the ticks since midnight would count as due.
  if (!gTickKnown) {
    gLastTick = now;
    gTickKnown = true;
  }
  // From the day's last tick, 1573039, to tick 2 gives 3 runs, for ticks 0, 1 and 2.
  uint32_t due = now >= gLastTick ? now - gLastTick : now + 1;  // midnight wrap
  if (due > 64) due = 64;
  // Moves to the present even when the burst was cut, so dropped ticks are not made up later.
  gLastTick = now;
  for (uint32_t i = 0; i < due; ++i)
    if (gVectors[0x1C]) gVectors[0x1C]();

  // Terminal keys run vector 09h directly from this call, not through gPending.
  KeyboardPollHost();

  if (gAnyPending) {
    // Cleared before the scan, so a request made by a handler sets it again; one for a lower
    // vector then waits for the next point.
    gAnyPending = false;
    for (int v = 0; v < 256; ++v) {
      if (!gPending[v]) continue;
      gPending[v] = false;
      if (gVectors[v]) gVectors[v]();
    }
  }
  gInInterrupt = false;
  ScreenViewRefresh(false);
}

// ---- Program end ----------------------------------------------------------------

void AtPlatformExit(ExitHook hook) {
  for (int i = 0; i < gExitHookCount; ++i)
    if (gExitHooks[i] == hook) return;
  if (gExitHookCount < 16) gExitHooks[gExitHookCount++] = hook;
}

void RunExitHooks() {
  // A hook that itself ends the program does not start the hooks over; that inner PlatformExit
  // goes straight to its last step.
  if (gExiting) return;
  gExiting = true;
  // Last registered first, so the terminal is given back after the dumps.
  for (int i = gExitHookCount - 1; i >= 0; --i) gExitHooks[i]();
  // Emptied so that a process that carries on after a replaced last step can register its hooks
  // anew.
  gExitHookCount = 0;
  gExiting = false;
}

void SetExitFinal(ExitFinal final) { gExitFinal = final; }
bool ExitFinalSet() { return gExitFinal != nullptr; }

void PlatformExit(int code) {
  RunExitHooks();
  // Expected to unwind and not come back; if it does return, the process ends below.
  if (gExitFinal) gExitFinal(code);
  HostExitProcess(code);
}
