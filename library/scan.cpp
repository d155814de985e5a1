// Drive and folder scanning. Each folder is read with one directory search
// into a list of its audio files and subfolders; counting, adding and the
// folder browser then work from that list. Taking the files of a character
// of ScanNameOrder from the list in the order the search gave them is what
// one search per character would give, at a fraction of the searches, and no
// search stays open while the walk goes down into a subfolder. A last pass
// over the list takes the names that begin with none of those characters,
// so that adding and listing take every name counting takes.
#include "library/scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "config/short_string.h"
#include "display/lcd.h"
#include "library/database.h"
#include "library/song_store.h"
#include "library/tag_read.h"
#include "platform/dos/dos.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "ui/keys.h"
#include "ui/widgets.h"

const char* const AudioExtensions[kAudioExtensionCount] = {
    ".MP3", ".MP2", ".APE", ".WAV", ".AC3", ".MPC", ".AAC", ".OGG", ".FLA", ".M4A", ".OPU",
};

namespace {

// The path field of a song record; a longer path would be stored cut.
constexpr size_t kPathMax = 100;
constexpr size_t kBrowserTextMax = 40;
constexpr char kBlankEntry[] = "        ";
// Normal, read-only and archive files (21h) and folders (10h) in one search;
// hidden and system entries are not returned.
constexpr uint8_t kScanAttr = kAttrArchive | kAttrReadOnly | kAttrDirectory;

struct FolderEntry {
  std::string name;
  bool folder;
};

// The audio files and the subfolders (not beginning with ".") of `path`, in
// the order the directory search returns them.
std::vector<FolderEntry> ScanReadFolder(const std::string& path) {
  std::vector<FolderEntry> entries;
  DosSearchRec rec;
  bool found = DosFindFirst(path + "*.*", kScanAttr, rec);
  while (found) {
    if (rec.attr & kAttrDirectory) {
      if (!rec.name.empty() && rec.name[0] != '.') entries.push_back({rec.name, true});
    } else if (ScanIsAudioName(rec.name)) {
      entries.push_back({rec.name, false});
    }
    found = DosFindNext(rec);
  }
  return entries;
}

// Whether a path fits the record; a folder path too long for any file name
// is not gone into either.
bool PathFits(const std::string& path) { return path.size() <= kPathMax; }

// ---- What the walks of this run learned of each folder --------------------------------
//
// A folder listed in full leaves its mark: its stamp (DosFolderStamp, taken
// before the listing, so the names seen are at least that new) and its
// audio files whose paths fit, as a count and a sum of their path keys.
// A later walk that finds the same settled stamp knows those files without
// a look at any entry: the counts take them from the mark, and an Add
// passes the folder over when the store's songs of that folder are exactly
// those files (SongStoreFolderSongs, from the path index, which follows
// every clear, load, sort and change of the store). Its subfolders are
// still walked, each judged by its own stamp.
struct FolderMark {
  uint64_t key = 0;      // SongPathKey of the folder's path; 0: a free slot
  uint64_t stamp = 0;    // the folder's stamp folded into one key
  uint64_t keySum = 0;   // the sum of SongPathKey over its files
  uint32_t files = 0;
  uint32_t subfolders = 0;   // none: the folder is not even listed again
};
struct MarkTable {
  std::vector<FolderMark> slots;   // open addressing, a power of two
  uint32_t used = 0;
};
MarkTable gMarks;

uint64_t StampKey(const DosStamp& st) {
  uint64_t h = uint64_t(st.changeNs) * 0x9e3779b97f4a7c15ull;
  h = (h ^ st.device) * 0xff51afd7ed558ccdull;
  h = (h ^ st.inode) * 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 29;
  return h == 0 ? 1 : h;
}

FolderMark* MarkSlot(uint64_t key, bool make) {
  MarkTable& t = gMarks;
  if (t.slots.empty()) {
    if (!make) return nullptr;
    t.slots.assign(256, {});
  }
  if (make && (t.used + 1) * 2 > t.slots.size()) {
    std::vector<FolderMark> old(t.slots.size() * 2);
    std::swap(old, t.slots);
    const size_t mask = t.slots.size() - 1;
    for (const FolderMark& m : old) {
      if (m.key == 0) continue;
      size_t i = m.key & mask;
      while (t.slots[i].key != 0) i = (i + 1) & mask;
      t.slots[i] = m;
    }
  }
  const size_t mask = t.slots.size() - 1;
  size_t i = key & mask;
  while (t.slots[i].key != 0 && t.slots[i].key != key) i = (i + 1) & mask;
  if (t.slots[i].key == 0) {
    if (!make) return nullptr;
    t.slots[i].key = key;
    ++t.used;
  }
  return &t.slots[i];
}

// Whether the store's songs of `path` are exactly the files of its mark.
bool StoreHoldsMarked(const std::string& path, const FolderMark& m) {
  uint32_t count = 0;
  uint64_t keySum = 0;
  return SongStoreFolderSongs(path, count, keySum) && count == m.files && keySum == m.keySum;
}

// The entries of `path` for a walk: all of them (false), or, for a folder
// whose mark still holds (and, with `forAdd`, whose files are all songs
// already), its subfolders alone (true). `own` gets its audio files whose
// paths fit, either way.
bool ViewFolder(const std::string& path, bool forAdd, std::vector<FolderEntry>& entries, uint32_t& own) {
  DosStamp st;
  const bool stamped = DosFolderStamp(path, st) && st.settled;
  const uint64_t key = SongPathKey(path);
  if (stamped) {
    const FolderMark* m = MarkSlot(key, false);
    if (m != nullptr && m->stamp == StampKey(st) && (!forAdd || StoreHoldsMarked(path, *m))) {
      entries.clear();
      own = m->files;
      if (m->subfolders == 0) return true;
      std::vector<std::string> subfolders;
      if (DosListSubfolders(path, subfolders)) {
        for (std::string& name : subfolders) entries.push_back({std::move(name), true});
        return true;
      }
    }
  }
  entries = ScanReadFolder(path);
  own = 0;
  uint64_t keySum = 0;
  uint32_t subfolders = 0;
  for (const FolderEntry& e : entries) {
    if (e.folder) {
      ++subfolders;
      continue;
    }
    const std::string file = path + e.name;
    if (!PathFits(file)) continue;
    ++own;
    keySum += SongPathKey(file);
  }
  if (stamped) {
    FolderMark* m = MarkSlot(key, true);
    m->stamp = StampKey(st);
    m->keySum = keySum;
    m->files = own;
    m->subfolders = subfolders;
  } else if (FolderMark* m = MarkSlot(key, false)) {
    m->stamp = 0;   // no stamp matches it
  }
  return false;
}

// Whether a name's first character has a pass of its own in ScanNameOrder.
bool InNameOrder(char first) { return first != '\0' && std::strchr(kScanNameOrder, first) != nullptr; }

// The folders (`folders`) or the files of `entries` in the order adding and
// listing take them: a pass for each character of ScanNameOrder, each in
// the order of the search, then one pass, in the order of the search, over
// the names that begin with none of those characters ("#", "$", "&", "'",
// "@", "~" of a hashed short name, ...). `take` returns false to stop; the
// result is false when it did.
template <typename Take>
bool ForEachInScanOrder(const std::vector<FolderEntry>& entries, bool folders, Take take) {
  for (const char* c = kScanNameOrder; *c != '\0'; ++c) {
    for (const FolderEntry& e : entries) {
      if (e.folder != folders || e.name[0] != *c) continue;
      if (!take(e)) return false;
    }
  }
  for (const FolderEntry& e : entries) {
    if (e.folder != folders || InNameOrder(e.name[0])) continue;
    if (!take(e)) return false;
  }
  return true;
}

// The own audio files of `path` and those of the whole tree below it, in one
// walk (16 bits each, wrapping as DOS counts).
void ScanCountPair(const std::string& path, uint16_t& own, uint16_t& all) {
  std::vector<FolderEntry> entries;
  uint32_t files = 0;
  ViewFolder(path, false, entries, files);
  own = uint16_t(files);
  all = own;
  for (const FolderEntry& e : entries) {
    const std::string sub = path + e.name + "\\";
    if (!e.folder || !PathFits(sub)) continue;
    uint16_t subOwn, subAll;
    ScanCountPair(sub, subOwn, subAll);
    all = uint16_t(all + subAll);
  }
}

// ---- Adding ------------------------------------------------------------------------

// Set when the store refused a song: the walk stops.
bool ScanStoreFull = false;
// The songs the running ScanAddFolder has added.
uint16_t ScanAdded = 0;

void ScanAddSong(const std::string& path) {
  if (!PathFits(path)) return;
  // A song already in the store stays once: one look-up in the path index.
  if (SongStoreHasPath(path)) return;
  if (SongStoreFull()) {
    ScanStoreFull = true;
    return;
  }
  TotalSongs = uint16_t(TotalSongs + 1);
  std::string info = TagRead(path);
  if (info == kNoTag) info = Settings.ChoiceNo + " ID3 Tag-" + path;
  if (SongStoreAppend(SongRecordMake(path, info))) {
    ++ScanAdded;
  } else {
    ScanStoreFull = true;
  }
}

void ScanAddTree(const std::string& path, bool recurse) {
  std::vector<FolderEntry> entries;
  uint32_t files = 0;
  // A folder whose files are all songs already, unchanged since, is passed
  // over: only its subfolders come back.
  ViewFolder(path, true, entries, files);
  const bool done = ForEachInScanOrder(entries, false, [&path](const FolderEntry& e) {
    ScanAddSong(path + e.name);
    return !ScanStoreFull;
  });
  if (!done || !recurse) return;
  ForEachInScanOrder(entries, true, [&path](const FolderEntry& e) {
    const std::string sub = path + e.name + "\\";
    if (PathFits(sub)) ScanAddTree(sub, true);
    return !ScanStoreFull;
  });
}

// ---- Drives -------------------------------------------------------------------------

// The current drive and folder, as a path to change back to (C:\MUSIC).
std::string CurrentDirectory() {
  const char letter = char('A' + DosGetDrive());
  return std::string(1, letter) + ":\\" + DosGetCurDir(0);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Changes the current folder and, for a path with a drive letter, the
// current drive, as changing directory does for a DOS program.
bool ChangeDirectory(const std::string& path) {
  if (!DosChDir(path)) return false;
  if (path.size() >= 2 && path[1] == ':') DosSelectDisk(uint8_t(Upper(path[0]) - 'A'));
  return true;
}

std::string DriveRoot(char letter) { return std::string(1, letter) + ":\\"; }

// The last drive letter offered: letter number DosDriveCount() (A = 1).
char LastDriveLetter() { return char('A' + std::min<int>(DosDriveCount(), 26) - 1); }

// ---- The browser ---------------------------------------------------------------------

struct BrowserRecord {
  std::vector<std::string> list;    // the entries shown, 40 characters each
  std::vector<std::string> names;   // the folder of each folder entry
  uint16_t count = 0;               // entries that can be chosen
  uint16_t cursor = 1;
  std::string current;              // "" while the drives are shown
  std::string previous;
};

void BrowserAdd(BrowserRecord& b, const std::string& text, const std::string& name) {
  if (b.count >= kListMaxEntries) return;
  const std::string entry = Cut(text, kBrowserTextMax);
  if (b.count < b.list.size()) {
    b.list[b.count] = entry;
  } else {
    b.list.push_back(entry);
  }
  b.names.resize(b.count);
  b.names.push_back(name);
  ++b.count;
}

// The window of LcdLines entries from the cursor on, held at the last
// entries near the end; ">" marks the cursor entry.
void BrowserDraw(const BrowserRecord& b) {
  LcdClear();
  // A folder without subfolders shows its two blank entries.
  const int n = b.count == 0 ? int(b.list.size()) : b.count;
  const int lines = LcdLines;
  int top = b.cursor;
  if (n >= lines && b.cursor > n - lines + 1) top = n - lines + 1;
  for (int k = 1; k <= lines; ++k) {
    const int entry = top + k - 1;
    if (entry >= 1 && entry <= n) {
      LcdWriteLine(uint8_t(k), (entry == b.cursor ? ">" : " ") + b.list[size_t(entry - 1)]);
    } else {
      LcdWriteLine(uint8_t(k), Spaces(LcdLength));
    }
  }
}

void BrowserShowDrives(BrowserRecord& b) {
  LcdClear();
  LcdWriteLine(1, CentreInLine("Scanning"));
  LcdWriteLine(2, CentreInLine("Drives..."));
  b.list.clear();
  b.names.clear();
  b.count = 0;
  const std::string here = CurrentDirectory();
  const char last = LastDriveLetter();
  for (char letter = 'C'; letter <= last; ++letter) {
    const std::string root = DriveRoot(letter);
    if (!ChangeDirectory(root)) continue;
    uint16_t own, all;
    ScanCountPair(root, own, all);
    BrowserAdd(b, std::string(1, letter) + " drive (" + IntToText(all) + ")", root);
  }
  ChangeDirectory(here);
  BrowserAdd(b, "Exit", "");
  b.cursor = 1;
  BrowserDraw(b);
}

void BrowserShowFolders(BrowserRecord& b) {
  LcdClear();
  LcdCursorOff();
  LcdWriteLine(1, Settings.Loading + "...");
  Delay(200);
  b.list.assign(2, kBlankEntry);
  b.names.clear();
  b.count = 0;
  b.cursor = 1;
  std::vector<FolderEntry> entries;
  uint32_t files = 0;
  ViewFolder(b.current, false, entries, files);
  ForEachInScanOrder(entries, true, [&b](const FolderEntry& e) {
    const std::string f = b.current + e.name + "\\";
    uint16_t own = 0, all = 0;
    if (PathFits(f)) ScanCountPair(f, own, all);
    BrowserAdd(b, e.name + "(" + IntToText(own) + "/" + IntToText(all) + ")", e.name);
    return true;
  });
  BrowserDraw(b);
}

// Whether a folder has a subfolder to go into.
bool HasSubfolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  uint32_t files = 0;
  ViewFolder(folder, false, entries, files);
  for (const FolderEntry& e : entries)
    if (e.folder) return true;
  return false;
}

}  // namespace

