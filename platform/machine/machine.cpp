// The machine block: private or mapped from a shared machine file, laid out
// as after power-on, and checked before a shared one is used.
#include "platform/machine/machine.h"

#include <atomic>
#include <cstring>

#include "platform/host/host.h"
#include "platform/host/host_clock.h"

namespace {

MachineBlock* gBlock = nullptr;
MachineBlock* gPrivateBlock = nullptr;
uint32_t gProgramId = 1;
// The file of the shared block in use ("" for a private one): its mapping
// is watched, so that the file cut short under this program ends it with a
// line naming the file rather than a bus error.
std::string gSharedPath;

constexpr int kMaxBlockChecks = 8;
MachineBlockCheck gBlockChecks[kMaxBlockChecks];
int gBlockCheckCount = 0;
struct ResetHook {
  MachineResetHook hook;
  bool freshOnly;
};
constexpr int kMaxResetHooks = 8;
ResetHook gResetHooks[kMaxResetHooks];
int gResetHookCount = 0;

void LayOutBiosData(MachineBlock& m) {
  std::memset(m.bda, 0, sizeof m.bda);
  std::memset(m.text, 0, sizeof m.text);
  for (uint32_t i = 0; i < kTextBytes; i += 2) {
    m.text[i] = ' ';
    m.text[i + 1] = 0x07;
  }
  // The keyboard buffer as the BIOS lays it out: 16 words from 1Eh, empty.
  auto word = [&](uint16_t off, uint16_t value) {
    m.bda[off] = uint8_t(value);
    m.bda[off + 1] = uint8_t(value >> 8);
  };
  word(kBdaKbdStart, kBdaKbdBuffer);
  word(kBdaKbdEnd, kBdaKbdBuffer + 32);
  word(kBdaKbdHead, kBdaKbdBuffer);
  word(kBdaKbdTail, kBdaKbdBuffer);
  m.bda[kBdaVideoCols] = kTextCols;
  m.bda[kBdaVideoRows] = 24;
  m.magic = kMachineMagic;
  m.version = kMachineVersion;
}

// The guards of the shared area live in the block: laid out with it.
void LayOutShared(MachineBlock& m, bool shared) {
  HostGuardInit(m.hostLock, shared);
  HostGuardInit(m.shared.panelLock, shared);
  HostConditionInit(m.shared.panelFree, shared);
}

// A number no other program of the machine has now: 24 bits (the width the
// key ring keeps), never 0.
uint32_t TakeProgramId(MachineBlock& m) {
  uint32_t id = 0;
  while (id == 0) id = (std::atomic_ref<uint32_t>(m.shared.programSerial).fetch_add(1) + 1) & 0xFFFFFF;
  return id;
}

// This program's state of the machine starts over on a block just opened.
void ResetProgramState(bool fresh) {
  MemoryReset();
  // The parts of every open first (the vectors cleared), then those that
  // lay their state over a fresh block (the keyboard hooks 09h).
  for (int i = 0; i < gResetHookCount; ++i)
    if (!gResetHooks[i].freshOnly) gResetHooks[i].hook();
  for (int i = 0; i < gResetHookCount; ++i)
    if (fresh && gResetHooks[i].freshOnly) gResetHooks[i].hook();
}

uint16_t BdaWord(const MachineBlock& m, uint16_t off) { return uint16_t(m.bda[off] | (m.bda[off + 1] << 8)); }

// The machine's own items of a block: what the BIOS and the console index by.
bool BiosDataValid(const MachineBlock& m, std::string& why) {
  const uint16_t start = BdaWord(m, kBdaKbdStart), end = BdaWord(m, kBdaKbdEnd);
  const uint16_t head = BdaWord(m, kBdaKbdHead), tail = BdaWord(m, kBdaKbdTail);
  // The buffer must lie in the BIOS data area, hold at least one keystroke
  // and have its pointers on keystrokes inside it.
  if (start < kBdaKbdBuffer || end > 0x100 || start + 4 > end || (end - start) % 2 != 0) {
    why = "keyboard buffer outside the BIOS data area";
    return false;
  }
  auto inside = [&](uint16_t p) { return p >= start && p < end && (p - start) % 2 == 0; };
  if (!inside(head) || !inside(tail)) {
    why = "keyboard buffer pointers outside the buffer";
    return false;
  }
  if (m.bda[kBdaVideoCols] != kTextCols || m.bda[kBdaVideoRows] >= kTextMaxRows) {
    why = "text screen size out of range";
    return false;
  }
  if (m.bda[kBdaCursorPos] >= kTextCols || m.bda[kBdaCursorPos + 1] >= kTextMaxRows) {
    why = "screen cursor outside the screen";
    return false;
  }
  return true;
}

bool AllZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

}  // namespace

