// The I/O port bus: a short table of claimed port ranges.
#include "platform/machine/ports.h"

namespace {

// Covers first up to, but not including, first + count. Claims never overlap, because PortAttach
// clears the range before it adds one.
struct Claim {
  uint16_t first;
  uint16_t count;
  PortDevice device;
};
constexpr int kMaxClaims = 32;
Claim gClaims[kMaxClaims];
int gClaimCount = 0;

const Claim* Find(uint16_t port) {
  for (int i = 0; i < gClaimCount; ++i)
    if (port >= gClaims[i].first && port - gClaims[i].first < gClaims[i].count) return &gClaims[i];
  return nullptr;
}

}  // namespace

uint8_t In(uint16_t port) {
  const Claim* c = Find(port);
  if (!c || !c->device.read) return 0xFF;
  return c->device.read(c->device.context, port);
}

void Out(uint16_t port, uint8_t value) {
  const Claim* c = Find(port);
  if (c && c->device.write) c->device.write(c->device.context, port, value);
}

void PortAttach(uint16_t first, uint16_t count, PortDevice device) {
  PortDetach(first, count);
  if (gClaimCount < kMaxClaims) gClaims[gClaimCount++] = Claim{first, count, device};
}

// Removes whole claims, even on a partial overlap: detaching 37Ah alone also drops a claim on
// 378h..37Ah. The survivors move down in place; kept never passes i, so none is overwritten
// unread.
void PortDetach(uint16_t first, uint16_t count) {
  int kept = 0;
  for (int i = 0; i < gClaimCount; ++i) {
    const Claim& c = gClaims[i];
    // The sums are computed as int, so a range that ends at FFFFh does not wrap.
    bool overlaps = c.first < first + count && first < c.first + c.count;
    if (!overlaps) gClaims[kept++] = c;
  }
  gClaimCount = kept;
}

void PortDetachAll() { gClaimCount = 0; }
