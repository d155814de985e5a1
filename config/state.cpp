// The saved state: a few lines of text in velk.ini in the current folder.
#include "config/state.h"

#include <string>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/short_string.h"
#include "config/version.h"
#include "platform/bios/console.h"
#include "platform/dos/dos.h"

const char* StateVersionText = kVersionText;

namespace {

constexpr char kStateFile[] = "velk.ini";

// Reads the next line; a line missing at the end of the file reads as empty.
std::string NextLine(DosHandle h) {
  std::string line;
  if (!DosReadLine(h, line)) line.clear();
  return line;
}

// A flag line is set when it holds a "1" anywhere ("01" counts, "yes" not).
bool FlagOf(const std::string& line) { return line.find('1') != std::string::npos; }

bool WriteFlag(DosHandle h, bool flag) { return DosWriteLine(h, flag ? "1" : "0"); }

bool WriteState(DosHandle h) {
  bool ok = DosWriteLine(h, StateVersionText);
  ok = ok && DosWriteLine(h, FrontEndState.DatabaseName);
  ok = ok && WriteFlag(h, FrontEndState.HelpBoxes);
  ok = ok && WriteFlag(h, FrontEndState.UseGenres);
  for (int i = 0; ok && i < GenreGroupCount && i < kMaxTagEntries; ++i)
    ok = WriteFlag(h, GenreGroupList[i].tagged);
  for (int i = 0; ok && i < PlayOptionCount && i < kMaxTagEntries; ++i)
    ok = WriteFlag(h, PlayOptionList[i].tagged);
  ok = ok && WriteFlag(h, FrontEndState.LoopPlay);
  return ok;
}

}  // namespace

// The new file is written beside the old one (a fresh temporary file of this
// run) and put in its place only when it is whole, so a crash or a full disk
// never leaves a cut velk.ini.
void StateSave() {
  bool ok = false;
  std::string temp;
  const DosHandle h = DosCreateTemp("", temp);
  if (h != kNoFile) {
    const bool written = WriteState(h);
    // A close that fails may have lost the last bytes: no whole file either.
    const bool closed = DosClose(h);
    ok = written && closed && DosReplaceFile(temp, kStateFile);
    if (!ok) DosDelete(temp);
  }
  if (!ok) ConWriteLine("error writing velk.ini file.");
}

void StateLoad() {
  const DosHandle h = DosOpen(kStateFile, kOpenRead);
  if (h == kNoFile) {
    StateSave();
    return;
  }
  const std::string version = NextLine(h);
  FrontEndState.DatabaseName = NextLine(h);
  // Another version's file (an older velk, or remchk) gives only the name.
  if (version == StateVersionText) {
    FrontEndState.HelpBoxes = FlagOf(NextLine(h));
    FrontEndState.UseGenres = FlagOf(NextLine(h));
    for (int i = 0; i < GenreGroupCount && i < kMaxTagEntries; ++i)
      GenreGroupList[i].tagged = FlagOf(NextLine(h));
    for (int i = 0; i < PlayOptionCount && i < kMaxTagEntries; ++i)
      PlayOptionList[i].tagged = FlagOf(NextLine(h));
    FrontEndState.LoopPlay = FlagOf(NextLine(h));
  }
  DosClose(h);
}

void StateReset() { StateVersionText = kVersionText; }
