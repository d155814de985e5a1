// The playlist, its files and the playing commands.
#include "frontend/playlist.h"

#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/ini.h"
#include "config/settings.h"
#include "config/short_string.h"
#include "display/lcd.h"
#include "frontend/menu.h"
#include "frontend/shell.h"
#include "library/genres.h"
#include "library/scan.h"
#include "library/song_store.h"
#include "platform/bios/console.h"
#include "platform/dos/dos.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "ui/keys.h"
#include "ui/widgets.h"

// Keeps the playlist in memory, writes and reads it as M3U files, and starts the player on songs,
// lists or drives. Playlist is packed from the front, and the first entry with song 0 ends it, so
// every change must leave no gap. To play, a command puts a path into FrontEndState.FileInfo and
// runs a section of the menu file, whose PLAY entry can pick the path up as $FILEINFO. Files are
// written through M3uBegin, M3uWrite and M3uEnd, in that order, and playing goes ahead only if
// M3uEnd reports success.
SongListEntry Playlist[kSongListMax];

namespace {

constexpr char kPlaylistFile[] = "velk.m3u";
constexpr char kPlayAllFile[] = "velkall.m3u";
constexpr char kNamesFile[] = "fileinfo.cfg";
// One less than the 300 entries the chooser can show, which leaves room for the "-EXIT-" line.
constexpr uint16_t kSavedListsMax = 299;
constexpr size_t kListNameMax = 40;
// The length of a DOS file name without its extension.
constexpr size_t kSaveNameMax = 8;

// A playlist file being written: into the temporary file beside the target,
// which replaces the target only once every line is written.
struct M3uWriter {
  DosHandle handle = kNoFile;
  std::string temp;
  std::string target;
  // Once false after M3uBegin it stays false, so one failed line is enough to keep the target from
  // being replaced.
  bool ok = false;
};

// The folder part of a DOS path, up to and with its last backslash or colon.
std::string FolderOf(const std::string& path) {
  // "C:\LISTS\A.M3U" gives "C:\LISTS\", and a bare "A.M3U" gives an empty folder.
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool M3uBegin(M3uWriter& w, const std::string& target) {
  w.target = target;
  w.handle = DosCreateTemp(FolderOf(target), w.temp);
  w.ok = w.handle != kNoFile;
  return w.ok;
}

// After a failure the remaining lines are skipped, so callers can loop without checking each one
// and ask M3uEnd for the outcome.
void M3uWrite(M3uWriter& w, uint16_t song) {
  if (w.ok && !DosWriteLine(w.handle, PlaylistLineOf(song))) w.ok = false;
}

// The file is closed before it replaces the target, and a failed close counts as a failed write.
// On failure the temporary file is deleted and the target stays. A writer whose M3uBegin failed
// also gets false here, which PlaylistSave relies on.
bool M3uEnd(M3uWriter& w) {
  if (w.handle == kNoFile) return false;
  if (!DosClose(w.handle)) w.ok = false;
  w.handle = kNoFile;
  if (w.ok && !DosReplaceFile(w.temp, w.target)) w.ok = false;
  if (!w.ok) DosDelete(w.temp);
  return w.ok;
}

// Runs a play section with FileInfo already set and the play options built
// afresh.
void PlaySection(const std::string& section) {
  FrontEndState.PlayOptions.clear();
  BuildPlayOptions(FrontEndState.PlayOptions);
  // This walk may run inside another one and changes CurrentMenu; the outer MenuRun puts its own
  // section back when the command returns.
  MenuRun(section);
}

// A progress dot; the dot for item `count` (from 1) goes to line 2, column 1
// once `wrapAfter` items have been shown on line 1.
void ProgressDot(uint32_t count, uint32_t wrapAfter) {
  if (count == wrapAfter + 1) LcdGotoXY(2, 1);
  LcdWriteChar('.');
}

void ShowCreating() {
  LcdClear();
  LcdWriteLine(1, "Creating");
  LcdWriteLine(2, "Playlist...");
}

}  // namespace

// ---- The playlist --------------------------------------------------------------------

uint16_t PlaylistCount() {
  for (uint16_t i = 0; i < kSongListMax; ++i)
    if (Playlist[i].song == 0) return i;
  return kSongListMax;
}

// Appends without looking for duplicates, so a song can be in the list twice. A full list drops
// the song silently.
void PlaylistAdd(uint16_t song) {
  const uint16_t n = PlaylistCount();
  if (n >= kSongListMax) return;
  Playlist[n].song = song;
  Playlist[n].tagged = 0;
}

// Takes out the first occurrence only and moves the rest up: 5, 7, 9 without 7 becomes 5, 9, 0.
// Clearing the last slot matters for a full list, whose final song would otherwise stay there
// twice.
void PlaylistRemove(uint16_t song) {
  for (uint16_t i = 0; i < kSongListMax; ++i) {
    if (Playlist[i].song != song) continue;
    for (uint16_t j = i; j + 1 < kSongListMax; ++j) Playlist[j].song = Playlist[j + 1].song;
    Playlist[kSongListMax - 1].song = 0;
    return;
  }
}

void PlaylistClear() {
  for (SongListEntry& e : Playlist) e = SongListEntry();
}

// PlaylistLoadFile also removes spaces from the lines it reads; both sides must do the same for a
// saved line to find its song again.
std::string PlaylistLineOf(uint16_t song) { return RemoveChar(SongStoreGetPath(song), ' '); }

bool PlaylistWriteFile(const std::string& path, const uint16_t* songs, uint16_t lines) {
  M3uWriter w;
  if (!M3uBegin(w, path)) return false;
  for (uint16_t i = 0; i < lines; ++i) M3uWrite(w, songs[i]);
  return M3uEnd(w);
}

// ---- Playing ---------------------------------------------------------------------------

void PlaySingle(uint16_t song) {
  LcdClear();
  NumLockHandOver();
  // Must be set before the section runs, because the directives are expanded during the walk.
  FrontEndState.FileInfo = TrimLeft(SongStoreGetPath(song));
  PlaySection(FrontEndState.LoopPlay ? "Play Single Loop" : "Play Single");
}

void PlayListFile(const std::string& name) {
  LcdClear();
  FrontEndState.FileInfo = Settings.PlaylistDir + name;
  PlaySection("Play");
}

void PlayPlaylist() {
  const uint16_t n = PlaylistCount();
  // With nothing tagged the user picks a saved list instead.
  if (n == 0) {
    LcdClear();
    PlaylistChooseAndPlay();
    return;
  }
  ShowCreating();
  M3uWriter w;
  if (!M3uBegin(w, Settings.PlaylistDir + kPlaylistFile)) return;
  for (uint16_t i = 0; i < n; ++i) M3uWrite(w, Playlist[i].song);
  // If the file could not be written nothing is played, so an older list under that name is not
  // started by mistake.
  if (!M3uEnd(w)) return;
  PlayListFile(kPlaylistFile);
}

void PlayAll() {
  if (TotalSongs == 0) {
    LcdClear();
    MessageBox(Settings.ChoiceNo + " " + Settings.Songs + " in Database!", LcdLines);
    return;
  }
  ShowCreating();
  M3uWriter w;
  if (!M3uBegin(w, Settings.PlaylistDir + kPlayAllFile)) return;
  // The counter is wider than a song number because a 16-bit one would wrap from 65535 to 0 and
  // never pass a TotalSongs of 65535.
  for (uint32_t song = 1; song <= TotalSongs; ++song)
    if (GenreAllowed(SongStoreGetInfo(uint16_t(song)))) M3uWrite(w, uint16_t(song));
  if (!M3uEnd(w)) return;
  PlayListFile(kPlayAllFile);
}

std::string PlaylistChooseSaved() {
  LcdClear();
  LcdWriteLine(1, Settings.Loading + ".");
  IniOpen(kNamesFile);   // without it every list is shown by its file name
  std::vector<std::string> files;
  std::vector<std::string> shown;
  DosSearchRec rec;
  bool found = DosFindFirst(Settings.PlaylistDir + "*.m3u", 0, rec);
  while (found && files.size() < kSavedListsMax) {
    // Drops the four characters of the extension: "ROCK.M3U" becomes "ROCK". The callers add
    // ".m3u" again.
    const std::string file = Cut(rec.name.size() >= 4 ? rec.name.substr(0, rec.name.size() - 4) : "", kListNameMax);
    const std::string name = Cut(IniReadString("PlayList", rec.name), kListNameMax);
    files.push_back(file);
    shown.push_back(name.empty() ? file : name);
    ProgressDot(uint32_t(files.size()), 9);
    found = DosFindNext(rec);
  }
  // A match still pending here means the loop stopped at kSavedListsMax, with the search not yet
  // run to its end.
  if (found) DosFindClose(rec);
  IniClose();
  LcdClear();
  if (files.empty()) {
    LcdWriteLine(1, "No Lists Found!");
    Delay(1500);
    return {};
  }
  // Goes into both vectors so that their indexes keep matching.
  files.push_back("-EXIT-");
  shown.push_back("-EXIT-");
  const uint16_t count = uint16_t(shown.size());
  const uint16_t chosen = ListChoose(shown, count);
  // Choices count from 1 and the last is "-EXIT-": with three lists count is 4, so choice 2 gives
  // files[1] and choice 4 gives an empty name.
  if (chosen == 0 || chosen >= count) return {};
  return files[chosen - 1];
}

void PlaylistChooseAndPlay() {
  const std::string f = PlaylistChooseSaved();
  if (!f.empty()) PlayListFile(f + ".m3u");
}

// Adds to the songs already in the playlist and returns the new total; a file that cannot be
// opened leaves the list and the count unchanged.
uint16_t PlaylistLoadFile(const std::string& path) {
  uint16_t n = PlaylistCount();
  const DosHandle h = DosOpen(path, kOpenRead);
  if (h == kNoFile) return n;
  std::string line;
  uint32_t count = 0;
  uint16_t songs[kSongListMax];
  while (DosReadLine(h, line, 255)) {
    ProgressDot(++count, 8);
    // Once the list is full the remaining lines are still read, but only for their dots.
    if (n >= kSongListMax) continue;
    line = RemoveChar(line, ' ');
    if (line.empty()) continue;
    DosSearchRec rec;
    // A line is taken only if its file is found on disk, even when the database knows the song.
    if (!DosFindFirst(line, 0, rec)) continue;
    DosFindClose(rec);
    // Every song whose line is this one, in song order, from the store's
    // index of its songs' lines.
    const uint16_t found = SongStoreFindPath(line, songs, uint16_t(kSongListMax - n));
    // One line can stand for several songs, and all of them are added. The limit given to
    // SongStoreFindPath keeps n within kSongListMax.
    for (uint16_t k = 0; k < found; ++k) {
      Playlist[n].song = songs[k];
      Playlist[n].tagged = 0;
      ++n;
    }
  }
  DosClose(h);
  return n;
}

void PlaylistLoad() {
  const std::string f = PlaylistChooseSaved();
  if (f.empty()) return;
  LcdClear();
  LcdWriteLine(1, "Loading.");
  const uint16_t n = PlaylistLoadFile(Settings.PlaylistDir + f + ".m3u");
  LcdClear();
  // The number is the whole playlist: 10 songs already there and 5 from the file show as 15.
  LcdWriteLine(1, IntToText(n) + " " + Settings.Songs + " loaded.");
  LcdCursorOn();
  Delay(1500);
  LcdCursorOff();
  LcdClear();
}

void PlaylistSave() {
  const uint16_t n = PlaylistCount();
  if (n == 0) return;
  LcdClear();
  LcdWriteLine(1, "Save " + IntToText(n) + " songs.");
  LcdWriteLine(2, "Enter Filename:");
  Delay(2000);
  const std::string name = TextEntry();
  LcdClear();
  if (name.empty()) return;
  LcdWriteLine(1, "Saving.");
  // A longer name is cut to fit: "SUMMERSONGS" is saved as "SUMMERSO.m3u".
  const std::string file = Settings.PlaylistDir + Cut(name, kSaveNameMax) + ".m3u";
  ConWriteLine(file);
  M3uWriter w;
  if (M3uBegin(w, file)) {
    for (uint16_t i = 0; i < n; ++i) {
      M3uWrite(w, Playlist[i].song);
      ProgressDot(i + 1u, 9);
    }
  }
  // A list that could not be written is not reported as saved; an older
  // file of that name is kept as it was.
  const bool saved = M3uEnd(w);
  LcdClear();
  LcdWriteLine(1, saved ? "Done!" : "Not Saved!");
  Delay(1000);
  LcdClear();
}

void PlayDrive() {
  const std::string drive = DriveChoose();
  if (drive == "0") return;
  LcdClear();
  // No list file is written for a drive; the wildcard pattern, directories before the backslash
  // and files after it, goes to the section as FileInfo.
  FrontEndState.FileInfo = drive + "*.*\\*.*";
  PlaySection("Play Drive");
  LcdClear();
  LcdWriteLine(1, Settings.Loading);
}

void PlayerStart() {
  // Tested first because with an empty Player the text after it would be run as the program.
  if (ShellPlayerMissing()) return;
  LcdClear();
  LcdClear();
  LcdWriteLine(1, Settings.Loading + "...");
  SetNumLock(false);
  ShellRun(Settings.Player + " " + Settings.MPXPlaylistNormal);
}
