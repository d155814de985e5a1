// The in-memory song database: songs 1..TotalSongs as 200-character records
// (path in characters 1-100, info text in 101-200, blank-padded), kept in
// the XMS block in pages of 200, with one page-sized buffer in conventional
// memory that every record passes through.
//
// Calling rules: a run of appends is opened by SongStoreReloadLastPage and
// closed by SongStoreFlushPage; between the two nothing may read or
// replace a song, since the page under construction is in the buffer. The
// caller counts: it adds 1 to TotalSongs just before each append. Reads and
// SongStoreSetRecord may follow one another freely outside such a run.
//
// The buffer remembers which page it holds, so reads of songs on the same
// page move nothing; a page is moved in only when another one is wanted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

constexpr uint16_t kSongRecordLength = 200;
constexpr uint16_t kSongsPerPage = 200;
constexpr uint16_t kSongSlotBytes = 201;          // length byte + 200 characters
constexpr uint16_t kSongStoreCapacity = 14800;    // 74 pages of 200
constexpr uint16_t kSongStoreKb = 2930;           // the XMS block: 3,000,320 bytes
constexpr uint32_t kSongPageBytes = 40200;        // 200 slots of 201 bytes
constexpr uint16_t kSongStorePages = 74;          // whole pages in the block

extern uint16_t TotalSongs;
extern int32_t PageFill;        // slots used on the page under construction
extern uint16_t PagesStored;    // full pages in extended memory

// The record of a song: the path blank-padded (or cut) to 100 characters,
// then the info text blank-padded (or cut) to 100.
std::string SongRecordMake(const std::string& path, const std::string& info);

// Characters 101-199 of song n; "" for 0 and for n beyond TotalSongs.
std::string SongStoreGetInfo(uint16_t n);
// SongStoreGetInfo without a copy: the text in place in the page buffer,
// valid until the next operation of the store. For loops over every song.
std::string_view SongStoreInfoView(uint16_t n);
// SongStoreGetPath the same way.
std::string_view SongStorePathView(uint16_t n);
// For loops over every song: brings the page of song n (1..TotalSongs)
// into the buffer and gives the buffer's bytes (slot s of the page at
// (s - 1) * kSongSlotBytes), valid until the next operation of the store;
// nullptr, with the console line of SongStoreGetInfo, when the page cannot
// be read.
const uint8_t* SongStorePageOf(uint16_t n);
// Characters 1-100 of song n; "" for 0 and for n beyond TotalSongs.
std::string SongStoreGetPath(uint16_t n);
// Replaces song n (1..TotalSongs) with the 200 characters of `record`.
void SongStoreSetRecord(uint16_t n, const std::string& record);
// Puts the 200 characters of `record` into the next slot; a full page goes
// to extended memory. A full store (14,800 songs) refuses the song: the
// result is false and TotalSongs is put back to the songs really held.
bool SongStoreAppend(std::string_view record);
// Appending straight into the page buffer (loading a database):
// SongStoreFreeSlots gives the free slots of the page under construction,
// as far as the store takes songs (slot layout: a length byte, then 200
// characters; `room` slots; nullptr and 0 when the store is full), and
// SongStoreFillSlots then appends the first `filled` of them, each written
// whole, exactly as that many SongStoreAppend calls would; a full page goes
// to extended memory. The caller counts TotalSongs, as for SongStoreAppend.
uint8_t* SongStoreFreeSlots(uint32_t& room);
void SongStoreFillSlots(uint32_t filled);
// The songs whose path with every blank removed is `line` (the line form of
// a playlist file), in song order: the first `room` of them go into
// songs[0..], and the result is how many. Served from an index of the
// songs' line forms, brought up to date here (a read of the pages not yet
// indexed) and dropped when songs are cleared, replaced or sorted; an
// index that covers every song takes each appended song from its record
// (SongStoreAppend; the load's SongStoreFillSlots leaves the new songs to
// the next look-up). It costs the same for one song as for 14,800. Not to
// be called inside a run of appends.
uint16_t SongStoreFindPath(std::string_view line, uint16_t* songs, uint16_t room);
// Brings the index of SongStoreFindPath up to date (a read of the pages not
// yet indexed; nothing when it is) and keeps it, for an empty store too, so
// that every SongStoreAppend after it extends it. Allowed in a run of
// appends (the scan opens its run, then calls it): after the reads the page
// of the last song is back in the buffer, as SongStoreReloadLastPage leaves
// it. False when a page cannot be read (the index is then dropped).
bool SongStoreIndexPaths();
// Whether a song's path is `path` (compared as SongStoreFindPath compares
// lines: without blanks, case kept): one hash look-up in the index, no page
// read, so it may be called anywhere in a run of appends. Only the songs
// the index covers are seen: SongStoreIndexPaths first.
bool SongStoreHasPath(std::string_view path);
// A 64-bit key of a song path's line form (blanks removed, as
// SongStoreFindPath compares), never 0.
uint64_t SongPathKey(std::string_view path);
// The distinct song paths of the index that lie in `folder` itself (a
// folder path ending with a backslash, "D:\ROCK\"): how many, and the sum
// of their SongPathKey. A scan compares these with the files it found there
// before, and so knows, without a look, whether every one of them is still
// a song. False when the index does not cover every song (SongStoreIndexPaths
// first); it then tells nothing.
bool SongStoreFolderSongs(std::string_view folder, uint32_t& count, uint64_t& keySum);
// Frees the index of SongStoreFindPath (the next look-up builds it again).
void SongStoreDropPathIndex();

