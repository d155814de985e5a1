// Phone-pad search: the digit entry with its live counts, the search over
// every song behind a progress bar, and the match of digits against a field.
//
// A search over the whole database reads every song's info text, so the
// per-song test works on views of that text and a small stack buffer: no
// text is built for a song that is passed over.
#include "library/search.h"

#include <array>
#include <cstring>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "library/genres.h"
#include "library/song_store.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "ui/keys.h"
#include "ui/widgets.h"

ShortString<5> PadLetters[10];
SongListEntry SearchResults[kSongListMax];
uint16_t SearchResultCount = 0;
SongListEntry FirstDigitResults[kSongListMax];
uint16_t FirstDigitResultCount = 0;
uint8_t SearchKind = kSearchArtist;

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEscape = 27;
// The longest text a field can be (a ShortString); the match never looks
// further than the digits typed, which are fewer.
constexpr size_t kFieldMax = 255;

void EmptyList(SongListEntry* list) {
  for (uint16_t i = 0; i < kSongListMax; ++i) list[i] = SongListEntry();
}

std::string_view AfterDash(std::string_view t) {
  const size_t dash = t.find('-');
  return dash == std::string_view::npos ? t : t.substr(dash + 1);
}

std::string_view BeforeDash(std::string_view t) { return t.substr(0, t.find('-')); }

// Field k of an info text, split at the "-" as SongInfoField splits it. Its
// clean-up (trailing blanks cut, "_" made blanks) is left to the caller,
// which drops blanks and "_" alike: neither moves a "-".
std::string_view FieldView(std::string_view info, uint8_t k) {
  switch (k) {
    case kSearchArtist:
      return BeforeDash(info);
    case kSearchTitle:
      return BeforeDash(AfterDash(info));
    case kSearchAlbum: {
      // The album needs a "-" after it: ARTIST-TITLE has none.
      const std::string_view v = AfterDash(AfterDash(info));
      const size_t dash = v.find('-');
      return dash == std::string_view::npos ? std::string_view() : v.substr(0, dash);
    }
    default:
      return {};
  }
}

// Every character as the keys see it: letters upper-cased, and the
// accented letters of code page 437 folded to their plain capitals (ö ó ô ò
// Ö to O, é è ê ë É to E, ç Ç to C, ñ Ñ to N, ß to S, ä à á â å æ Ä Å Æ to
// A, ü ù ú û Ü to U, ï î ì í to I, ÿ to Y); every other code stays itself.
// One look-up a character, the same for the search and the live counts.
constexpr std::array<uint8_t, 256> MakePadFold() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // Code page 437 80h-AFh; "." leaves the code as it is.
  constexpr char kLetters[] =
      "CUEAAAACEEEIIIAA"   // 80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
      "EAAOOOUUYOU....."   // 90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
      "AIOUNN..........";  // A0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
  for (int c = 0x80; c < 0xB0; ++c)
    if (kLetters[c - 0x80] != '.') t[size_t(c)] = uint8_t(kLetters[c - 0x80]);
  t[0xE1] = 'S';   // ß
  return t;
}
constexpr std::array<uint8_t, 256> kPadFold = MakePadFold();
static_assert(kPadFold[0x94] == 'O' && kPadFold[0x8A] == 'E' && kPadFold[0x87] == 'C' && kPadFold[0xA4] == 'N');
static_assert(kPadFold[0xE1] == 'S' && kPadFold[0x91] == 'A' && kPadFold[0x98] == 'Y' && kPadFold[0x9A] == 'U');

char Upper(char c) { return char(kPadFold[uint8_t(c)]); }

// The test of SearchSongPasses made once for a whole search: for every
// character, the digits whose key letters hold it (bit d for digit d), and
// the bit each typed digit asks for. A song is then one pass over its field
// in place, a table look-up a character, stopping as soon as it is decided.
struct PadTest {
  uint16_t keys[256];
  uint16_t want[kFieldMax];
  size_t count = 0;
  bool possible = true;   // digits of "0".."9" only, no more than a field can hold
  uint8_t kind = kSearchArtist;
};

