// The player screen reader: what the outside player shows on the colour text
// screen at B800h (80 columns, rows up to 50), cut out at the positions the
// settings give. Pure functions of the screen, except the player flag and
// the song-information texts.
#include "display/lcd.h"
#include "platform/machine/machine.h"
#include "tsr/tsr.h"

// These hold the last result of PlayerInfoParse. PlayerInfoText hands them out by number, and the
// layouts read them directly, so they change only when a parse or PlayerClearInfo runs and not
// with each read of the screen.
TsrText PlayerArtist, PlayerTitle, PlayerAlbum, PlayerYear, PlayerGenre, PlayerComment;
TsrText PlayerInfoAll;

namespace {

constexpr uint8_t kVLine = 0xB3;   // single vertical line: ends fields, parts list columns
constexpr uint8_t kLitBar = 0xBA;  // double vertical line: a lit meter or spectrum segment
constexpr int kScreenRows = 50;

const TsrSettingsRecord& S() { return TsrSettings; }

// Both coordinates count from 1. The test takes plain ints, so a caller may ask about a computed
// position that lies off the screen.
bool CellOnScreen(int col, int row) { return col >= 1 && col <= kTextCols && row >= 1 && row <= kScreenRows; }

uint8_t Attr(int col, int row) {
  uint8_t c, a;
  ScreenCell(uint8_t(col), uint8_t(row), c, a);
  return a;
}

uint8_t Char(int col, int row) {
  // The test comes before the narrowing to uint8_t; otherwise a column of 258 would wrap to 2 and
  // read a real cell instead of a blank.
  return CellOnScreen(col, row) ? ScreenChar(uint8_t(col), uint8_t(row)) : uint8_t(' ');
}

// `n` cells from `col` of `row`, as they stand.
TsrText Cells(int col, int row, int n) {
  // The result has a cell for each of the n positions, blanks included, so callers can pick
  // characters by fixed place, as PlayerBitrate does.
  TsrText t;
  for (int i = 0; i < n; ++i) t.Add(char(Char(col + i, row)));
  return t;
}

bool Shows(int col, int row, const char* text) {
  for (int i = 0; text[i]; ++i)
    if (Char(col + i, row) != uint8_t(text[i])) return false;
  return true;
}

TsrText WithoutBlanks(const TsrText& t) {
  TsrText r;
  for (int i = 1; i <= t.len; ++i)
    if (t.At(i) != ' ') r.Add(t.At(i));
  return r;
}

// The part before the first "/", empty when there is none.
TsrText BeforeSlash(const TsrText& t) {
  for (int i = 1; i <= t.len; ++i)
    if (t.At(i) == '/') return t.Range(1, i - 1);
  return TsrText();
}

// One information row: stops at the second of two blanks, drops one trailing
// blank. `separator` (when given) gets the length before the last "-" that is
// not drawn in bright white on black, or -1.
TsrText InfoRow(int row, int* separator, int* open, int* bracket, int* close) {
  // A text length is noted before its character is added, so a mark at 1-based position p is
  // stored as p - 1. prev starts as a blank, so a row whose first cell is blank ends at once and
  // comes back empty.
  TsrText t;
  char prev = ' ';
  for (int col = S().InfoStartCol; col <= S().InfoEndCol; ++col) {
    const char c = char(Char(col, row));
    // Each further dash overwrites the stored length, so the last one that passes the colour test
    // wins.
    if (separator && c == '-' && Attr(col, row) != 0x0F) *separator = t.len;
    if (c == ' ' && prev == ' ') break;
    if (open && c == '(') *open = t.len;
    if (bracket && c == '[') *bracket = t.len;
    if (close && c == ']') *close = t.len;
    t.Add(c);
    prev = c;
  }
  // One blank is the most there can be at the end, because a second one ends the loop above.
  if (t.Last() == ' ') t.DropLast();
  return t;
}

}  // namespace

// ---- Platform operations -----------------------------------------------------

void ScreenCell(uint8_t col, uint8_t row, uint8_t& character, uint8_t& attribute) {
  if (!CellOnScreen(col, row)) {
    character = ' ';
    attribute = 0;
    return;
  }
  // A cell takes two bytes, character first and attribute second. Column 3 of row 2 is at 1 * 160
  // + 2 * 2 = 164.
  const uint16_t off = uint16_t((row - 1) * kTextCols * 2 + (col - 1) * 2);
  character = PeekB(kTextSeg, off);
  attribute = PeekB(kTextSeg, uint16_t(off + 1));
}

uint8_t ScreenChar(uint8_t col, uint8_t row) {
  uint8_t c, a;
  ScreenCell(col, row, c, a);
  return c;
}

// ---- State tests ---------------------------------------------------------------