// Opens a run of appends: loads the page that holds the last song.
void SongStoreReloadLastPage();
// Forgets every song; extended memory is not touched.
void SongStoreClear();

// Whether the store holds 14,800 songs and takes no more.
bool SongStoreFull();
// Tells the user on the display that the store is full (scanning and loading
// show it when they stop adding).
void SongStoreFullMessage();

// ---- The page buffer (the XMS layer and the sort) ----------------------------------

// 200 slots of a length byte and 200 characters, 40,200 bytes in all.
extern FarPtr SongPageBuffer;
// The buffer's bytes; the buffer is taken from conventional memory at first use.
uint8_t* SongPageBytes();
// Every slot the empty text; the buffer then holds no page.
void SongPageEmpty();
// Start-up: the buffer taken and emptied.
void SongPageReset();

// For the sort: the images of pages 1 to the page of song TotalSongs, back
// to back (kSongPageBytes each), read through the buffer into `images`
// (resized to fit); every length byte is at most 200. On a failed read the
// console line of SongStoreGetPath (`forPath`) or SongStoreGetInfo is written
// and the result is false.
bool SongStoreReadPages(std::vector<uint8_t>& images, bool forPath);
// Writes `pages` page images, back to back in `images`, as pages 1, 2, ...
void SongStoreWritePages(const uint8_t* images, uint16_t pages);

// ---- The block in extended memory (the XMS layer, library/xms.h) ---------------------
// The block holds 74 pages of 40,200 bytes (200 slots of 201 bytes) from
// offset 0; page n lies at (n - 1) * 40,200.

// The song store's one extended-memory block.
extern uint16_t SongStoreHandle;

// Start-up's "Init XMS": resets the page counters, finds the driver and
// allocates the block. Without a driver, or when the driver refuses the
// block, it writes its two console lines and ends the program with 0.
void SongStoreInit();
// Moves the page buffer into page n of the block, then empties the buffer.
// A failed move is one console line; the program goes on.
void SongStoreWritePage(uint16_t n);
// Writes the page under construction (PagesStored + 1). A full store has
// none: the buffer is only emptied.
void SongStoreFlushPage();
// The move of SongStoreWritePage alone: the buffer into page n, the console
// line on failure; the buffer keeps its contents.
bool SongStoreMovePage(uint16_t n);
// Shut-down: frees the block; a failure is shown on the console and display.
void SongStoreRelease();

// Back to the state at program start (the simulated PC calls it before each test).
void SongStoreReset();
