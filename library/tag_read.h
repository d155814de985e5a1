// The tag readers: artist, title, album and genre of an audio file as the
// info text artist-title-album-genre, or "NoTag":
//   MP3, MP2   its ID3v1 tag; without one its ID3v2 tag (2.2, 2.3, 2.4) at
//              the start of the file, or a 2.4 tag appended with its footer
//   Ogg Vorbis, FLAC   the Vorbis comments
//   Opus (.OPU)        the OpusTags comments (Vorbis comment layout)
//   MP4 (.M4A)         the iTunes items of moov/udta/meta/ilst
//   APE, Musepack      the APEv2 tag
// Text genres become ID3v1 genre numbers through GenreNames.
//
// Each reader looks at a few places of the file in small windows; the
// windows are served from one block read of up to 4 KB, so a file costs one
// or two reads, and a reader that must go further (a frame or atom beyond
// the block, cover art before the title) reads only where the next header
// is, never the whole file. Every length, size and count a file gives is
// checked against the window, its parent and the file size: a damaged or
// cut file yields "NoTag" or the values found so far, never a read outside
// the data or an endless walk.
//
// All texts end in code page 437 (library/cp437.h). Vorbis-comment, APE and
// MP4 values are UTF-8 (MP4 may say UTF-16BE); ID3v2 texts are in the
// encoding their frame names; ID3v1 bytes are in the machine's
// VELK_ID3V1_CHARSET (by default UTF-8 when they are valid UTF-8 beyond
// ASCII, else code page 437 taken as it is). A "-" inside an ID3v1, ID3v2,
// MP4 or Opus value becomes a blank, so that the info text splits at its
// own dashes; Vorbis and APE values keep theirs, so databases read the same
// as those made before.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

// What a reader gives for a file without a usable tag.
constexpr char kNoTag[] = "NoTag";

// The ID3v1 genres and their Winamp extensions, upper case, by number.
constexpr int kGenreCount = 148;
extern const char* const GenreNames[kGenreCount];

// The info text of the audio file at `path` (a DOS path whose last four
// characters, upper case, choose the reader), or "NoTag".
std::string TagRead(const std::string& path);

// The genre number of a genre text: the first GenreNames entry equal to it
// in upper case, 12 (OTHER) when none is.
uint8_t TagGenreNumber(const std::string& text);

// One reader each over an open file; the file position is theirs to move.
// TagReadId3v2 reads the ID3v2 tag alone, as TagRead does for an MP3 file
// without an ID3v1 tag; TagReadVorbis reads Ogg Vorbis and FLAC files.
std::string TagReadId3v1(DosHandle h);
std::string TagReadId3v2(DosHandle h);
std::string TagReadVorbis(DosHandle h);
std::string TagReadOpus(DosHandle h);
std::string TagReadMp4(DosHandle h);
std::string TagReadApe(DosHandle h);

// The DOS reads of the last TagRead (or reader call) and the bytes they
// gave, for tests and benchmarks of what a reader costs.
struct TagReadCost {
  uint32_t reads = 0;
  uint32_t bytes = 0;
};
TagReadCost TagReadLastCost();

// An ID3v1 field: trailing NULs and blanks removed, then "_" and "-" turned
// into blanks.
std::string TagCleanField(const std::string& field);
