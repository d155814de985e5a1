// The database sort: Hoare's quicksort over song numbers, its comparisons and
// swaps made on the records held in memory; the pages are written back at
// the end. Every comparison and swap is the one the store-by-store form of
// the same algorithm makes, so the resulting order is the same.
//
// Memory: the pages are read once into one block of page images; the sort
// moves 16-bit record numbers, not records, and its keys are views into the
// records wherever the key's bytes stand in the record as they are (a copy
// only for a key that cleaning changed). The records are then put in their
// new order inside the same block, and everything is given back on return.
#include "library/sort.h"

#include <cstring>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "library/song_info.h"
#include "library/song_store.h"

namespace {

bool NoTag(std::string_view k) { return k.compare(0, 6, "No ID3") == 0; }
bool BlankLed(std::string_view k) { return !k.empty() && k[0] == ' '; }

bool KeyLess(std::string_view a, std::string_view b) {
  if (BlankLed(a)) return NoTag(b);
  if (BlankLed(b)) return !NoTag(a);
  if (a.empty()) return NoTag(b);
  if (b.empty()) return !NoTag(a);
  if (NoTag(a)) return false;
  if (a == b) return false;
  if (NoTag(b)) return true;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t k = 0; k < n; ++k) {
    const unsigned char x = static_cast<unsigned char>(a[k]);
    const unsigned char y = static_cast<unsigned char>(b[k]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The key of a kind from a song's path (characters 1-100) and info
// (characters 101-199).
std::string KeyOf(uint8_t kind, const std::string& path, const std::string& info) {
  switch (kind) {
    case kSortArtist:
      return SongInfoField(info, 1);
    case kSortAlbum:
      return SongInfoField(info, 3);
    case kSortTitle:
      return SongInfoField(info, 2);
    case kSortPath:
      return path.size() > 3 ? path.substr(3, 97) : std::string();
    default:
      return {};
  }
}

// Slot r (0-based) of the page images.
uint8_t* SlotAt(uint8_t* images, uint32_t r) { return images + size_t(r) * kSongSlotBytes; }

// A slot's text, as SongStoreGetPath and SongStoreGetInfo see it: the last
// character dropped.
std::string_view SlotView(const uint8_t* slot) {
  size_t length = slot[0];
  if (length > 0) --length;
  return std::string_view(reinterpret_cast<const char*>(slot + 1), length);
}

struct SortRun {
  uint16_t total;
  uint8_t* images;                      // the page images, slot r at r * 201
  std::vector<uint16_t> order;          // index = song number (0 unused): its record's slot
  std::vector<std::string_view> keys;   // index = slot

  std::string_view Key(uint16_t n) const { return n >= 1 && n <= total ? keys[order[n]] : std::string_view(); }

  // A swap rebuilds both records from their path and info, as replacing a
  // song with a record of its read-back fields does: the last character
  // and everything up to character 200 become blanks. The characters before
  // the last one, where every key stands, do not change.
  static void Rebuild(uint8_t* slot) {
    size_t length = slot[0];
    if (length > 0) --length;
    std::memset(slot + 1 + length, ' ', kSongRecordLength - length);
    slot[0] = uint8_t(kSongRecordLength);
  }
  void Swap(uint16_t i, uint16_t j) {
    if (i < 1 || i > total || j < 1 || j > total) return;
    Rebuild(SlotAt(images, order[i]));
    if (i != j) Rebuild(SlotAt(images, order[j]));
    std::swap(order[i], order[j]);
  }

  void Sort(uint16_t lo, uint16_t hi) {
    for (;;) {
      const std::string pivot(Key(uint16_t((lo + hi) / 2)));
      uint16_t i = lo;
      uint16_t j = hi;
      do {
        while (KeyLess(Key(i), pivot)) i = uint16_t(i + 1);
        while (KeyLess(pivot, Key(j))) j = uint16_t(j - 1);
        if (i <= j) {
          Swap(i, j);
          i = uint16_t(i + 1);
          j = uint16_t(j - 1);
        }
      } while (i <= j);
      if (lo < j) Sort(lo, j);
      // The second part in the same call: the order of the work is unchanged.
      if (!(i < hi)) return;
      lo = i;
    }
  }

  // Song n's record moved into slot n - 1, following each cycle of the
  // order with one record held aside.
  void PutInOrder() {
    uint8_t held[kSongSlotBytes];
    for (uint16_t start = 1; start <= total; ++start) {
      if (order[start] == start - 1) continue;
      std::memcpy(held, SlotAt(images, start - 1u), kSongSlotBytes);
      uint16_t at = start;
      for (;;) {
        const uint16_t from = order[at];
        order[at] = uint16_t(at - 1);
        if (from == start - 1) {
          std::memcpy(SlotAt(images, at - 1u), held, kSongSlotBytes);
          break;
        }
        std::memcpy(SlotAt(images, at - 1u), SlotAt(images, from), kSongSlotBytes);
        at = uint16_t(from + 1);
      }
    }
  }
};

}  // namespace

std::string SongStoreGetField(uint8_t kind, uint16_t n) {
  switch (kind) {
    case kSortArtist:
    case kSortAlbum:
    case kSortTitle:
      return KeyOf(kind, {}, SongStoreGetInfo(n));
    case kSortPath:
      return KeyOf(kind, SongStoreGetPath(n), {});
    default:
      return {};
  }
}

bool SortKeyLess(const std::string& a, const std::string& b) { return KeyLess(a, b); }

void SongStoreSort(uint8_t kind) {
  if (TotalSongs == 0) return;
  std::vector<uint8_t> images;
  if (!SongStoreReadPages(images, kind == kSortPath)) return;
  SortRun run{TotalSongs, images.data(), std::vector<uint16_t>(size_t(TotalSongs) + 1),
              std::vector<std::string_view>(TotalSongs)};
  std::deque<std::string> changed;   // keys that cleaning changed; a deque never moves them
  for (uint16_t n = 1; n <= TotalSongs; ++n) {
    const uint16_t r = uint16_t(n - 1);
    run.order[n] = r;
    const std::string_view text = SlotView(SlotAt(images.data(), r));
    const std::string_view path = text.substr(0, 100);
    if (kind == kSortPath) {
      run.keys[r] = path.size() > 3 ? path.substr(3, 97) : std::string_view();
      continue;
    }
    const std::string_view info = text.size() > 100 ? text.substr(100) : std::string_view();
    std::string key = KeyOf(kind, {}, std::string(info));
    // Any bytes equal to the key compare as the key does.
    const size_t at = text.find(key);
    if (at != std::string_view::npos) {
      run.keys[r] = text.substr(at, key.size());
    } else {
      changed.push_back(std::move(key));
      run.keys[r] = changed.back();
    }
  }
  run.Sort(1, TotalSongs);
  run.PutInOrder();
  SongStoreWritePages(images.data(), uint16_t(images.size() / kSongPageBytes));
}