void MakePadTest(uint8_t kind, std::string_view digits, PadTest& t) {
  t.kind = kind;
  t.count = digits.size();
  t.possible = digits.size() < kFieldMax;
  for (size_t i = 0; i < digits.size() && t.possible; ++i) {
    if (digits[i] < '0' || digits[i] > '9') t.possible = false;
    else t.want[i] = uint16_t(1u << (digits[i] - '0'));
  }
  for (int c = 0; c < 256; ++c) {
    t.keys[c] = 0;
    const char u = Upper(char(c));
    for (int d = 0; d < 10; ++d)
      if (std::string_view(PadLetters[d]).find(u) != std::string_view::npos) t.keys[c] |= uint16_t(1u << d);
  }
}

// Whether the field of the info text passes the phone-pad test of
// SearchSongPasses (the genre filter left to the caller).
bool PadTestField(const PadTest& t, const char* info, size_t size) {
  if (!t.possible) return false;
  size_t i = 0;
  if (t.kind != kSearchArtist) {
    // After the first "-", and for the album after the next one (each
    // step leaves the place as it is when there is no "-").
    const void* dash = std::memchr(info, '-', size);
    if (dash != nullptr) i = size_t(static_cast<const char*>(dash) - info) + 1;
    if (t.kind == kSearchAlbum) {
      dash = std::memchr(info + i, '-', size - i);
      if (dash != nullptr) i = size_t(static_cast<const char*>(dash) - info) + 1;
    } else if (t.kind != kSearchTitle) {
      return false;
    }
  }
  // Blanks and "_" are no characters of the field; apostrophes count
  // towards its two characters but are passed over by the digits.
  uint32_t chars = 0;
  size_t typed = 0;
  for (; i < size; ++i) {
    const uint8_t c = uint8_t(info[i]);
    if (c == '-') break;
    if (c == ' ' || c == '_') continue;
    ++chars;
    if (typed < t.count) {
      if (c == '\'') continue;
      if ((t.keys[c] & t.want[typed]) == 0) return false;
      ++typed;
    } else if (chars >= 2) {
      break;
    }
  }
  if (typed < t.count || chars < 2) return false;
  // The album is a field only with a "-" after it.
  return t.kind != kSearchAlbum || std::memchr(info + i, '-', size - i) != nullptr;
}

}  // namespace

void PadInit() {
  static const char* const kLetters[10] = {"0",   "1",   "ABC2",  "DEF3", "GHI4",
                                           "JKL5", "MNO6", "PQRS7", "TUV8", "WXYZ9"};
  for (int d = 0; d < 10; ++d) PadLetters[d] = kLetters[d];
}

