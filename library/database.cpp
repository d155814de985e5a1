// Writing, loading and counting database files, and the four database
// commands of the menus.
#include "library/database.h"

#include <cstring>
#include <memory>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "config/short_string.h"
#include "display/lcd.h"
#include "library/song_store.h"
#include "platform/dos/dos.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "ui/widgets.h"

namespace {

constexpr uint32_t kRecord = 200;
// Records moved per file transfer: files are written in blocks of one page
// and read in blocks of eight, never record by record.
constexpr uint32_t kBlockRecords = 200;
constexpr uint32_t kLoadBlockRecords = 8 * kBlockRecords;
// The load's read block, kept for the program's life: a block allocated for
// each load would come fresh from the host (page faults every time).
alignas(64) uint8_t gLoadBlock[kLoadBlockRecords * kRecord];
// Room of the chooser; the last entry is the way back.
constexpr uint16_t kMaxListedFiles = kListMaxEntries - 1;
constexpr uint32_t kPathField = 100;

// The file whose records did not all reach memory at its last load, and how
// many were left behind: saving the database under that name again would
// drop them from the file, so the save asks first.
struct DbShortLoadRecord {
  std::string name;   // upper case; "" when every load was whole
  uint32_t missing = 0;
};
DbShortLoadRecord DbShortLoad;

std::string UpperName(const std::string& name) {
  std::string u = name;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

// Sixteen bytes at once (GCC and Clang vector types): the path check runs
// for every record of every load, so it looks at a path sixteen characters
// a step rather than one by one. A comparison gives 0xFF or 0 a lane.
using Lanes = uint8_t __attribute__((vector_size(16)));
using SignedLanes = int8_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Lanes LanesAt(const uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline Lanes Each(uint8_t b) { return Lanes{} + b; }

// The lanes of a comparison (0xFF or 0 each) as bits, lane i as bit i:
// one instruction where the processor has it, else the high bit of each
// byte gathered by a multiplication.
#if defined(__SSE2__)
using CharLanes = char __attribute__((vector_size(16)));
[[gnu::always_inline]] inline uint32_t LaneBits(Lanes m) { return uint32_t(__builtin_ia32_pmovmskb128(CharLanes(m))); }
#else
uint32_t LaneBits(Lanes m) {
  uint64_t halves[2];
  std::memcpy(halves, &m, sizeof halves);
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  constexpr uint64_t kGather = 0x0002040810204081ull;
  return uint32_t(((halves[0] & kHigh) * kGather) >> 56) | (uint32_t(((halves[1] & kHigh) * kGather) >> 56) << 8);
}
#endif

// Lanes from `low` up to, not including, low + n: c - low below n, moved
// by 80h into a signed comparison (one add and one compare).
[[gnu::always_inline]] inline Lanes InRange(Lanes c, uint8_t low, uint8_t n) {
  return Lanes(SignedLanes(c + Each(uint8_t(0x80 - low))) < (SignedLanes{} + int8_t(n - 0x80)));
}

// Lanes holding a character no DOS name holds: the controls and the blank,
// " * + , / : ; < = > ? [ ] | and DEL. Every other character is a DOS name
// character (code page 437 letters from 80h up included), the folder mark
// or the dot.
[[gnu::always_inline]] inline Lanes NotInPath(Lanes c) {
  return InRange(c, 0, 0x21) | Lanes(c == Each('"')) | InRange(c, '*', 3) | Lanes(c == Each('/')) |
         InRange(c, ':', 6) | Lanes(c == Each('[')) | Lanes(c == Each(']')) | Lanes(c == Each('|')) |
         Lanes(c == Each(0x7F));
}

// DbRecordPathPlain, written out where the load calls it for every record.
[[gnu::always_inline]] inline bool PathPlain(const uint8_t* record) {
  const uint8_t drive = uint8_t(record[0] & ~0x20);
  if (drive < 'A' || drive > 'Z' || record[1] != ':' || record[2] != '\\' || record[3] == '\\') return false;
  // The path runs from character 3 up to the first character no DOS name
  // holds, or to the field's end; steps of 16 find it. A step beyond
  // character 100 reads the record's own info field (its 200 bytes hold
  // every read), whose characters the step leaves out.
  uint32_t end = kPathField;
  for (uint32_t at = 3;; at += sizeof(Lanes)) {
    const Lanes c = LanesAt(record + at);
    const Lanes next = LanesAt(record + at + 1);
    const Lanes mark = Lanes(c == Each('\\')) | Lanes(c == Each('.'));
    const uint32_t stop = LaneBits(NotInPath(c));
    // Two folder marks or two dots in a row (an empty name, a climb to the
    // folder above), both within the field. The character that ends the
    // path is no mark, so a pair never reaches past the path.
    uint32_t twice = LaneBits(Lanes(c == next) & mark);
    const uint32_t pairsLeft = kPathField - 1 - at;
    if (pairsLeft < sizeof(Lanes)) twice &= (1u << pairsLeft) - 1;
    if (stop != 0) {
      end = at + uint32_t(__builtin_ctz(stop));
      if (end > kPathField) end = kPathField;
      if ((twice & ((1u << (end - at)) - 1)) != 0) return false;
      break;
    }
    if (twice != 0) return false;
    if (at + sizeof(Lanes) >= kPathField) break;
  }
  if (end == 3) return false;   // the drive's root is no song
  // Only blanks may follow the path (anything else, a blank inside
  // included, would split it into more arguments): steps of 16 from its
  // end, the last one the field's last 16 characters.
  constexpr uint32_t kLastStep = kPathField - sizeof(Lanes);
  Lanes blank = ~Lanes{};
  uint32_t at = end;
  for (; at < kLastStep; at += sizeof(Lanes)) blank &= Lanes(LanesAt(record + at) == Each(' '));
  if (at < kPathField) {
    const Lanes lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    blank &= Lanes(LanesAt(record + kLastStep) == Each(' ')) | Lanes(lane < Each(uint8_t(at - kLastStep)));
  }
  return LaneBits(blank) == 0xFFFF;
}

std::string Path(const std::string& name) { return Settings.DatabaseDir + name; }

std::string SongsWord() { return Settings.Songs; }

// Reads up to n bytes, taking as many reads as the file gives them in.
int32_t ReadFully(DosHandle h, char* buf, uint32_t n) {
  uint32_t got = 0;
  while (got < n) {
    const int32_t r = DosRead(h, buf + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += uint32_t(r);
  }
  return int32_t(got);
}

bool WriteAll(DosHandle h, const std::string& bytes) {
  return DosWrite(h, bytes.data(), uint32_t(bytes.size())) == int32_t(bytes.size());
}

void SaveFailed(DosHandle h, const std::string& temp) {
  if (h != kNoFile) DosClose(h);
  DosDelete(temp);
  MessageBox("Unable to save the database.", 2);
}

// The count of a file of 200-byte records: its records less record 0.
int32_t SongsInFile(int32_t length) {
  const int32_t n = length / int32_t(kRecord) - 1;
  return n > 0 ? n : 0;
}

}  // namespace

bool DbRecordPathPlain(const uint8_t* record) { return PathPlain(record); }

bool DbWriteFile(const std::string& name) {
  if (TotalSongs == 0) {
    LcdClear();
    LcdWriteLine(1, CentreText(Settings.ChoiceNo + " " + SongsWord() + "!"));
    AskOk(2);
    return false;
  }
  std::string temp;
  DosHandle h = DosCreateTemp(Settings.DatabaseDir, temp);
  if (h == kNoFile) {
    SaveFailed(kNoFile, temp);
    return false;
  }
  std::string block(kRecord, ' ');   // record 0
  block.reserve(kBlockRecords * kRecord + kRecord);
  for (uint16_t n = 1; n <= TotalSongs; ++n) {
    // The path, the 99 characters of the info text, and a blank.
    block += SongRecordMake(SongStoreGetPath(n), SongStoreGetInfo(n));
    if (block.size() >= kBlockRecords * kRecord || n == TotalSongs) {
      if (!WriteAll(h, block)) {
        SaveFailed(h, temp);
        return false;
      }
      block.clear();
    }
  }
  const bool closed = DosClose(h);
  if (!closed || !DosReplaceFile(temp, Path(name))) {
    SaveFailed(kNoFile, temp);
    return false;
  }
  // The file now holds what memory holds; nothing of it is left behind.
  if (UpperName(name) == DbShortLoad.name) DbShortLoad = DbShortLoadRecord();
  return true;
}

namespace {

// Appends those of `count` records lying back to back whose path is a
// plain DOS path, and counts the others in `skipped` (their bytes must
// never reach a command line as a program or extra arguments). Each record
// is looked at and copied into its slot in one go, while its bytes are at
// hand. The result is how many records were looked at: fewer than `count`
// when the store became full.
uint32_t AppendPlainRecords(const uint8_t* records, uint32_t count, uint32_t& skipped) {
  uint32_t taken = 0;
  while (taken < count) {
    uint32_t room = 0;
    uint8_t* slots = SongStoreFreeSlots(room);
    if (slots == nullptr) break;
    uint32_t filled = 0;
    for (; filled < room && taken < count; ++taken) {
      const uint8_t* record = records + size_t(taken) * kRecord;
      if (!PathPlain(record)) {
        ++skipped;
        continue;
      }
      uint8_t* slot = slots + filled * kSongSlotBytes;
      slot[0] = uint8_t(kRecord);
      std::memcpy(slot + 1, record, kRecord);
      ++filled;
    }
    TotalSongs = uint16_t(TotalSongs + filled);
    SongStoreFillSlots(filled);
  }
  return taken;
}

}  // namespace

void DbLoadFile(const std::string& name) {
  FrontEndState.DatabaseName = name;
  DosHandle h = DosOpen(Path(name), kOpenRead);
  if (h == kNoFile) {
    MessageBox("Database not found.", 2);
    return;
  }
  const int32_t length = DosFileSize(h);
  const int32_t songs = SongsInFile(length < 0 ? 0 : length);

  // What the store held before, to go back to if the file cannot be read.
  const uint16_t oldTotal = TotalSongs;
  const uint16_t oldPages = PagesStored;
  const int32_t oldFill = PageFill;

  SongStoreReloadLastPage();
  const int32_t dotEvery = 2 * int32_t(Settings.SearchBarCount);
  bool readError = DosSeek(h, int32_t(kRecord), kSeekSet) < 0;
  bool full = false;
  uint32_t skipped = 0;
  // The file is read in blocks of several pages (few reads, and a block
  // small enough to stay in the processor's cache); each record is copied
  // from the block into its slot. The block's bytes are all read before
  // they are looked at, so it is not cleared first.
  uint8_t* const block = gLoadBlock;
  const int32_t every = dotEvery < 0 ? -dotEvery : dotEvery;
  int32_t left = songs;
  while (left > 0 && !readError) {
    if (SongStoreFull()) {
      full = true;
      break;
    }
    const uint32_t want = uint32_t(left) < kLoadBlockRecords ? uint32_t(left) : kLoadBlockRecords;
    const int32_t got = ReadFully(h, reinterpret_cast<char*>(block), want * kRecord);
    if (got < 0) {
      readError = true;
      break;
    }
    const uint32_t records = uint32_t(got) / kRecord;
    const uint16_t before = TotalSongs;
    const uint32_t taken = AppendPlainRecords(block, records, skipped);
    // A dot at every multiple of dotEvery among the songs just added.
    if (every != 0)
      for (int32_t song = (before / every + 1) * every; song <= TotalSongs; song += every) LcdWriteText(".");
    left -= int32_t(taken);
    if (taken < records) {
      full = true;
      break;
    }
    // A file that became shorter than it was: the records not there are
    // skipped.
    if (records < want) break;
  }
  DosClose(h);
  SongStoreFlushPage();
  if (readError) {
    TotalSongs = oldTotal;
    PagesStored = oldPages;
    PageFill = oldFill;
    LcdCursorOff();
    MessageBox("Unable to read the database.", 2);
    return;
  }
  const uint32_t leftOut = full ? uint32_t(left) : 0;
  if (skipped + leftOut != 0) {
    DbShortLoad.name = UpperName(name);
    DbShortLoad.missing = skipped + leftOut;
  } else if (UpperName(name) == DbShortLoad.name) {
    DbShortLoad = DbShortLoadRecord();
  }
  if (skipped != 0) MessageBox(IntToText(int32_t(skipped)) + " records skipped: not a DOS path.", 2);
  if (full)
    MessageBox("Database full: 14800 songs at most. " + IntToText(int32_t(leftOut)) + " " + SongsWord() +
                   " left out.",
               2);
  LcdCursorOff();
  LcdWriteLine(2, CentreText(IntToText(TotalSongs) + " " + SongsWord() + "."));
}

int32_t DbCountRecords(const std::string& name) {
  DosHandle h = DosOpen(Path(name), kOpenRead);
  if (h == kNoFile) return 0;
  const int32_t length = DosFileSize(h);
  DosClose(h);
  return SongsInFile(length < 0 ? 0 : length);
}

void DbInfoCommand() {
  ScreenClearEffect();
  MessageBox(FrontEndState.DatabaseName + " - " + IntToText(TotalSongs) + " " + SongsWord() + ".", 2);
}

void DbLoadCommand() {
  LcdClear();
  HelpBox("Select the database to load. Database files have the extension .m3d", LcdLines);
  LcdWriteLine(1, Settings.Loading + "..");

  std::vector<std::string> list;
  std::vector<std::string> bases;
  DosSearchRec rec;
  bool found = DosFindFirst(Path("*.m3d"), 0, rec);
  while (found && bases.size() < kMaxListedFiles) {
    const std::string base = rec.name.size() > 4 ? rec.name.substr(0, rec.name.size() - 4) : std::string();
    bases.push_back(base);
    list.push_back(Cut(base + "(" + IntToText(DbCountRecords(base + ".m3d")) + ")", kListTextMax));
    found = DosFindNext(rec);
    if (bases.size() == 9) LcdGotoXY(2, 1);
    LcdWriteText(".");
  }
  if (found) DosFindClose(rec);

  LcdClear();
  const uint16_t count = uint16_t(bases.size());
  if (count == 0) {
    LcdWriteLine(1, Settings.ChoiceNo + " Databases.");
    AskOk(2);
    return;
  }
  list.push_back("-EXIT-");
  const uint16_t choice = ListChoose(list, uint16_t(count + 1));
  if (choice >= 1 && choice <= count) {
    LcdClear();
    LcdWriteLine(1, Settings.Loading + ".");
    // The file's own base name: an entry's text can hold a "(" of the name.
    DbLoadFile(bases[choice - 1] + ".m3d");
  }
  LcdCursorOff();
  Delay(1000);
  LcdClear();
}

namespace {

// Whether the database may be written to `name`: yes at once, unless that
// file lost records at its load, which the file would then lose for good;
// then the user is asked first.
bool DbSaveMayReplace(const std::string& name) {
  if (DbShortLoad.name.empty() || UpperName(name) != DbShortLoad.name) return true;
  LcdClear();
  LcdWriteLine(1, CentreText("Lose " + IntToText(int32_t(DbShortLoad.missing)) + " " + SongsWord() + "?"));
  return AskYesNo(2);
}

}  // namespace

void DbSaveCommand() {
  std::string& dbName = FrontEndState.DatabaseName;
  if (dbName != "No Name") {
    LcdClear();
    Delay(10);
    const size_t dot = dbName.find('.');
    LcdWriteLine(1, "Save as:" + (dot == std::string::npos ? std::string() : dbName.substr(0, dot)));
    if (AskYesNo(2) && DbSaveMayReplace(dbName)) {
      LcdClear();
      LcdWriteLine(1, "Saving.");
      DbWriteFile(dbName);
      return;
    }
  }
  LcdClear();
  LcdWriteLine(1, "Save " + IntToText(TotalSongs) + " " + SongsWord() + ".");
  LcdWriteLine(2, "Enter Filename:");
  Delay(2000);
  const std::string name = TextEntry();
  LcdClear();
  if (name.empty()) return;
  const std::string file = Cut(name.substr(0, 8) + ".m3d", 30);
  if (!DbSaveMayReplace(file)) {
    LcdClear();
    return;
  }
  LcdClear();
  LcdWriteLine(1, "Saving...");
  dbName = file;
  DbWriteFile(dbName);
}

void DbClearCommand() {
  LcdClear();
  LcdWriteLine(1, "Are you sure?");
  if (!AskYesNo(2)) return;
  SongStoreClear();
  FrontEndState.DatabaseName = "No Name";
  DbShortLoad = DbShortLoadRecord();
  LcdClear();
  LcdWriteLine(1, "Database Clear");
  AskOk(2);
}
