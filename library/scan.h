// Filling the song database from the disks: counting and adding the audio
// files of a folder (and its subfolders), the drive and folder browser of the
// add-songs command, the add-songs command itself, and the plain drive
// chooser of the play-drive command.
//
// A folder path ends with a backslash (C:\ or C:\MUSIC\). Adding takes a
// folder's own files first, grouped by first character in ScanNameOrder,
// then in one more pass the names beginning with any other character ("#",
// "$", "&", "'", "@", "~": the hashed short names of names with no letter
// in code page 437 begin with "~"), each group in the order of the
// directory search; then its subfolders depth-first in the same order. The
// folder browser lists folders in that order too. Counting, adding and
// listing take every name, so the counts shown are the songs added (a song
// already in the store excepted). Each folder is listed once by one
// directory search and the walk works from that list, so folders nest as
// deep as the paths allow. A later walk in the same run passes over a folder
// whose change time has not moved and whose files are all songs in the store
// already (its subfolders still walked, each by its own stamp); the counts
// shown come from the same record.
#pragma once

#include <cstdint>
#include <string>

// The first characters adding and listing go through, in order (Z before Y).
constexpr char kScanNameOrder[] = "()_-!0123456789ABCDEFGHIJKLMNOPQRSTUVWXZY";

// The audio extensions, in the order they are tested (the nine of old, then
// .M4A and .OPU).
constexpr int kAudioExtensionCount = 11;
extern const char* const AudioExtensions[kAudioExtensionCount];

// Whether the last four characters of a DOS name are an audio extension.
bool ScanIsAudioName(const std::string& name);

// The audio files of `path`, with recurse those of all its subfolders too
// (folders whose names begin with "." are skipped). 16 bits, as DOS counts.
uint16_t ScanCountSongs(const std::string& path, bool recurse);

// Adds the audio files of `path` (with recurse, of its subfolders too) to
// the database, each with the info text of its tag or the untagged form,
// and gives the number of songs added. A file whose path is already a
// song's is not added again (one look-up in the store's path index, which
// this brings up to date first: SongStoreIndexPaths).
// Runs inside a run of appends (SongStoreReloadLastPage .. SongStoreFlushPage).
// A file whose full path does not fit the 100 characters of a song record
// is left out. When the store is full the adding stops with its message.
uint16_t ScanAddFolder(const std::string& path, bool recurse);

// The drive and folder browser: the chosen folder (D:\ for a whole drive,
// C:\MUSIC\ROCK\ for a folder), or "" when the user leaves.
std::string ScanChooseFolder();

// Menu command 22: choose a folder, ask about subfolders, add the songs,
// tell how many were added ("3 songs added.", a second, the songs already
// in the database not counted), offer to save the database.
void ScanAddCommand();

// The drives C: up to the last drive that can be entered, and "Exit": the
// chosen drive's root (D:\), or "0" for "Exit". Used by command 51.
std::string DriveChoose();

// The number of logical drives (LASTDRIVE): DOS function 0Eh on the current
// drive.
uint8_t DosDriveCount();

// Back to the state at program start (the simulated PC calls it before each test).
void ScanReset();