bool PlayerDetect() {
  // The result is also kept in PlayerSeen, which PlayerStillPlaying and the keyboard handler test,
  // so this has to succeed before either of them acts.
  PlayerSeen = Shows(S().MpxCol, S().MpxLine, "Mpx");
  return PlayerSeen;
}

bool PlayerStillPlaying() {
  // This reads PlayerSeen but leaves it as it is. A codec field starting with "Unk" counts as not
  // playing even while the "Mpx" mark is still there.
  return PlayerSeen && !Shows(S().CodecCol, S().CodecLine, "Unk") && Shows(S().MpxCol, S().MpxLine, "Mpx");
}

bool PlayerPausedMark() { return S().PauseCheck && Char(S().PauseCol, S().PauseLine) == 'P'; }

bool PlayerPreloading() { return Shows(34, S().InfoLine, "Prel"); }

// ---- Field readers ---------------------------------------------------------------

TsrText PlayerFileName() {
  const int row = S().FileLine;
  // Probe columns 40, 20, 10, 5 and 2 for the dash that ends the frame.
  int c = 80;
  // Halving gives 40, 20, 10, 5 and 2. Column 2 ends the search whether or not it holds a dash, so
  // reading starts at column 3 at the earliest.
  do {
    c /= 2;
  } while (Char(c, row) != '-' && c >= 3);
  TsrText t;
  int col = c + 1;
  // Reading stops at the first point or at column 77, whichever comes first. Three more cells are
  // taken as the extension, but only when the stop was before column 77.
  for (;; ++col) {
    const char ch = char(Char(col, row));
    t.Add(ch);
    if (ch == '.' || col == 77) break;
  }
  if (col != 77)
    for (int i = 1; i <= 3; ++i) t.Add(char(Char(col + i, row)));
  // The search runs backwards for the last backslash and keeps what follows: "\MUSIC\SONG.MP3" has
  // it at position 7, so the name is "SONG.MP3" from position 8. Without a backslash p ends at 1
  // and the first cell read is dropped.
  int p = t.len - 1;
  while (p > 1 && t.At(p) != '\\') --p;
  if (p < 1) p = 1;
  return t.From(p + 1);
}

// The first backslash only starts the collecting; each later one closes a part, which replaces the
// result. For "C:\MUSIC\ROCK\SONG.MP3" the result is "MUSIC", then "ROCK", and the file name is
// never closed. A file directly under the root gives an empty text.
TsrText PlayerFolderName() {
  const int row = S().FileLine;
  TsrText collected, result;
  bool started = false;
  for (int col = 6; col <= 80; ++col) {
    const char ch = char(Char(col, row));
    if (!started) {
      if (ch == '\\') started = true;
      continue;
    }
    if (collected.len < 80) collected.Add(ch);
    if (ch == '\\') {
      result = collected;
      result.DropLast();
      collected.Clear();
    }
  }
  return result;
}

// Taking out the blanks turns " 3/ 12" into "3/12". PresetLayout depends on this when it compares
// the position with "1/1" and "0/0".
TsrText PlayerPosition() { return WithoutBlanks(Cells(S().PLCol, S().PLLine, S().PLLen)); }

TsrText PlayerSongNumber() { return BeforeSlash(PlayerPosition()); }

TsrText PlayerTime() {
  TsrText t;
  for (int col = S().TimeStartCol; col <= S().TimeEndCol; ++col) {
    const char ch = char(Char(col, S().TimeLine));
    if (ch == '.') {
      // Together with the loop's own increment this skips two cells, so "1:23.4/4:56.7" becomes
      // "1:23/4:56".
      ++col;  // tenths: the point and the digit after it
      continue;
    }
    if (ch != ' ') t.Add(ch);
  }
  return t;
}

// The elapsed part only: "1:23/4:56" gives "1:23". A time field without a slash gives an empty
// text.
TsrText PlayerShortTime() { return BeforeSlash(PlayerTime()); }

TsrText PlayerVolume() { return ScreenTextToBar(S().VolCol, S().VolLine); }

TsrText PlayerSampleRate() { return Cells(S().SampCol, S().SampLine, 11); }

TsrText PlayerCodec() { return Cells(S().CodecCol, S().CodecLine, 8); }

TsrText PlayerCpu() { return Cells(S().CpuCol, S().CpuLine, 8); }

