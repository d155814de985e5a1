// The memory map of the small PC: this program's own megabyte, the machine
// block's two windows in it, far-pointer access and the conventional arena.
#include <cstring>

#include "platform/machine/machine.h"

namespace {

constexpr uint32_t kMemBytes = 0x110000;   // 1 MB and the wrap-around above it
constexpr uint32_t kBdaLinear = 0x400;
constexpr uint32_t kTextLinear = uint32_t(kTextSeg) << 4;

uint8_t gMemory[kMemBytes];                  // this program's own memory

// Conventional memory blocks in use, as paragraph ranges.
struct ConvBlock {
  uint16_t seg;
  uint16_t paras;
};
constexpr int kMaxConvBlocks = 64;
ConvBlock gConv[kMaxConvBlocks];
int gConvCount = 0;

}  // namespace

void MemoryReset() {
  std::memset(gMemory, 0, sizeof gMemory);
  gConvCount = 0;
}

uint8_t* MemAt(uint32_t linear, uint32_t len) {
  uint64_t end = uint64_t(linear) + len;
  MachineBlock& m = Machine();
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
  if (bytes == 0 || bytes > uint32_t(kConvEndSeg - kConvFirstSeg) * 16) return {};
  if (gConvCount == kMaxConvBlocks) return {};
  uint32_t paras = (bytes + 15) / 16;
  // First fit over the gaps between blocks, which are kept in address order.
  uint32_t seg = kConvFirstSeg;
  int at = 0;
  for (; at < gConvCount; ++at) {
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

void ConvFree(FarPtr block) {
  for (int i = 0; i < gConvCount; ++i) {
    if (gConv[i].seg == block.seg && block.off == 0) {
      for (int j = i; j + 1 < gConvCount; ++j) gConv[j] = gConv[j + 1];
      --gConvCount;
      return;
    }
  }
}
