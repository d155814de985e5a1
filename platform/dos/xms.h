// The XMS driver of the small PC: an extended-memory manager of the kind
// HIMEM.SYS is, reached the way a DOS program reaches one.
//
// Protocol (XMS, version 2.0 and later):
//   interrupt 2Fh, AX = 4300h: installation check, AL = 80h when a driver is
//     installed (AL unchanged otherwise);
//   interrupt 2Fh, AX = 4310h: ES:BX = the driver's entry point;
//   far call to the entry with AH = function number and the function's
//     registers; AX = 1 on success, AX = 0 on failure with the error code in
//     BL.
// Functions: 00h version (AX = 0300h, BX = revision, DX = 0: no HMA),
// 08h query free memory (AX = largest free block, DX = total free, in KB),
// 09h allocate DX kilobytes (handle in DX), 0Ah free handle DX, 0Bh move by
// the move structure at DS:SI. Any other function fails with 80h.
//
// Extended memory is this program's own, as its conventional memory is; the
// driver is put in at the first call, from the machine settings: VELK_XMS=0
// leaves it out, VELK_XMS_KB is the free extended memory.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/machine/machine.h"

// The registers a call into the driver reads and writes.
struct XmsRegs {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
};

// The extended-memory move structure of function 0Bh, packed, little-endian.
// A handle of 0 stands for conventional memory; its offset is then a real-mode
// far pointer, offset word first, then segment word. Length must be even.
#pragma pack(push, 1)
struct XmsMoveRecord {
  uint32_t Length;
  uint16_t SourceHandle;
  uint32_t SourceOffset;
  uint16_t DestHandle;
  uint32_t DestOffset;
};
#pragma pack(pop)
static_assert(sizeof(XmsMoveRecord) == 16, "the XMS move structure is 16 bytes");
static_assert(offsetof(XmsMoveRecord, SourceHandle) == 4 && offsetof(XmsMoveRecord, SourceOffset) == 6 &&
              offsetof(XmsMoveRecord, DestHandle) == 10 && offsetof(XmsMoveRecord, DestOffset) == 12);
static_assert(std::endian::native == std::endian::little, "the move structure is read in place");

// Far pointer of conventional memory as the move structure carries it.
constexpr uint32_t XmsFarOffset(FarPtr p) { return (uint32_t(p.seg) << 16) | p.off; }

// Error codes in BL, as XMS numbers them.
enum : uint8_t {
  kXmsErrNotImplemented = 0x80,
  kXmsErrGeneral = 0x8E,
  kXmsErrNoMemory = 0xA0,        // all extended memory is allocated
  kXmsErrNoHandles = 0xA1,       // all extended memory handles are in use
  kXmsErrBadHandle = 0xA2,
  kXmsErrBadSourceHandle = 0xA3,
  kXmsErrBadSourceOffset = 0xA4,
  kXmsErrBadDestHandle = 0xA5,
  kXmsErrBadDestOffset = 0xA6,
  kXmsErrBadLength = 0xA7,
  kXmsErrBadOverlap = 0xA8,
};

// Extended-memory handles the driver has (as HIMEM.SYS's default).
constexpr int kXmsHandles = 32;

// Interrupt 2Fh as far as the XMS driver answers it (AH = 43h); any other
// multiplex number leaves the registers as they were.
void XmsInt2F(XmsRegs& r);

// A far call to `entry` with the registers. Only the driver's entry point
// (as 4310h gives it) is code; a call anywhere else fails with 80h.
void XmsFarCall(FarPtr entry, XmsRegs& r);

// (Re)starts the driver from the machine settings: every block is freed.
// The first call into the driver does this by itself.
void XmsDriverStart();

// For tests and tools: the moves (function 0Bh) done since the driver started.
uint32_t XmsDriverMoves();
// For tests and tools: `len` bytes at `offset` of an allocated block, or
// nullptr when the handle or the range is not valid.
uint8_t* XmsDriverMemory(uint16_t handle, uint32_t offset, uint32_t len);
