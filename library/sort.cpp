// The database sort: Hoare's quicksort over song numbers, its comparisons and
// swaps made on the records held in memory; the pages are written back at
// the end. Every comparison and swap is the one the store-by-store form of
// the same algorithm makes, so the resulting order is the same.
#include "library/sort.h"

#include <utility>
#include <vector>

#include "library/song_info.h"
#include "library/song_store.h"

namespace {

bool NoTag(const std::string& k) { return k.compare(0, 6, "No ID3") == 0; }
bool BlankLed(const std::string& k) { return !k.empty() && k[0] == ' '; }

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

// The path and info of a stored slot text, as SongStoreGetPath and
// SongStoreGetInfo give them: the last character is dropped first.
void SplitSlot(const std::string& slot, std::string& path, std::string& info) {
  std::string t = slot;
  if (!t.empty()) t.pop_back();
  path = t.substr(0, 100);
  info = t.size() > 100 ? t.substr(100) : std::string();
}

struct Song {
  std::string slot;
  std::string key;
};

struct SortRun {
  uint8_t kind;
  uint16_t total;
  std::vector<Song>* songs;   // index = song number; 0 unused

  const std::string& Key(uint16_t n) const {
    static const std::string kNone;
    return n >= 1 && n <= total ? (*songs)[n].key : kNone;
  }

  // A swap rebuilds both records from their path and info, as replacing a
  // song with a record of its read-back fields does: character 200 becomes
  // a blank. Path (1-100) and info (101-199) put back together blank-padded
  // are the slot text without its last character, padded to 200, so that
  // is made in place.
  static void Rebuild(std::string& slot) {
    if (!slot.empty()) slot.pop_back();
    slot.resize(kSongRecordLength, ' ');
  }
  void Swap(uint16_t i, uint16_t j) {
    if (i < 1 || i > total || j < 1 || j > total) return;
    Song& a = (*songs)[i];
    Song& b = (*songs)[j];
    Rebuild(a.slot);
    if (&a != &b) Rebuild(b.slot);
    std::swap(a.slot, b.slot);
    std::swap(a.key, b.key);
  }

  void Sort(uint16_t lo, uint16_t hi) {
    for (;;) {
      const std::string pivot = Key(uint16_t((lo + hi) / 2));
      uint16_t i = lo;
      uint16_t j = hi;
      do {
        while (SortKeyLess(Key(i), pivot)) i = uint16_t(i + 1);
        while (SortKeyLess(pivot, Key(j))) j = uint16_t(j - 1);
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

bool SortKeyLess(const std::string& a, const std::string& b) {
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

void SongStoreSort(uint8_t kind) {
  if (TotalSongs == 0) return;
  std::vector<std::string> slots;
  if (!SongStoreReadPages(slots, kind == kSortPath)) return;
  std::vector<Song> songs(size_t(TotalSongs) + 1);
  for (uint16_t n = 1; n <= TotalSongs; ++n) {
    Song& s = songs[n];
    s.slot = slots[n - 1];
    std::string path, info;
    SplitSlot(s.slot, path, info);
    s.key = KeyOf(kind, path, info);
  }
  SortRun run{kind, TotalSongs, &songs};
  run.Sort(1, TotalSongs);
  for (uint16_t n = 1; n <= TotalSongs; ++n) slots[n - 1] = std::move(songs[n].slot);
  SongStoreWritePages(slots);
}