bool ScanIsAudioName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string ext = name.substr(name.size() - 4);
  for (const char* a : AudioExtensions)
    if (ext == a) return true;
  return false;
}

uint16_t ScanCountSongs(const std::string& path, bool recurse) {
  uint16_t own, all;
  if (!recurse) {
    std::vector<FolderEntry> entries;
    uint32_t files = 0;
    ViewFolder(path, false, entries, files);
    return uint16_t(files);
  }
  ScanCountPair(path, own, all);
  return all;
}

uint16_t ScanAddFolder(const std::string& path, bool recurse) {
  ScanStoreFull = false;
  ScanAdded = 0;
  // The songs already in the store, each found by one look-up from here on.
  SongStoreIndexPaths();
  ScanAddTree(path, recurse);
  if (ScanStoreFull) SongStoreFullMessage();
  ScanStoreFull = false;
  return ScanAdded;
}

uint8_t DosDriveCount() { return DosSelectDisk(DosGetDrive()); }

std::string ScanChooseFolder() {
  const SettingsRecord& s = Settings;
  BrowserRecord b;
  b.list.reserve(kListMaxEntries);
  bool showDrives = true;
  bool showFolders = false;
  uint8_t key = 0;
  do {
    if (showDrives) {
      BrowserShowDrives(b);
      showDrives = false;
    }
    if (showFolders) {
      BrowserShowFolders(b);
      showFolders = false;
    }
    const bool onDrives = b.current.empty();
    key = 0;
    // A script digit chooses that entry at once; one beyond the list is no
    // choice here and stays in the script. Another script key stands for a
    // key press unless a real key waits.
    if (!ScriptEmpty()) {
      const uint8_t c = uint8_t(Upper(char(ScriptPeek())));
      if (c >= '1' && c <= '9') {
        if (c - '0' <= b.count) {
          ScriptAdvance();
          b.cursor = uint16_t(c - '0');
          key = s.EnterChar;
          continue;
        }
      } else {
        key = c;
      }
    }
    if (KeyWaiting()) key = KeyRead();
    if (key == s.UpChar && b.cursor > 1) {
      --b.cursor;
      BrowserDraw(b);
    } else if (key == s.DownChar && b.cursor < b.count) {
      ++b.cursor;
      BrowserDraw(b);
    } else if (key == s.LeftChar) {
      b.current = b.previous;
      if (b.current.empty()) {
        showDrives = true;
      } else {
        showFolders = true;
      }
    } else if (key == s.RightChar && b.count > 0) {
      if (onDrives) {
        // "Exit" is no drive.
        if (b.cursor < b.count) {
          b.previous.clear();
          b.current = b.names[b.cursor - 1];
          showFolders = true;
        }
      } else {
        const std::string f = b.current + b.names[b.cursor - 1] + "\\";
        if (HasSubfolder(f)) {
          b.previous = b.current;
          b.current = f;
          showFolders = true;
        }
      }
    }
    Delay(10);
  } while (key != s.EnterChar && key != s.ExitChar);

  if (key == s.EnterChar) {
    if (b.current.empty()) {
      if (b.cursor >= b.count) {
        key = s.ExitChar;
      } else {
        b.current = b.names[b.cursor - 1];
      }
    } else if (b.count > 0) {
      b.current += b.names[b.cursor - 1] + "\\";
    }
    // Enter on a folder without subfolders chooses that folder itself.
  }
  if (key == s.ExitChar) b.current.clear();
  return b.current;
}