TsrText PlayerBitrate() {
  const int col = S().BrtCol, row = S().BrtLine;
  const TsrText f = Cells(col, row, 8);
  TsrText r;
  // The field has three forms: a sample size such as "16bit", a text starting with a slash, whose
  // characters 4 to 8 are kept, and a plain number, whose first three characters get "kb" added.
  if (f.Range(3, 5).Is("bit")) {
    // A raw stream: sample size times rate, doubled for stereo.
    const uint8_t bits = uint8_t(10 * (f.At(1) - '0') + (f.At(2) - '0'));
    // TsrTextToInt returns a signed 16-bit value, so 44100 arrives negative; the inner cast
    // restores it before the division. For 16 bits in stereo: 44100 / 100 = 441, times 16 is 7056,
    // doubled is 14112, and a tenth of that shows as "1411k". Dividing early keeps the product
    // within 16 bits.
    const uint16_t rate = uint16_t(uint16_t(TsrTextToInt(Cells(col + 9, row, 5))) / 100);
    uint16_t n = uint16_t(bits * rate);
    if (Char(col + 18, row) == 'S' || Char(col + 19, row) == 'S') n = uint16_t(2 * n);
    n = uint16_t(n / 10);
    r = TsrNumberText(n);
    r.Add('k');
  } else if (f.At(1) == '/') {
    r = f.Range(4, 8);
  } else {
    r = f.Range(1, 3);
    r.Add("kb");
  }
  return r;
}

TsrText PlayerMeter() {
  // A short display gets the 17 columns 61 to 77, a longer one the 21 columns 59 to 79. Unlit
  // cells become blanks, so the text length stays the same and TsrWriteLine cuts what exceeds the
  // line.
  const int first = LcdLength < 20 ? 61 : 59;
  const int last = LcdLength < 20 ? 77 : 79;
  TsrText t;
  for (int col = first; col <= last; ++col) t.Add(Char(col, S().MeterLine) == kLitBar ? char(0xFF) : ' ');
  return t;
}

namespace {

TsrText Status(int col, int row, const int* offsets, int n) {
  TsrText t;
  for (int i = 0; i < n; ++i) {
    const int p = col + offsets[i];
    // The low four bits of an attribute are the text colour, so the background plays no part. Only
    // pairs whose first cell has colour 11 are copied, and they close up without gaps, which makes
    // the length vary with the number of lit marks.
    if ((Attr(p, row) & 0x0F) == 11) {
      t.Add(char(Char(p, row)));
      t.Add(char(Char(p + 1, row)));
    }
  }
  return t;
}

}  // namespace

TsrText PlayerStatus1() {
  static const int kPairs[] = {0, 2, 4, 6};
  return Status(S().Stat1Col, S().Stat1Line, kPairs, 4);
}

TsrText PlayerStatus2() {
  static const int kPairs[] = {0, 4, 8, 12, 16, 18};
  return Status(S().Stat2Col, S().Stat2Line, kPairs, 6);
}

// Reads up to the first vertical line or the screen edge, then trims both ends. Trailing blanks go
// first, so an all-blank field is already empty when the leading ones are counted.
TsrText ScreenTextToBar(uint8_t col, uint8_t row) {
  TsrText t;
  for (int c = col; c <= 80; ++c) {
    const uint8_t ch = Char(c, row);
    if (ch == kVLine) break;
    t.Add(char(ch));
  }
  while (t.Last() == ' ') t.DropLast();
  int start = 1;
  while (t.At(start) == ' ') ++start;
  return t.From(start);
}

// Samples spectrum columns evenly and turns each into one character code. The loop makes count - 1
// characters: a count of 8 gives step 28 / 8 = 3 and seven characters, from columns 1, 4, 7 and so
// on to 19.
TsrText PlayerBars(uint8_t mode, uint8_t first, uint8_t last, uint8_t count) {
  TsrText t;
  if (count > 28) count = 28;
  if (count == 0) return t;  // no columns to sample
  const int step = 28 / count;
  int col = 1;
  for (int i = 1; i < count; ++i) {
    int h = 0;
    bool lit = false;
    // The scan goes from the top down, so h is the place of the highest lit segment and a small h
    // means a tall bar. A column with nothing lit gets the same h as one lit only in the last row.
    for (int row = first; row <= last; ++row) {
      ++h;
      if (Char(col, row) == kLitBar) {
        lit = true;
        break;
      }
    }
    if (!lit) h = last - first + 1;
    static const uint8_t kThreeLine[7] = {0, 0, 2, 3, 5, 6, 8};
    uint8_t v;
    // Each mode fits its range of rows to codes of at most 8. Mode 11 turns rows 1 to 16 into 0 to
    // 8, for example 5 * 79 / 150 = 2; mode 42 turns five rows into 0, 2, 4, 6 and 8. Mode 21 has
    // no case and keeps h itself.
    switch (mode) {
      case 11: v = uint8_t(h * 79 / 150); break;
      case 22: v = uint8_t(h - 1); break;
      case 31: v = h >= 1 && h <= 6 ? kThreeLine[h] : uint8_t(h); break;
      case 41: v = uint8_t(2 * h); break;
      case 42: v = uint8_t(2 * h - 2); break;
      default: v = uint8_t(h); break;
    }
    t.Add(v < 88 ? char(v) : ' ');
    col += step;
  }
  return t;
}

