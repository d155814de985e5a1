// Song records in the pages of the XMS block, through the one page buffer,
// and the block itself.
#include "library/song_store.h"

#include <cstring>
#include <string>
#include <utility>

#include "display/lcd.h"
#include "library/xms.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "ui/widgets.h"

uint16_t TotalSongs = 0;
int32_t PageFill = 0;
uint16_t PagesStored = 0;
FarPtr SongPageBuffer;
uint16_t SongStoreHandle = 0;

namespace {

// The page whose image the buffer holds (0: none), and whether the buffer
// has songs that extended memory does not have yet. Only the page under
// construction in a run of appends is ever dirty.
uint16_t gHeldPage = 0;
bool gDirty = false;

// ---- The index of the songs' line forms (SongStoreFindPath) ----
//
// Songs 1..covered are indexed: each song's path without blanks is kept
// back to back in `chars`, and an open-addressed table of song numbers
// finds it by its hash. Songs go into the table in song order and nothing
// is ever taken out of it (a change drops the whole index), so the songs of
// one path lie along its probe sequence in song order.
constexpr uint32_t kIndexSlots = 32768;   // a power of two, over twice the store's capacity
struct PathIndex {
  uint16_t covered = 0;
  std::vector<uint16_t> table;     // 0: an empty slot
  std::vector<uint32_t> hash;      // by song - 1
  std::vector<uint32_t> start;     // by song - 1, into chars
  std::vector<uint8_t> length;     // by song - 1
  std::string chars;
  // The distinct paths of each folder (a path's line form up to its last
  // backslash), by the folder's key: how many, and the sum of their keys
  // (SongPathKey). An open-addressing table; a key of 0 marks a free slot.
  struct FolderSongs {
    uint64_t key = 0;
    uint64_t keySum = 0;
    uint32_t count = 0;
  };
  std::vector<FolderSongs> folders;
  uint32_t folderCount = 0;
};
PathIndex gIndex;

uint32_t LineHash(std::string_view text) {
  uint32_t h = 2166136261u;   // FNV-1a
  for (const char c : text) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

uint64_t LineKey(std::string_view text) {
  uint64_t h = 14695981039346656037ull;   // FNV-1a, 64 bits, then mixed
  for (const char c : text) h = (h ^ uint8_t(c)) * 1099511628211ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h == 0 ? 1 : h;   // 0 marks a free slot
}

// The folder part of a line form: up to and with its last backslash.
std::string_view FolderOfLine(std::string_view line) {
  const size_t cut = line.rfind('\\');
  return cut == std::string_view::npos ? std::string_view() : line.substr(0, cut + 1);
}

PathIndex::FolderSongs* FolderSlot(uint64_t key, bool make) {
  PathIndex& x = gIndex;
  if (x.folders.empty()) {
    if (!make) return nullptr;
    x.folders.assign(256, {});
  }
  if (make && (x.folderCount + 1) * 2 > x.folders.size()) {
    std::vector<PathIndex::FolderSongs> old(x.folders.size() * 2);
    std::swap(old, x.folders);
    const size_t mask = x.folders.size() - 1;
    for (const PathIndex::FolderSongs& f : old) {
      if (f.key == 0) continue;
      size_t i = f.key & mask;
      while (x.folders[i].key != 0) i = (i + 1) & mask;
      x.folders[i] = f;
    }
  }
  const size_t mask = x.folders.size() - 1;
  size_t i = key & mask;
  while (x.folders[i].key != 0 && x.folders[i].key != key) i = (i + 1) & mask;
  if (x.folders[i].key == 0) {
    if (!make) return nullptr;
    x.folders[i].key = key;
    ++x.folderCount;
  }
  return &x.folders[i];
}

// A song numbered `n` is being put in place: an index holding that song
// holds its old record, so it goes.
void SongChanged(uint32_t n) {
  if (n <= gIndex.covered) SongStoreDropPathIndex();
}

// The line form of a record's path (its first 100 characters) into `out`:
// the path without blanks, as playlist lines and scans look it up; the
// number of characters.
size_t LineForm(std::string_view path, char (&out)[100]) {
  path = path.substr(0, 100);
  // Paths hold no blanks but their padding: most are cut, not packed.
  const size_t blank = path.find(' ');
  if (blank == std::string_view::npos || path.find_first_not_of(' ', blank) == std::string_view::npos) {
    const std::string_view cut = path.substr(0, blank);
    std::memcpy(out, cut.data(), cut.size());
    return cut.size();
  }
  size_t n = 0;
  for (const char c : path)
    if (c != ' ') out[n++] = c;
  return n;
}

uint16_t IndexFind(std::string_view line, uint16_t* songs, uint16_t room);

// Puts song covered + 1, whose record begins with `path` (its first 100
// characters, blank-padded or not), into the index.
void IndexAdd(std::string_view path) {
  PathIndex& x = gIndex;
  const uint16_t n = uint16_t(x.covered + 1);
  const uint32_t at = uint32_t(x.chars.size());
  char form[100];
  x.chars.append(form, LineForm(path, form));
  const std::string_view line(x.chars.data() + at, x.chars.size() - at);
  const uint32_t h = LineHash(line);
  // A path the index holds already is not counted in its folder again.
  uint16_t same = 0;
  if (IndexFind(line, &same, 1) == 0) {
    const std::string_view folder = FolderOfLine(line);
    if (!folder.empty()) {
      PathIndex::FolderSongs* f = FolderSlot(LineKey(folder), true);
      ++f->count;
      f->keySum += LineKey(line);
    }
  }
  x.hash.push_back(h);
  x.start.push_back(at);
  x.length.push_back(uint8_t(line.size()));
  uint32_t i = h & (kIndexSlots - 1);
  while (x.table[i] != 0) i = (i + 1) & (kIndexSlots - 1);
  x.table[i] = n;
  x.covered = n;
}

uint8_t* Slot(uint16_t s) { return SongPageBytes() + uint32_t(s - 1) * kSongSlotBytes; }

// Slot s holding the 200 characters of `record`, cut or padded with blanks.
void SetSlot200(uint16_t s, std::string_view record) {
  uint8_t* p = Slot(s);
  const size_t n = record.size() < kSongRecordLength ? record.size() : kSongRecordLength;
  p[0] = uint8_t(kSongRecordLength);
  std::memcpy(p + 1, record.data(), n);
  std::memset(p + 1 + n, ' ', kSongRecordLength - n);
}

// Start-up cannot go on without the block.
void StopWithoutXms() {
  ConWriteLine("Unable to allocate XMS");
  ConWriteLine("Make sure you have HIMEM.SYS loaded in your config.sys file.");
  // On the small PC the driver's size is a machine setting: say which.
  const std::string hint = MachineSettingsXmsHint(kSongStoreKb);
  if (!hint.empty()) ConWriteLine(hint);
  PlatformExit(0);
}

// Brings page q + 1 (q zero-based) into the buffer. The buffer already
// holding it moves nothing; a page with songs not yet in extended memory is
// written there before another one is moved in.
bool PageRead(uint16_t q) {
  const uint16_t page = uint16_t(q + 1);
  if (gHeldPage == page) return true;
  if (gDirty && gHeldPage != 0) SongStoreMovePage(gHeldPage);
  gDirty = false;
  if (!XmsMoveFromXms(SongStoreHandle, uint32_t(q) * kSongPageBytes, kSongPageBytes, SongPageBuffer)) return false;
  gHeldPage = page;
  return true;
}

// Zero-based page and slot of song n; song 0 gives page 0, slot 0.
void Locate(uint16_t n, uint16_t& q, uint16_t& s) {
  q = uint16_t((int32_t(n) - 1) / kSongsPerPage);   // truncates towards zero
  s = uint16_t(n - kSongsPerPage * q);
}

// The slot text of song n without its last character, after a page read;
// false (with the console line) when the read fails.
// The slot text of song n without its last character, in place in the
// buffer (valid until the buffer changes).
bool ReadSongView(uint16_t n, const char* which, bool withTotal, std::string_view& text) {
  uint16_t q, s;
  Locate(n, q, s);
  SongPageBytes();
  if (!PageRead(q)) {
    std::string line = std::string("Error on XMSGetDataFrom, ") + which + ", handle=" + std::to_string(q);
    if (withTotal) line += " totalsongs=" + std::to_string(TotalSongs);
    ConWriteLine(line);
    return false;
  }
  text = {};
  if (s == 0) return true;
  const uint8_t* p = Slot(s);
  size_t length = p[0] > kSongRecordLength ? kSongRecordLength : p[0];
  if (length > 0) --length;
  text = std::string_view(reinterpret_cast<const char*>(p + 1), length);
  return true;
}

bool ReadSong(uint16_t n, const char* which, bool withTotal, std::string& text) {
  std::string_view view;
  if (!ReadSongView(n, which, withTotal, view)) return false;
  text.assign(view);
  return true;
}

}  // namespace

std::string SongRecordMake(const std::string& path, const std::string& info) {
  std::string p = path.substr(0, 100);
  p.resize(100, ' ');
  std::string i = info.substr(0, 100);
  i.resize(100, ' ');
  return p + i;
}

std::string SongStoreGetInfo(uint16_t n) {
  if (n > TotalSongs) return {};
  std::string text;
  if (!ReadSong(n, "getsonginfo", true, text)) return {};
  return text.size() > 100 ? text.substr(100) : std::string();
}

std::string_view SongStoreInfoView(uint16_t n) {
  if (n > TotalSongs) return {};
  std::string_view text;
  if (!ReadSongView(n, "getsonginfo", true, text)) return {};
  return text.size() > 100 ? text.substr(100) : std::string_view();
}

const uint8_t* SongStorePageOf(uint16_t n) {
  if (n == 0 || n > TotalSongs) return nullptr;
  std::string_view text;
  if (!ReadSongView(n, "getsonginfo", true, text)) return nullptr;
  return SongPageBytes();
}

std::string_view SongStorePathView(uint16_t n) {
  if (n > TotalSongs) return {};
  std::string_view text;
  if (!ReadSongView(n, "getsongpath", false, text)) return {};
  return text.substr(0, 100);
}

std::string SongStoreGetPath(uint16_t n) {
  if (n > TotalSongs) return {};
  std::string text;
  if (!ReadSong(n, "getsongpath", false, text)) return {};
  return text.substr(0, 100);
}

void SongStoreSetRecord(uint16_t n, const std::string& record) {
  if (n > TotalSongs || n == 0) return;
  uint16_t q, s;
  Locate(n, q, s);
  SongPageBytes();
  if (!PageRead(q)) {
    ConWriteLine("Error on XMSGetDataFrom, getsongpath, handle=" + std::to_string(q));
    Delay(2000);
    return;
  }
  SongChanged(n);
  SetSlot200(s, record);
  // Written through at once; the buffer stays an image of the page, so the
  // next read from it moves nothing. A failed write empties the buffer as a
  // page write always does.
  if (!SongStoreMovePage(uint16_t(q + 1))) SongPageEmpty();
}

bool SongStoreAppend(std::string_view record) {
  if (SongStoreFull()) {
    TotalSongs = uint16_t(kSongsPerPage * PagesStored + PageFill);
    return false;
  }
  SongPageBytes();
  PageFill = PageFill + 1;
  const uint32_t n = uint32_t(kSongsPerPage) * PagesStored + uint32_t(PageFill);
  SongChanged(n);
  SetSlot200(uint16_t(PageFill), record);
  // An index that covers every song before this one takes this one too, from
  // the record itself: scanning looks songs up between its appends.
  if (!gIndex.table.empty() && uint32_t(gIndex.covered) + 1 == n) IndexAdd(record);
  gHeldPage = uint16_t(PagesStored + 1);
  gDirty = true;
  if (PageFill == kSongsPerPage) {
    PageFill = 0;
    PagesStored = uint16_t(PagesStored + 1);
    SongStoreWritePage(PagesStored);
  }
  return true;
}

namespace {

// Free slots of the page under construction, as far as the store takes songs.
uint32_t AppendRoom() {
  const int32_t held = int32_t(kSongsPerPage) * PagesStored + PageFill;
  uint32_t room = uint32_t(kSongsPerPage - PageFill);
  if (room > uint32_t(kSongStoreCapacity - held)) room = uint32_t(kSongStoreCapacity - held);
  return room;
}

}  // namespace

uint8_t* SongStoreFreeSlots(uint32_t& room) {
  room = 0;
  if (SongStoreFull()) return nullptr;
  room = AppendRoom();
  return Slot(uint16_t(PageFill + 1));
}

void SongStoreFillSlots(uint32_t filled) {
  // The slot after the new songs is free: it reads as empty.
  if (PageFill + int32_t(filled) < int32_t(kSongsPerPage)) Slot(uint16_t(PageFill + 1))[filled * kSongSlotBytes] = 0;
  if (filled == 0) return;
  SongChanged(uint32_t(kSongsPerPage) * PagesStored + uint32_t(PageFill) + 1);
  PageFill = PageFill + int32_t(filled);
  gHeldPage = uint16_t(PagesStored + 1);
  gDirty = true;
  if (PageFill == kSongsPerPage) {
    PageFill = 0;
    PagesStored = uint16_t(PagesStored + 1);
    SongStoreWritePage(PagesStored);
  }
}

void SongStoreDropPathIndex() {
  // The memory goes back at once: the index is rebuilt only when wanted.
  PathIndex none;
  std::swap(gIndex, none);
}

namespace {

// Indexes songs covered + 1 .. TotalSongs; false (the console line of the
// failed read written) when a page cannot be read, the index then dropped.
bool IndexUpTo() {
  if (gIndex.covered > TotalSongs) SongStoreDropPathIndex();
  if (gIndex.covered == TotalSongs) return true;
  PathIndex& x = gIndex;
  if (x.table.empty()) x.table.assign(kIndexSlots, 0);
  const uint16_t total = TotalSongs < kSongStoreCapacity ? TotalSongs : kSongStoreCapacity;
  x.hash.reserve(total);
  x.start.reserve(total);
  x.length.reserve(total);
  for (uint32_t n = uint32_t(x.covered) + 1; n <= total; ++n) {
    std::string_view path;
    if (!ReadSongView(uint16_t(n), "getsongpath", false, path)) {
      SongStoreDropPathIndex();
      return false;
    }
    IndexAdd(path);
  }
  return true;
}

// The indexed songs 1..TotalSongs whose line form is `line`, in song order:
// the first `room` into songs[0..]; the result is how many. Reads no page.
uint16_t IndexFind(std::string_view line, uint16_t* songs, uint16_t room) {
  const PathIndex& x = gIndex;
  if (line.empty() || line.size() > 100 || x.table.empty()) return 0;
  const uint32_t h = LineHash(line);
  uint16_t found = 0;
  for (uint32_t i = h & (kIndexSlots - 1); x.table[i] != 0 && found < room; i = (i + 1) & (kIndexSlots - 1)) {
    const uint32_t k = uint32_t(x.table[i]) - 1;
    if (x.table[i] > TotalSongs) continue;   // counted away since
    if (x.hash[k] != h || x.length[k] != line.size()) continue;
    if (std::memcmp(x.chars.data() + x.start[k], line.data(), line.size()) != 0) continue;
    songs[found++] = x.table[i];
  }
  return found;
}

}  // namespace

uint16_t SongStoreFindPath(std::string_view line, uint16_t* songs, uint16_t room) {
  if (line.empty() || line.size() > 100 || !IndexUpTo()) return 0;
  return IndexFind(line, songs, room);
}

bool SongStoreIndexPaths() {
  bool ok = true;
  if (gIndex.covered != TotalSongs) {
    ok = IndexUpTo();
    // The reads may have taken the page a run of appends goes on with.
    SongStoreReloadLastPage();
  }
  // An empty store's index too exists from now on, so that appends extend it.
  if (ok && gIndex.table.empty()) gIndex.table.assign(kIndexSlots, 0);
  return ok;
}

bool SongStoreHasPath(std::string_view path) {
  char line[100];
  uint16_t song = 0;
  return IndexFind(std::string_view(line, LineForm(path, line)), &song, 1) != 0;
}

uint64_t SongPathKey(std::string_view path) {
  char line[100];
  return LineKey(std::string_view(line, LineForm(path, line)));
}

bool SongStoreFolderSongs(std::string_view folder, uint32_t& count, uint64_t& keySum) {
  count = 0;
  keySum = 0;
  if (gIndex.table.empty() || gIndex.covered != TotalSongs) return false;
  char line[100];
  const PathIndex::FolderSongs* f = FolderSlot(LineKey(std::string_view(line, LineForm(folder, line))), false);
  if (f != nullptr) {
    count = f->count;
    keySum = f->keySum;
  }
  return true;
}

void SongStoreReloadLastPage() { SongStoreGetInfo(TotalSongs); }

void SongStoreClear() {
  SongStoreDropPathIndex();
  TotalSongs = 0;
  PagesStored = 0;
  PageFill = 0;
}

bool SongStoreFull() { return int32_t(kSongsPerPage) * PagesStored + PageFill >= kSongStoreCapacity; }

void SongStoreFullMessage() { MessageBox("Database full: 14800 songs at most.", 2); }

// ---- The page buffer ----------------------------------------------------------------

uint8_t* SongPageBytes() {
  if (IsNull(SongPageBuffer)) {
    SongPageBuffer = ConvAlloc(kSongPageBytes);
    if (IsNull(SongPageBuffer)) {
      ConWriteLine("Not enough conventional memory for the song store.");
      PlatformExit(0);
    }
    gHeldPage = 0;
    gDirty = false;
  }
  return MemAt(SongPageBuffer, kSongPageBytes);
}

void SongPageEmpty() {
  uint8_t* page = SongPageBytes();
  for (uint32_t s = 0; s < kSongsPerPage; ++s) page[s * kSongSlotBytes] = 0;
  gHeldPage = 0;
  gDirty = false;
}

void SongPageReset() {
  // Conventional memory may have been laid out anew since an earlier run.
  SongPageBuffer = FarPtr{};
  SongPageEmpty();
}

bool SongStoreReadPages(std::vector<uint8_t>& images, bool forPath) {
  const uint16_t pages = uint16_t((TotalSongs + kSongsPerPage - 1) / kSongsPerPage);
  images.assign(size_t(pages) * kSongPageBytes, 0);
  for (uint16_t q = 0; q < pages; ++q) {
    std::string_view first;
    if (!ReadSongView(uint16_t(q * kSongsPerPage + 1), forPath ? "getsongpath" : "getsonginfo", !forPath, first))
      return false;
    uint8_t* image = images.data() + size_t(q) * kSongPageBytes;
    std::memcpy(image, SongPageBytes(), kSongPageBytes);
    for (uint32_t s = 0; s < kSongsPerPage; ++s)
      if (image[s * kSongSlotBytes] > kSongRecordLength) image[s * kSongSlotBytes] = uint8_t(kSongRecordLength);
  }
  return true;
}

void SongStoreWritePages(const uint8_t* images, uint16_t pages) {
  SongStoreDropPathIndex();
  uint8_t* page = SongPageBytes();
  for (uint16_t q = 0; q < pages; ++q) {
    std::memcpy(page, images + size_t(q) * kSongPageBytes, kSongPageBytes);
    gDirty = false;
    if (SongStoreMovePage(uint16_t(q + 1))) {
      gHeldPage = uint16_t(q + 1);
    } else {
      SongPageEmpty();
    }
  }
}

// ---- The block in extended memory ---------------------------------------------------

void SongStoreInit() {
  PageFill = 0;
  PagesStored = 0;
  SongPageReset();
  if (!XmsDetect()) StopWithoutXms();
  SongStoreHandle = XmsAllocate(kSongStoreKb);
  // Handle 0 would mean conventional memory: the store cannot run without
  // its own block, just as it cannot without a driver.
  if (SongStoreHandle == 0) StopWithoutXms();
}

bool SongStoreMovePage(uint16_t n) {
  const uint32_t offset = uint32_t(n - 1) * kSongPageBytes;
  if (XmsMoveToXms(SongPageBuffer, kSongPageBytes, SongStoreHandle, offset)) return true;
  ConWriteLine("Error on Move to XMS: " + std::to_string(n) + " Error: " + std::to_string(XmsLastError));
  return false;
}

void SongStoreWritePage(uint16_t n) {
  SongPageBytes();  // the buffer exists before it is moved
  SongStoreMovePage(n);
  SongPageEmpty();
}

void SongStoreFlushPage() {
  // A full store has no page under construction: page 75 would lie beyond
  // the block, and writing its empty slots could only fail.
  if (PagesStored >= kSongStorePages) {
    SongPageEmpty();
    return;
  }
  SongStoreWritePage(uint16_t(PagesStored + 1));
}

void SongStoreRelease() {
  if (XmsFree(SongStoreHandle)) return;
  ConWriteLine("Error Releasing!");
  LcdClear();
  LcdWriteLine(1, "Error Releasing");
  LcdWriteLine(2, "  Memory!");
}

void SongStoreReset() {
  SongStoreDropPathIndex();
  TotalSongs = 0;
  PageFill = 0;
  PagesStored = 0;
  SongPageBuffer = FarPtr{};
  gHeldPage = 0;
  gDirty = false;
}
