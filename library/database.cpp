// Writing, loading and counting database files, and the four database
// commands of the menus.
#include "library/database.h"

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
// The temporary file a database is written to before it replaces the old one.
constexpr const char* kTempName = "VELKDB.$$$";
// Room of the chooser; the last entry is the way back.
constexpr uint16_t kMaxListedFiles = kListMaxEntries - 1;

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

bool DbWriteFile(const std::string& name) {
  if (TotalSongs == 0) {
    LcdClear();
    LcdWriteLine(1, CentreText(Settings.ChoiceNo + " " + SongsWord() + "!"));
    AskOk(2);
    return false;
  }
  const std::string temp = Path(kTempName);
  DosHandle h = DosCreate(temp);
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
    const uint16_t before = TotalSongs;
    TotalSongs = uint16_t(TotalSongs + records);
    SongStoreCommitArea(records);
    if (dotEvery != 0)
      for (int32_t song = before + 1; song <= TotalSongs; ++song)
        if (song % dotEvery == 0) LcdWriteText(".");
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
  if (full) SongStoreFullMessage();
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

void DbSaveCommand() {
  std::string& dbName = FrontEndState.DatabaseName;
  if (dbName != "No Name") {
    LcdClear();
    Delay(10);
    const size_t dot = dbName.find('.');
    LcdWriteLine(1, "Save as:" + (dot == std::string::npos ? std::string() : dbName.substr(0, dot)));
    if (AskYesNo(2)) {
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
  LcdWriteLine(1, "Saving...");
  dbName = Cut(name.substr(0, 8) + ".m3d", 30);
  DbWriteFile(dbName);
}

void DbClearCommand() {
  LcdClear();
  LcdWriteLine(1, "Are you sure?");
  if (!AskYesNo(2)) return;
  SongStoreClear();
  FrontEndState.DatabaseName = "No Name";
  LcdClear();
  LcdWriteLine(1, "Database Clear");
  AskOk(2);
}
