// Database files (.m3d) in DatabaseDir: 200-byte song records with no header;
// record 0 is never read (the writer fills it with blanks), record n is song
// n. The number of songs is (file length div 200) - 1; bytes past the last
// whole record are ignored.
//
// A database file is only ever replaced whole: the songs are written to a
// temporary file in the same folder, which then takes the old file's place.
// A file that cannot be written, or read while loading, is a message box and
// an orderly return, and the file on disk stays as it was.
#pragma once

#include <cstdint>
#include <string>

// Writes every song to DatabaseDir + name (a "No songs!" prompt and no file
// when the database is empty). True when the file was written.
bool DbWriteFile(const std::string& name);
// DatabaseName := name, then adds the songs of DatabaseDir + name after
// those in memory. A missing file is the box "Database not found.". A record
// whose path is not a plain DOS path is skipped, all such in one box with
// their count; records beyond the store's 14,800 songs are left out, the box
// saying how many. Either way a later save under the same name asks first.
void DbLoadFile(const std::string& name);
// Whether characters 1-100 of a 200-byte record hold a plain DOS path: a
// drive letter, ":", "\", then DOS name characters and single "\" between
// names (no "..", no blank), then only the padding blanks.
bool DbRecordPathPlain(const uint8_t* record);
// Number of songs in DatabaseDir + name (0 when it cannot be opened).
int32_t DbCountRecords(const std::string& name);

// Menu commands: 20 information, 23 load, 24 save, 25 clear. Saving under
// the name of a file that lost records at its load first asks "Lose N songs?"
// (no: the save under that name does not happen).
void DbInfoCommand();
void DbLoadCommand();
void DbSaveCommand();
void DbClearCommand();
