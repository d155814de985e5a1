// The playlist of up to 300 songs, the playlist files (.m3u) in the playlist
// folder, the saved lists the user picks from, and the playing commands,
// which set FileInfo and PlayOptions and run a fixed section of the menu
// file whose "PLAY" entry starts the player.
#pragma once

#include <cstdint>
#include <string>

#include "library/song_list.h"

// Slots 1..300 are Playlist[0..299], used from slot 1 upwards without gaps;
// the first empty slot ends the list. Its tagged flags stay cleared.
extern SongListEntry Playlist[kSongListMax];

// Songs before the first empty slot (300 when none is empty).
uint16_t PlaylistCount();
// Puts `song` into the first empty slot; nothing when all 300 are used.
void PlaylistAdd(uint16_t song);
// Takes the first slot holding `song` out and closes the gap.
void PlaylistRemove(uint16_t song);
// Empties all 300 slots (start-up, command 44).
void PlaylistClear();

// The line a song has in a playlist file: its path with every blank removed.
std::string PlaylistLineOf(uint16_t song);

// Writes `lines` songs (song numbers from `songs`) as a whole playlist file
// `path`: a temporary file in the same folder, then put in its place, so an
// older file is either kept or wholly replaced. False when it could not be
// written (the older file is kept).
bool PlaylistWriteFile(const std::string& path, const uint16_t* songs, uint16_t lines);

// ---- Playing -----------------------------------------------------------------------

// Plays one song: section "Play Single Loop" while LoopPlay is set, else
// "Play Single", with FileInfo the song's path.
void PlaySingle(uint16_t song);
// Plays the playlist file `name` of the playlist folder (section "Play").
void PlayListFile(const std::string& name);
// Command 40: writes the playlist to velk.m3u and plays it; with an empty
// playlist the saved lists are offered instead.
void PlayPlaylist();
// Lists the saved playlists and plays the chosen one.
void PlaylistChooseAndPlay();
// Adds the songs a playlist file names behind the playlist (up to 300 in
// all); the result is the new count. A missing file adds nothing.
uint16_t PlaylistLoadFile(const std::string& path);
// Command 41: adds the songs of a chosen saved playlist behind the playlist.
void PlaylistLoad();
// Command 43: saves the playlist under an entered name (first 8 characters).
void PlaylistSave();
// Command 50: plays every song that passes the genre filter (velkall.m3u).
void PlayAll();
// Command 51: plays every song of a chosen drive (section "Play Drive").
void PlayDrive();
// Command 60: starts the player without a list.
void PlayerStart();

// The saved playlists listed and one chosen: its file name without ".m3u",
// or "" when there is none or the user left with "-EXIT-".
std::string PlaylistChooseSaved();
