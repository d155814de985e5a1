// Phone-pad search: songs found by digits typed on a telephone keypad, each
// digit standing for the letters printed on its key. A song matches when the
// first letters of its artist, title or album (blanks and apostrophes left
// out) lie on the keys typed, in order; an accented letter lies on the key
// of its plain letter (ö on 6, é on 3, ß on 7 as an S). The commands show
// the number of matches after every digit, then collect up to 300 songs and
// open the song-list browser on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/short_string.h"
#include "library/song_list.h"

// What a search looks at: the field of the song's info text (SongInfoField).
enum : uint8_t {
  kSearchArtist = 1,
  kSearchTitle = 2,
  kSearchAlbum = 3,
};

// The letters of each key, index = digit: "0", "1", "ABC2", ... "WXYZ9".
extern ShortString<5> PadLetters[10];

// The songs of the last search, entries 1..300 as [0..299], and how many
// there are. The browser changes their tagged flags; the playlist review
// fills them too.
extern SongListEntry SearchResults[kSongListMax];
extern uint16_t SearchResultCount;
// The songs matching the first digit while digits are typed: later digits
// only look at these, so their counts stay quick.
extern SongListEntry FirstDigitResults[kSongListMax];
extern uint16_t FirstDigitResultCount;
// The kind of the search under way (set by SearchCommand, read by PadEntry).
extern uint8_t SearchKind;

// Start-up's "Init Phone Pad": the key letters.
void PadInit();

// Menu commands 30, 31 and 32 (kind 1 artist, 2 title, 3 album): the digits
// entered with their live counts, all songs searched behind a progress bar,
// and the browser opened on the results when there are any.
void SearchCommand(uint8_t kind);

// Reads digits from the pad keys (Settings.PadDigit) until carriage return.
// The first digit searches all songs for kind SearchKind and keeps the
// matches in FirstDigitResults; each later digit counts the matches among
// those. "0" and ExitChar (and Esc) take the last digit back. The result is
// the digits "0".."9" typed.
std::string PadEntry(uint8_t line, uint8_t column);

// Searches songs 1..TotalSongs in order for field `kind` matching `digits`
// and allowed by the genre filter; the first 300 matches go into list[0..],
// the rest are dropped. The list is emptied first (all 300 entries). A
// progress bar at line SearchBarLine gets a "." every SearchBarCount songs.
// Each page is moved into the buffer once (SongStorePageOf) and its songs
// are tested there in place, with the test of SearchSongPasses.
void SearchSongs(uint8_t kind, const std::string& digits, SongListEntry* list, uint16_t& count);

// Whether `text`, with blanks and apostrophes left out, has a character on
// the key of every digit, in order (upper-cased, the accented letters of
// code page 437 folded to their plain letters: "Bj\x94rk" matches 2-5-6;
// an empty digit sequence matches every text).
bool PadMatch(std::string_view digits, std::string_view text);

// The test SearchSongs puts each song to: field `kind` of the info text,
// upper-cased and folded as PadMatch folds it, without blanks, has at least
// 2 characters, PadMatch holds for it, and GenreAllowed passes the song. Nothing is allocated except,
// for a match while UseGenres is set, the text the genre filter reads.
bool SearchSongPasses(uint8_t kind, std::string_view digits, std::string_view info);

// Back to the state at program start (the simulated PC calls it before each test).
void SearchReset();