namespace {

// The chooser's counts, the count before "Add subfolders?" and the add walk
// go through the same folders: their listings are kept for the whole
// command, and given up to the usual size once it ends.
struct ListingsHeld {
  ListingsHeld() { DosHoldListings(true); }
  ~ListingsHeld() { DosHoldListings(false); }
  ListingsHeld(const ListingsHeld&) = delete;
  ListingsHeld& operator=(const ListingsHeld&) = delete;
};

}  // namespace

void ScanAddCommand() {
  const ListingsHeld held;
  LcdClear();
  const std::string folder = ScanChooseFolder();
  if (folder.empty()) return;
  LcdClear();
  LcdWriteLine(1, Settings.Loading + "...");
  uint16_t without, with;
  ScanCountPair(folder, without, with);
  HelpBox("Choose if you want to recurse folders.", LcdLines);
  HelpBox("Doing so will add " + IntToText(with) + " songs, while " + IntToText(without) + " songs without.",
          LcdLines);
  LcdClear();
  LcdWriteLine(1, CentreText("Add subfolders?"));
  const bool recurse = AskYesNo(2);
  LcdClear();
  LcdWriteLine(1, "Adding " + IntToText(recurse ? with : without) + " files.");
  SongStoreReloadLastPage();
  const uint16_t added = ScanAddFolder(folder, recurse);
  SongStoreFlushPage();
  // The new songs only: those already in the database are not added again.
  LcdClear();
  LcdWriteLine(1, CentreText(IntToText(added) + " " + Settings.Songs + " added."));
  Delay(1000);
  LcdClear();
  LcdWriteLine(1, "Save changes?");
  if (AskYesNo(2)) DbSaveCommand();
}

std::string DriveChoose() {
  std::vector<std::string> list;
  list.reserve(kListMaxEntries);
  const std::string here = CurrentDirectory();
  const char last = LastDriveLetter();
  for (char letter = 'C'; letter <= last; ++letter) {
    if (ChangeDirectory(DriveRoot(letter))) {
      list.push_back(std::string(1, letter) + " drive");
    } else {
      ChangeDirectory(here);
    }
  }
  ChangeDirectory(here);
  list.push_back("Exit");
  const uint16_t count = uint16_t(list.size());
  const uint16_t choice = ListChoose(list, count);
  if (choice == 0 || choice == count) return "0";
  return DriveRoot(list[choice - 1][0]);
}

void ScanReset() {
  ScanStoreFull = false;
  ScanAdded = 0;
  MarkTable none;
  std::swap(gMarks, none);
}
