// 8.3 names and DOS path parsing, pure: no host, no drive table. The DOS
// services name host files through these; tests and fuzz targets call them
// directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

char DosUpper(char c);
std::string DosUpperText(std::string_view s);
// A character DOS allows in a file name (after upper-casing).
bool DosNameChar(char c);
// Whether `name` is a valid 8.3 name as a program may write it (either case).
bool DosValidName(std::string_view name);
// Whether a host name shows as itself (upper-cased) in DOS.
bool DosNameFits(std::string_view hostName);
// A host name (UTF-8) with each accented Latin letter folded to its base
// letters in upper case (Ä -> A, é -> E, ß -> SS, Æ -> AE, Œ -> OE, Ł -> L:
// U+00C0..U+017F and the S and T with comma below) and combining accents
// (U+0300..U+036F) left out; every other byte is kept as it is, so letters of
// other scripts (Japanese, Cyrillic) stay and never fit a short name.
std::string DosFoldLatin(std::string_view hostName);
// The short form of a host name that does not fit 8.3; `attempt` > 0 after
// a clash in its folder. Its characters are those of the folded name.
std::string DosHashedName(std::string_view hostName, uint32_t attempt);
// The 8.3 names of a folder's host names, which must be sorted by bytes
// (one per host name, same order, unique in the folder). They depend on the
// host names alone: a name that fits keeps itself; of case twins the one
// first in byte order keeps it; then a name that fits once folded
// (DosFoldLatin: "Ärger.mp3" -> ARGER.MP3) takes that name unless it is
// taken (of names that fold alike, the first in byte order); every other
// name gets its hashed form, rehashed only on a clash.
std::vector<std::string> DosShortNames(const std::vector<std::string>& sortedHostNames);

// A name or search pattern in the 11-character form DOS compares (base
// padded to 8, extension to 3; "*" fills its part with "?").
void DosNameToFcb(std::string_view name, char out[11]);
void DosPatternToFcb(std::string_view pattern, char out[11]);
bool DosFcbMatch(const char pattern[11], std::string_view name);

// The drive a DOS path names (its letter, else `currentDrive`; 0 = A) and
// the rest of the path; false for a drive letter that is not a letter.
bool DosPathDrive(std::string_view path, uint8_t currentDrive, uint8_t& drive, std::string_view& rest);
// Whether the rest of a path starts at the drive root.
bool DosPathAbsolute(std::string_view rest);
// Applies the folder parts of `rest` to `parts` (the current folder of the
// drive for a relative path, empty for an absolute one): "." and ".."
// applied, ".." stopping at the root, "NAME." read as "NAME". Parts keep
// the program's spelling.
void DosPathParts(std::string_view rest, std::vector<std::string>& parts);
