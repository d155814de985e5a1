// The XMS driver: blocks of extended memory behind 16-bit handles, and the
// move function between them and conventional memory.
#include "platform/dos/xms.h"

#include <cstring>
#include <vector>

#include "platform/machine/machine_settings.h"

namespace {

// Where the driver's code would sit: an upper-memory address, as a driver
// loaded high has. Only a far call to exactly this address reaches it.
constexpr FarPtr kEntry{0xC800, 0x0040};

// Handles are the offsets of the driver's handle table entries, 10 bytes
// each, as HIMEM.SYS gives them: never 0, and no small number is one.
constexpr uint16_t kHandleBase = 0x2A30;
constexpr uint16_t kHandleStep = 10;

struct Block {
  bool used = false;
  uint32_t kb = 0;
  std::vector<uint8_t> data;
};

struct Driver {
  bool started = false;
  bool installed = false;
  uint32_t freeKb = 0;
  uint32_t moves = 0;
  Block blocks[kXmsHandles];
};
Driver gXms;

void EnsureStarted() {
  if (!gXms.started) XmsDriverStart();
}

uint8_t Low(uint16_t v) { return uint8_t(v & 0xFF); }
uint8_t High(uint16_t v) { return uint8_t(v >> 8); }

void Succeed(XmsRegs& r) { r.ax = 1; }

void Fail(XmsRegs& r, uint8_t code) {
  r.ax = 0;
  r.bx = uint16_t((r.bx & 0xFF00) | code);
}

Block* BlockOf(uint16_t handle) {
  if (handle < kHandleBase) return nullptr;
  const uint32_t d = handle - kHandleBase;
  if (d % kHandleStep != 0 || d / kHandleStep >= uint32_t(kXmsHandles)) return nullptr;
  Block& b = gXms.blocks[d / kHandleStep];
  return b.used ? &b : nullptr;
}

uint32_t LargestFreeKb() { return gXms.freeKb; }  // memory does not fragment

void Allocate(XmsRegs& r) {
  const uint16_t kb = r.dx;
  int slot = -1;
  for (int i = 0; i < kXmsHandles && slot < 0; ++i)
    if (!gXms.blocks[i].used) slot = i;
  if (slot < 0) {
    r.dx = 0;
    return Fail(r, kXmsErrNoHandles);
  }
  if (kb > gXms.freeKb) {
    r.dx = 0;
    return Fail(r, kXmsErrNoMemory);
  }
  Block& b = gXms.blocks[slot];
  b.used = true;
  b.kb = kb;
  b.data.assign(size_t(kb) * 1024, 0);
  gXms.freeKb -= kb;
  r.dx = uint16_t(kHandleBase + slot * kHandleStep);
  Succeed(r);
}

void Free(XmsRegs& r) {
  Block* b = BlockOf(r.dx);
  if (!b) return Fail(r, kXmsErrBadHandle);
  gXms.freeKb += b->kb;
  b->used = false;
  b->kb = 0;
  std::vector<uint8_t>().swap(b->data);
  Succeed(r);
}

// One side of a move: where its bytes are, and a number that places them for
// the overlap check (block offset, or linear address for conventional memory).
struct Side {
  uint8_t* bytes = nullptr;
  const Block* block = nullptr;
  uint32_t place = 0;
};

// 0 when the side is usable, else the error code of the move.
uint8_t ResolveSide(uint16_t handle, uint32_t offset, uint32_t length, uint8_t badHandle,
                    uint8_t badOffset, Side& side) {
  if (handle == 0) {
    const FarPtr p{uint16_t(offset >> 16), uint16_t(offset & 0xFFFF)};
    if (!MemAt(p, 0)) return badOffset;
    side.bytes = MemAt(p, length);
    if (!side.bytes) return kXmsErrBadLength;
    side.place = Linear(p);
    return 0;
  }
  Block* b = BlockOf(handle);
  if (!b) return badHandle;
  if (offset > b->data.size()) return badOffset;
  if (length > b->data.size() - offset) return kXmsErrBadLength;
  side.bytes = b->data.data() + offset;
  side.block = b;
  side.place = offset;
  return 0;
}

void Move(XmsRegs& r) {
  const uint8_t* raw = MemAt(FarPtr{r.ds, r.si}, sizeof(XmsMoveRecord));
  if (!raw) return Fail(r, kXmsErrGeneral);
  XmsMoveRecord m;
  std::memcpy(&m, raw, sizeof m);
  Side src;
  Side dst;
  uint8_t err = ResolveSide(m.SourceHandle, m.SourceOffset, m.Length, kXmsErrBadSourceHandle,
                            kXmsErrBadSourceOffset, src);
  if (err == 0)
    err = ResolveSide(m.DestHandle, m.DestOffset, m.Length, kXmsErrBadDestHandle, kXmsErrBadDestOffset, dst);
  if (err == 0 && m.Length % 2 != 0) err = kXmsErrBadLength;
  // Within one memory, an overlapping move must go upwards.
  const bool sameMemory = m.SourceHandle == m.DestHandle;
  if (err == 0 && sameMemory && src.place > dst.place && src.place < dst.place + m.Length)
    err = kXmsErrBadOverlap;
  if (err != 0) return Fail(r, err);
  if (m.Length > 0) std::memmove(dst.bytes, src.bytes, m.Length);
  ++gXms.moves;
  Succeed(r);
}

}  // namespace

void XmsDriverStart() {
  const MachineSettingsRecord& s = MachineSettings();
  gXms.started = true;
  gXms.installed = s.xmsDriver;
  gXms.freeKb = s.xmsKb > 0xFFFF ? 0xFFFF : s.xmsKb;
  gXms.moves = 0;
  for (Block& b : gXms.blocks) {
    b.used = false;
    b.kb = 0;
    std::vector<uint8_t>().swap(b.data);
  }
}

void XmsInt2F(XmsRegs& r) {
  EnsureStarted();
  if (!gXms.installed || High(r.ax) != 0x43) return;
  if (Low(r.ax) == 0x00) {
    r.ax = uint16_t((r.ax & 0xFF00) | 0x80);
  } else if (Low(r.ax) == 0x10) {
    r.es = kEntry.seg;
    r.bx = kEntry.off;
  }
}

void XmsFarCall(FarPtr entry, XmsRegs& r) {
  EnsureStarted();
  if (!gXms.installed || entry.seg != kEntry.seg || entry.off != kEntry.off)
    return Fail(r, kXmsErrNotImplemented);
  switch (High(r.ax)) {
    case 0x00:
      r.ax = 0x0300;
      r.bx = 0x0100;
      r.dx = 0;
      return;
    case 0x08:
      r.ax = uint16_t(LargestFreeKb());
      r.dx = uint16_t(gXms.freeKb);
      if (gXms.freeKb == 0) return Fail(r, kXmsErrNoMemory);
      r.bx &= 0xFF00;
      return;
    case 0x09:
      return Allocate(r);
    case 0x0A:
      return Free(r);
    case 0x0B:
      return Move(r);
    default:
      return Fail(r, kXmsErrNotImplemented);
  }
}

uint32_t XmsDriverMoves() { return gXms.moves; }

uint8_t* XmsDriverMemory(uint16_t handle, uint32_t offset, uint32_t len) {
  EnsureStarted();
  Block* b = BlockOf(handle);
  if (!b || offset > b->data.size() || len > b->data.size() - offset) return nullptr;
  return b->data.data() + offset;
}