MachineBlock& Machine() {
  if (!gBlock) MachineOpenPrivate();
  return *gBlock;
}

bool MachineIsOpen() { return gBlock != nullptr; }

void MachineAddResetHook(MachineResetHook hook, bool freshOnly) {
  for (int i = 0; i < gResetHookCount; ++i)
    if (gResetHooks[i].hook == hook) return;
  if (gResetHookCount < kMaxResetHooks) gResetHooks[gResetHookCount++] = {hook, freshOnly};
}

void MachineAddBlockCheck(MachineBlockCheck check) {
  for (int i = 0; i < gBlockCheckCount; ++i)
    if (gBlockChecks[i] == check) return;
  if (gBlockCheckCount < kMaxBlockChecks) gBlockChecks[gBlockCheckCount++] = check;
}

bool MachineBlockValid(const MachineBlock& block, std::string& why) {
  if (block.magic != kMachineMagic) {
    why = "not a machine file";
    return false;
  }
  if (block.version != kMachineVersion) {
    why = "machine file of layout version " + std::to_string(block.version) + ", this program uses version " +
          std::to_string(kMachineVersion);
    return false;
  }
  if (!BiosDataValid(block, why)) return false;
  for (int i = 0; i < gBlockCheckCount; ++i)
    if (!gBlockChecks[i](block, why)) return false;
  return true;
}

void MachineOpenPrivate() {
  if (!gPrivateBlock) gPrivateBlock = static_cast<MachineBlock*>(HostMapPrivate(sizeof(MachineBlock)));
  std::memset(gPrivateBlock, 0, sizeof(MachineBlock));
  LayOutShared(*gPrivateBlock, false);
  LayOutBiosData(*gPrivateBlock);
  gBlock = gPrivateBlock;
  gSharedPath.clear();
  HostWatchMapping(nullptr, 0, "");
  gProgramId = TakeProgramId(*gPrivateBlock);
  ResetProgramState(true);
}

uint32_t MachineProgramId() { return gProgramId; }

bool MachineOpenShared(const std::string& path, std::string& error, bool ownOnly) {
  bool created = false;
  void* p = HostMapShared(path, sizeof(MachineBlock), ownOnly, created, error);
  if (!p) return false;
  auto* m = static_cast<MachineBlock*>(p);
  HostWatchMapping(p, sizeof(MachineBlock), path);
  HostMapLock(path, true);
  // A new file, or one another program sized but has not laid out yet, is
  // laid out here; anything else must be a whole block of this layout.
  const bool fresh = created || (m->magic == 0 && m->version == 0 && AllZero(m->bda, sizeof m->bda));
  std::string why;
  if (!fresh && !MachineBlockValid(*m, why)) {
    HostMapLock(path, false);
    // The block in use (if shared) stays watched.
    if (gBlock != nullptr && !gSharedPath.empty()) HostWatchMapping(gBlock, sizeof(MachineBlock), gSharedPath);
    else HostWatchMapping(nullptr, 0, "");
    HostUnmap(p, sizeof(MachineBlock));
    error = "machine file " + path + " refused: " + why;
    return false;
  }
  if (fresh) {
    std::memset(m, 0, sizeof(MachineBlock));
    LayOutShared(*m, true);
    LayOutBiosData(*m);
  }
  gBlock = m;
  gSharedPath = path;
  gProgramId = TakeProgramId(*m);
  ResetProgramState(fresh);
  HostMapLock(path, false);
  return true;
}
