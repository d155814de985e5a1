// DOS services of the small PC: drives, 8.3 names, find first/next, the
// current drive and folder, files and text lines, the environment.
//
// Drive letters are host folders (machine setting VELK_DRIVES, default C =
// the current folder). Every host name shows as an upper-case 8.3 name; a
// name that does not fit gets a short name that depends on the host name
// alone, so stored databases and playlists keep pointing at the same file.
// Paths are resolved case-insensitively through these names and never leave
// their drive's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS error codes, as interrupt 21h returns them in AX.
enum : uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInvalidDrive = 15,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosSeekError = 25,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosFileExists = 80,
};

// The error of the last DOS service that failed (kDosOk after a success).
uint16_t DosLastError();

// ---- Drives and folders ------------------------------------------------------
// Drive numbers: 0 = A, 1 = B, 2 = C ...

uint8_t DosGetDrive();
// Makes `drive` current when it is mapped; returns the number of logical
// drives (LASTDRIVE) either way, as function 0Eh does.
uint8_t DosSelectDisk(uint8_t drive);
bool DosDriveMapped(uint8_t drive);
// Maps `drive` to a host folder, as a device drive (a CD drive) does when
// its disc changes; "" leaves the letter there with nothing in it (no disc).
// The drive's current folder goes back to its root.
void DosMapDrive(uint8_t drive, std::string_view hostFolder);
// Changes the current folder of the drive named in `path` (or of the current
// drive); false with kDosPathNotFound when the folder does not exist.
bool DosChDir(std::string_view path);
// The current folder of `drive` (0 = default, 1 = A, as function 47h):
// without drive letter and leading backslash, "" at the root.
std::string DosGetCurDir(uint8_t drive = 0);
bool DosMkDir(std::string_view path);

// ---- Find first / next ---------------------------------------------------------

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DosSearchRec {
  uint8_t attr = 0;
  uint16_t time = 0;     // DOS packed time of the last change
  uint16_t date = 0;     // DOS packed date
  uint32_t size = 0;
  std::string name;      // 8.3 name as DOS shows it, e.g. "01SONG~1.FLA"
  int16_t slot = -1;     // the search this record continues (platform's own)
};

// `pattern` is a DOS path whose last part may hold the wildcards * and ?
// ("C:\MUSIC\*.*", "*.MP3"). Directories, hidden and system entries are
// returned only when `attr` asks for them; read-only and archive files always.
bool DosFindFirst(std::string_view pattern, uint8_t attr, DosSearchRec& rec);
bool DosFindNext(DosSearchRec& rec);
// Releases the search early (a finished search releases itself).
void DosFindClose(DosSearchRec& rec);

// ---- Files ---------------------------------------------------------------------

using DosHandle = int16_t;            // -1 = no file
constexpr DosHandle kNoFile = -1;

enum : uint8_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };
enum : uint8_t { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };

DosHandle DosOpen(std::string_view path, uint8_t mode);
DosHandle DosCreate(std::string_view path);        // creates or truncates
// Creates a fresh temporary file in `folder` (a DOS folder path, "" = the
// current folder) under this program's own name (DosTempName), as DOS
// function 5Ah does; `path` gets the file's DOS path. Whatever stood under
// that name before is removed first, never reused.
DosHandle DosCreateTemp(std::string_view folder, std::string& path);
// The temporary file name of this program run, e.g. "VK0001A3.$$$": no two
// programs running at once share one.
std::string DosTempName();
bool DosClose(DosHandle h);
// Bytes read (0 at the end of the file), or -1 on error.
int32_t DosRead(DosHandle h, void* buf, uint32_t n);
// Bytes written, or -1 on error.
int32_t DosWrite(DosHandle h, const void* buf, uint32_t n);
// The new position, or -1 on error.
int32_t DosSeek(DosHandle h, int32_t offset, uint8_t whence);
int32_t DosFileSize(DosHandle h);
bool DosDelete(std::string_view path);
bool DosRename(std::string_view from, std::string_view to);   // fails if `to` exists
// Puts a finished file in the place of another in one step: `target` is
// either the old file or the whole new one, never a cut file.
bool DosReplaceFile(std::string_view temp, std::string_view target);
bool DosFileExists(std::string_view path);   // a file, not a folder

// Text lines. A line ends at CR LF; a CR alone also ends a line and an LF
// directly after a CR is skipped; Ctrl-Z (26) ends the file. A file that holds
// no CR at all (written by a Linux tool) ends its lines at LF instead. A line
// longer than `max` is cut and the rest of it skipped. False at end of file.
bool DosReadLine(DosHandle h, std::string& line, size_t max = 255);
// Writes the text followed by CR LF.
bool DosWriteLine(DosHandle h, std::string_view text);

// ---- Environment ----------------------------------------------------------------

// A variable of the program's environment ("" when it is not set).
std::string DosGetEnv(std::string_view name);

// ---- Folder stamps (dos_stamp.cpp) -----------------------------------------------

// A folder's identity and change time (the later of the change and
// modification times): two equal stamps of a settled folder mean the same
// names in it. A listing read after the stamp is at least as new.
struct DosStamp {
  int64_t changeNs = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  // False when the folder changed so lately that a change to come could
  // keep its change time: the stamp is then no sign of the same names.
  bool settled = false;
};
// The stamp of the DOS folder `path` ("C:\MUSIC\", "C:\"), asked afresh;
// false (kDosPathNotFound) when it is no folder.
bool DosFolderStamp(std::string_view path, DosStamp& stamp);
// The subfolders of `path` as a search of "*.*" for folders, read-only and
// archive files returns them (in its order, 8.3 names, none beginning with
// "."), from the listing checked by the folder's facts of a moment ago,
// looking only at the entries the listing does not tell are plain files.
bool DosListSubfolders(std::string_view path, std::vector<std::string>& names);

// ---- Bridge to the host (platform use only) ---------------------------------------

// The host path a DOS path resolves to ("" when it does not), for the program
// launcher, which must hand host paths to host programs. A file that does not
// exist yet in an existing folder resolves to the name it would be created as.
std::string DosHostPath(std::string_view path);
// The DOS path of a host path that lies on a mapped drive ("" otherwise).
std::string DosPathOfHost(std::string_view hostPath);

// Re-reads the drive table from the machine settings; every search and file
// is closed and every drive's current folder goes back to its root.
void DosReset();

// The wall clock the folder caches judge by (nanoseconds since 1970); null
// puts the host's clock back. Tests step it.
using DosCacheClock = int64_t (*)();
void DosSetCacheClock(DosCacheClock clock);

// Folder listings read from the host since DosReset: repeated look-ups in an
// unchanged folder are served from a cache and do not count.
uint32_t DosFolderReads();

// While held, the listing cache keeps every folder listed (a walk over a
// whole library, counted and then added, lists each folder once however
// many there are); released, it goes back to its usual size, the folders
// used longest ago given up first.
void DosHoldListings(bool hold);