bool PadMatch(std::string_view digits, std::string_view text) {
  size_t t = 0;
  for (const char digit : digits) {
    while (t < text.size() && (text[t] == ' ' || text[t] == '\'')) ++t;
    if (t == text.size()) return false;          // fewer characters than digits
    if (digit < '0' || digit > '9') return false;
    const char c = Upper(text[t++]);
    if (std::string_view(PadLetters[digit - '0']).find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool SearchSongPasses(uint8_t kind, std::string_view digits, std::string_view info) {
  // The field upper-cased without its blanks; a "_" in a tag stands for a blank.
  const std::string_view field = FieldView(info, kind);
  char cleaned[kFieldMax];
  size_t n = 0;
  for (size_t i = 0; i < field.size() && n < kFieldMax; ++i)
    if (field[i] != ' ' && field[i] != '_') cleaned[n++] = Upper(field[i]);
  if (n < 2) return false;
  if (!PadMatch(digits, std::string_view(cleaned, n))) return false;
  // The filter wants the text as a string: made only for a match, and only
  // while the filter is on.
  return !FrontEndState.UseGenres || GenreAllowed(std::string(info));
}

void SearchSongs(uint8_t kind, const std::string& digits, SongListEntry* list, uint16_t& count) {
  EmptyList(list);
  uint16_t k = 0;
  const int16_t perMark = Settings.SearchBarCount;
  // A count of 0 means no bar; a negative one is taken the same way.
  const bool bar = perMark > 0;
  if (bar) {
    std::string frame(TotalSongs / perMark + 2, ' ');
    frame.front() = '[';
    frame.back() = ']';
    LcdWriteLine(Settings.SearchBarLine, frame);
    LcdGotoXY(Settings.SearchBarLine, 2);
  }
  PadTest test;
  MakePadTest(kind, digits, test);
  const uint16_t total = TotalSongs;
  const uint8_t* page = nullptr;
  for (uint16_t j = 1; j <= total && j != 0; ++j) {
    if (bar && j % perMark == 0) LcdWriteText(".");
    // Each page is moved into the buffer once; its songs are read there in
    // place. A page that cannot be read is asked for again at each of its
    // songs, each failure with its console line, and its songs match nothing.
    const uint16_t slot = uint16_t((j - 1) % kSongsPerPage);
    if (slot == 0 || page == nullptr) page = SongStorePageOf(j);
    if (page == nullptr) continue;
    const uint8_t* p = page + uint32_t(slot) * kSongSlotBytes;
    size_t length = p[0] > kSongRecordLength ? kSongRecordLength : p[0];
    if (length > 0) --length;   // the record's last character is never read
    if (length <= 100) continue;
    const char* info = reinterpret_cast<const char*>(p + 1 + 100);
    if (!PadTestField(test, info, length - 100)) continue;
    // The filter wants the text as a string: made only for a match.
    if (FrontEndState.UseGenres && !GenreAllowed(std::string(info, length - 100))) continue;
    if (k < kSongListMax) list[k++].song = j;   // further matches are dropped
  }
  count = k;
}

std::string PadEntry(uint8_t line, uint8_t column) {
  // The characters of the digits 1..9 and 0, in that order: a character
  // configured for two digits stands for the first of them.
  char valid[10];
  for (int i = 0; i < 9; ++i) valid[i] = char(Settings.PadDigit[i + 1]);
  valid[9] = char(Settings.PadDigit[0]);

  std::string digits;
  uint8_t n = 0;
  LcdCursorOn();
  uint8_t key = 0;
  do {
    // The prompt only waits: asleep until a key comes (18 ticks, a second).
    while (!KeyWaiting()) BiosWaitKey(18);
    key = KeyRead();
    if (key == kEscape) key = Settings.ExitChar;

    int found = -1;
    for (int i = 0; i < 10 && found < 0; ++i)
      if (uint8_t(valid[i]) == key) found = i;
    if (found >= 0) {
      const char digit = char('0' + (found + 1) % 10);
      key = uint8_t(digit);
      digits += digit;
      n = uint8_t(n + 1);
      LcdGotoXY(2, 13);
      LcdWriteText(PadLetters[digit - '0'] + " ");
      LcdGotoXY(line, uint8_t(column + n - 1));
      LcdWriteChar(uint8_t(digit));
      ConWrite(std::string(1, digit));
      uint16_t shown = 0;
      if (digits.size() == 1) {
        SearchSongs(SearchKind, digits, FirstDigitResults, FirstDigitResultCount);
        shown = FirstDigitResultCount;
      } else {
        for (uint16_t i = 0; i < FirstDigitResultCount && i < kSongListMax; ++i)
          if (SearchSongPasses(SearchKind, digits, SongStoreGetInfo(FirstDigitResults[i].song)))
            shown = uint16_t(shown + 1);
      }
      LcdWriteLine(2, IntToText(shown) + " results. ");
      LcdGotoXY(1, uint8_t(column + n));
    }
    if ((key == Settings.ExitChar || key == '0') && n > 0) {
      n = uint8_t(n - 1);
      LcdWriteLine(2, std::string(16, ' '));
      LcdGotoXY(line, uint8_t(column + n));
      LcdWriteChar(' ');
      LcdGotoXY(line, uint8_t(column + n));
      digits.resize(n);
      LcdCursorOn();
    }
  } while (key != kCarriageReturn);
  if (n == 0) FirstDigitResultCount = 0;
  LcdClear();
  LcdCursorOff();
  return digits;
}

void SearchCommand(uint8_t kind) {
  SearchKind = kind;
  EmptyList(SearchResults);
  SearchResultCount = 0;
  LcdClear();
  const std::string& word = kind == kSearchTitle ? Settings.Song : kind == kSearchAlbum ? Settings.Album : Settings.Artist;
  LcdWriteLine(1, word + ":");
  const std::string digits = PadEntry(1, uint8_t(word.size() + 2));
  LcdClear();
  LcdWriteLine(1, Settings.Loading + "...");
  SearchSongs(kind, digits, SearchResults, SearchResultCount);
  if (SearchResultCount > 0 && LibraryHooks.BrowseSongs) LibraryHooks.BrowseSongs(SearchResults, SearchResultCount);
}

void SearchReset() {
  for (std::string& letters : PadLetters) letters.clear();
  EmptyList(SearchResults);
  EmptyList(FirstDigitResults);
  SearchResultCount = 0;
  FirstDigitResultCount = 0;
  SearchKind = kSearchArtist;
}
