// The tag readers: artist, title, album and genre of an audio file from its
// ID3v1 tag (MP3, MP2), its Vorbis comments (Ogg Vorbis, FLAC) or its APEv2
// tag (APE, Musepack), as the info text artist-title-album-genre, or
// "NoTag". Text genres become ID3v1 genre numbers through GenreNames.
//
// Each reader looks at a few fixed places of the file in windows of at most
// 255 bytes; the windows are served from one block read, so a file costs
// one or two reads. Every length and count a file gives is checked against
// the window and the file size: a damaged or cut file yields "NoTag" or the
// values found so far, never a read outside the data or an endless walk.
//
// Vorbis-comment and APE values are UTF-8 and are turned into code page 437
// (library/cp437.h); ID3v1 bytes are taken as they are. A "-" inside an
// ID3v1 field becomes a blank; the values of the other kinds keep theirs, so
// databases read the same as those made before.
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
std::string TagReadId3v1(DosHandle h);
std::string TagReadVorbis(DosHandle h);
std::string TagReadApe(DosHandle h);

// An ID3v1 field: trailing NULs and blanks removed, then "_" and "-" turned
// into blanks.
std::string TagCleanField(const std::string& field);
