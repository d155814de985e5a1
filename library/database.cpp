// Writing, loading and counting database files, and the four database
// commands of the menus.
#include "library/database.h"

#include <cstring>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "config/short_string.h"
#include "display/lcd.h"
#include "frontend/ui/widgets.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/clock.h"
#include "platform/dos.h"

namespace {

constexpr uint32_t kRecord = 200;
// Records moved per file transfer: files are read and written in blocks of
// one page, never record by record.
constexpr uint32_t kBlockRecords = 200;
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

Lanes LanesAt(const uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Lanes Each(uint8_t b) { return Lanes{} + b; }

constexpr char kBlankField[kPathField + 1] =
    "                                                                                                    ";
static_assert(sizeof kBlankField == kPathField + 1);

// Lanes holding a character a DOS name may hold (code page 437 letters from
// 80h up included), the folder mark or the dot.
Lanes AllowedInPath(Lanes c) {
  const Lanes letter = Lanes(((c | Each(0x20)) - Each('a')) < Each(26));
  const Lanes digit = Lanes((c - Each('0')) < Each(10));
  const Lanes high = Lanes(c >= Each(0x80));
  const Lanes marks = Lanes(c == Each('\\')) | Lanes(c == Each('.'));
  // ! # $ % & ' ( ) - @ ^ _ ` { } ~
  const Lanes signs = Lanes(c == Each('!')) | Lanes((c - Each('#')) < Each(7)) | Lanes(c == Each('-')) |
                      Lanes(c == Each('@')) | Lanes((c - Each('^')) < Each(3)) | Lanes(c == Each('{')) |
                      Lanes((c - Each('}')) < Each(2));
  return letter | digit | high | marks | signs;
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

bool DbRecordPathPlain(const uint8_t* record) {
  const uint8_t drive = uint8_t(record[0] & ~0x20);
  if (drive < 'A' || drive > 'Z' || record[1] != ':' || record[2] != '\\' || record[3] == '\\') return false;
  // The path ends at its first blank; only blanks may follow (a blank
  // inside would split it into more arguments).
  const void* blank = std::memchr(record + 3, ' ', kPathField - 3);
  const uint32_t end = blank == nullptr ? kPathField : uint32_t(static_cast<const uint8_t*>(blank) - record);
  if (end == 3) return false;   // the drive's root is no song
  if (std::memcmp(record + end, kBlankField, kPathField - end) != 0) return false;
  const Lanes lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const Lanes endLanes = Each(uint8_t(end));
  Lanes bad = {};
  // Steps of 16 over the path; a last step beyond 100 reads the record's
  // own info field (its 200 bytes hold every read).
  for (uint32_t at = 3; at < end; at += sizeof(Lanes)) {
    const Lanes c = LanesAt(record + at);
    const Lanes next = LanesAt(record + at + 1);
    const Lanes pos = lane + uint8_t(at);
    const Lanes mark = Lanes(c == Each('\\')) | Lanes(c == Each('.'));
    // A character no DOS name holds, or two folder marks or two dots in a
    // row (an empty name, a climb to the folder above).
    bad |= Lanes(pos < endLanes) & ~AllowedInPath(c);
    bad |= Lanes(pos + Each(1) < endLanes) & Lanes(c == next) & mark;
  }
  uint64_t halves[2];
  std::memcpy(halves, &bad, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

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
  // Records are read page by page straight into the store's page buffer.
  int32_t left = songs;
  while (left > 0 && !readError) {
    uint32_t room = 0;
    uint8_t* area = SongStoreAppendArea(room);
    if (area == nullptr) {
      full = true;
      break;
    }
    const uint32_t want = uint32_t(left) < room ? uint32_t(left) : room;
    const int32_t got = ReadFully(h, reinterpret_cast<char*>(area), want * kRecord);
    if (got < 0) {
      readError = true;
      break;
    }
    const uint32_t records = uint32_t(got) / kRecord;
    // A record whose path is not a plain DOS path is left out, so that its
    // bytes never reach a command line as a program or extra arguments.
    uint32_t kept = 0;
    for (uint32_t r = 0; r < records; ++r) {
      uint8_t* record = area + r * kRecord;
      if (!DbRecordPathPlain(record)) {
        ++skipped;
        continue;
      }
      if (kept != r) std::memmove(area + kept * kRecord, record, kRecord);
      ++kept;
    }
    const uint16_t before = TotalSongs;
    TotalSongs = uint16_t(TotalSongs + kept);
    SongStoreCommitArea(kept);
    // A dot at every multiple of dotEvery among the songs just added.
    const int32_t every = dotEvery < 0 ? -dotEvery : dotEvery;
    if (every != 0)
      for (int32_t song = (before / every + 1) * every; song <= TotalSongs; song += every) LcdWriteText(".");
    // A file that became shorter than it was: the records not there are
    // skipped.
    if (records < want) break;
    left -= int32_t(records);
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