// ---- Song information -----------------------------------------------------------

const TsrText& PlayerInfoText(int number) {
  // The function returns a reference, so the empty answer for other numbers must outlive the call.
  static const TsrText kNone;
  switch (number) {
    case 1: return PlayerArtist;
    case 2: return PlayerTitle;
    case 3: return PlayerAlbum;
    case 4: return PlayerYear;
    case 5: return PlayerGenre;
    case 6: return PlayerComment;
    default: return kNone;
  }
}

void PlayerInfoParse() {
  // Here -1 stands for no separator, because 0 is a possible length before a dash.
  int sep = -1;
  const TsrText first = InfoRow(S().InfoLine, &sep, nullptr, nullptr, nullptr);
  if (sep >= 0) {
    // For "Artist - Title" the dash is at position 8 and sep is 7: positions 1 to 6 are the
    // artist, and the title starts at 10, past the dash and its blank.
    PlayerArtist = first.Range(1, sep - 1);
    PlayerTitle = first.From(sep + 3);
  } else {
    PlayerArtist.Clear();
    PlayerTitle = first;
  }
  int a = 0, b = 0, e = 0;
  const TsrText second = InfoRow(S().InfoLine + 1, nullptr, &a, &b, &e);
  PlayerAlbum = second;
  PlayerYear.Clear();
  PlayerGenre.Clear();
  PlayerComment.Clear();
  // Take "Album (1999) [Rock] note": a is 6, b is 13 and e is 18. The album is positions 1 to 5,
  // the year 8 to 11, the genre 15 to 18, and the comment starts at 21. Without a genre the
  // comment starts at a + 8, just past the year, its bracket and a blank.
  if (a > 0) {
    PlayerAlbum = second.Range(1, a - 1);
    PlayerYear = second.Range(a + 2, a + 5);
    if (b == 0) PlayerComment = second.From(a + 8);
  }
  if (b > 0) {
    if (a == 0) PlayerAlbum = second.Range(1, b - 1);
    // A "[" without a "]" after it: the rest of the row is the genre.
    const int end = e > b ? e : second.len;
    PlayerGenre = second.Range(b + 2, end);
    PlayerComment = e > b ? second.From(e + 3) : TsrText();
  }
  // Empty fields are left out together with their punctuation. With all of them the text reads
  // "Artist - Title, Album (1999) [Rock] note".
  TsrText all = PlayerArtist;
  if (all.len) all.Add(" - ");
  all.Add(PlayerTitle);
  if (PlayerAlbum.len) {
    all.Add(", ");
    all.Add(PlayerAlbum);
  }
  if (PlayerYear.len) {
    all.Add(" (");
    all.Add(PlayerYear);
    all.Add(")");
  }
  if (PlayerGenre.len) {
    all.Add(" [");
    all.Add(PlayerGenre);
    all.Add("]");
  }
  if (PlayerComment.len) {
    all.Add(' ');
    all.Add(PlayerComment);
  }
  PlayerInfoAll = all;
}

void PlayerClearInfo() {
  PlayerArtist.Clear();
  PlayerTitle.Clear();
  PlayerAlbum.Clear();
  PlayerYear.Clear();
  PlayerGenre.Clear();
  PlayerComment.Clear();
}

// ---- File list ---------------------------------------------------------------------

uint8_t PlayerHighlightRow() {
  // An attribute above 15 has background or blink bits set, which marks the highlighted entry. Row
  // 50 means none was found, and PlayerListRow answers that row with a single blank.
  for (int row = S().FileLine + 1; row < 50; ++row)
    if (Attr(20, row) > 15) return uint8_t(row);
  return 50;
}

TsrText PlayerListRow(int row, uint8_t col) {
  TsrText t;
  // Callers pass computed rows, such as three above the highlight, so a row outside the list, or
  // the file line itself, yields one blank instead of foreign text.
  if (row >= 50 || row == S().FileLine || row < 1) {
    t.Add(' ');
    return t;
  }
  for (int c = col; c <= 80; ++c) {
    const uint8_t ch = Char(c, row);
    if (ch == kVLine) break;
    // A run of blanks shrinks to one, which closes the gaps between the columns of an entry.
    if (ch == ' ' && t.len && t.Last() == ' ') continue;
    if (t.len < 90) t.Add(char(ch));
  }
  return t;
}

uint8_t PlayerListColumn(uint8_t row) {
  // The list begins after the first vertical line in columns 2 to 50; a row without one is read
  // from column 2.
  for (int col = 2; col <= 50; ++col)
    if (Char(col, row) == kVLine) return uint8_t(col + 1);
  return 2;
}

TsrText PlayerListEntry() {
  const uint8_t row = PlayerHighlightRow();
  return PlayerListRow(row, PlayerListColumn(row));
}
