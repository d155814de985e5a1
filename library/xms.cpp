// The XMS driver calls.
#include "library/xms.h"

#include <cstring>

#include "platform/dos/xms.h"

FarPtr XmsEntry;
uint8_t XmsLastError = 0;

namespace {

// The one move structure, in conventional memory where the driver reads it
// (DS:SI); taken at the first move.
FarPtr gMoveHome;

// Starts a driver call: clears the error and makes sure the driver is known.
bool DriverReady() {
  XmsLastError = 0;
  if (XmsEntry.seg == 0) XmsDetect();
  return XmsEntry.seg != 0;
}

// Calls the driver; on failure keeps its BL.
bool DriverCall(XmsRegs& r) {
  XmsFarCall(XmsEntry, r);
  if (r.ax == 1) return true;
  XmsLastError = uint8_t(r.bx & 0xFF);
  return false;
}

bool Move(const XmsMoveRecord& m) {
  if (IsNull(gMoveHome)) gMoveHome = ConvAlloc(sizeof(XmsMoveRecord));
  uint8_t* home = MemAt(gMoveHome, sizeof(XmsMoveRecord));
  if (!home) return false;
  std::memcpy(home, &m, sizeof m);
  XmsRegs r;
  r.ax = 0x0B00;
  r.ds = gMoveHome.seg;
  r.si = gMoveHome.off;
  return DriverCall(r);
}

}  // namespace

bool XmsDetect() {
  uint16_t seg = 0;
  uint16_t off = 0;
  XmsRegs r;
  r.ax = 0x4300;
  XmsInt2F(r);
  if ((r.ax & 0xFF) == 0x80) {
    XmsRegs e;
    e.ax = 0x4310;
    XmsInt2F(e);
    seg = e.es;
    off = e.bx;
  }
  XmsEntry = FarPtr{seg, off};
  return XmsEntry.seg != 0;
}

uint16_t XmsAllocate(uint16_t kilobytes) {
  if (!DriverReady()) return 0;
  XmsRegs r;
  r.ax = 0x0900;
  r.dx = kilobytes;
  return DriverCall(r) ? r.dx : 0;
}

bool XmsFree(uint16_t handle) {
  if (!DriverReady()) return false;
  XmsRegs r;
  r.ax = 0x0A00;
  r.dx = handle;
  return DriverCall(r);
}

bool XmsMoveToXms(FarPtr source, uint32_t length, uint16_t handle, uint32_t offset) {
  if (!DriverReady()) return false;
  XmsMoveRecord m;
  m.Length = length;
  m.SourceHandle = 0;
  m.SourceOffset = XmsFarOffset(source);
  m.DestHandle = handle;
  m.DestOffset = offset;
  return Move(m);
}

bool XmsMoveFromXms(uint16_t handle, uint32_t offset, uint32_t length, FarPtr destination) {
  if (!DriverReady()) return false;
  XmsMoveRecord m;
  m.Length = length;
  m.SourceHandle = handle;
  m.SourceOffset = offset;
  m.DestHandle = 0;
  m.DestOffset = XmsFarOffset(destination);
  return Move(m);
}

void XmsReset() {
  XmsEntry = FarPtr{};
  XmsLastError = 0;
  // Conventional memory may have been laid out anew since the last run.
  gMoveHome = FarPtr{};
}
