// Sorting the database in place by artist, album, title or path (menu codes
// 100 to 103 give the kinds 1 to 4). Plain keys come first in byte order,
// then keys that are empty or begin with a blank, then untagged songs (keys
// beginning "No ID3").
#pragma once

#include <cstdint>
#include <string>

enum : uint8_t { kSortArtist = 1, kSortAlbum = 2, kSortTitle = 3, kSortPath = 4 };

// The key of song n for a sort kind: artist, album or title of its info
// text, or characters 4-100 of its path (the path without "C:\"); "" for
// any other kind.
std::string SongStoreGetField(uint8_t kind, uint16_t n);
// True when key a belongs before key b.
bool SortKeyLess(const std::string& a, const std::string& b);
// Sorts songs 1 to TotalSongs by the key of `kind` with Hoare's quicksort.
void SongStoreSort(uint8_t kind);
