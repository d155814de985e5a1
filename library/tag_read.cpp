// The tag readers. All reading goes through TagFileRead, which serves the
// readers' small windows from one block of the file: scanning thousands of
// files then costs about one read each (two for an MP3 file without an
// ID3v1 tag: its end, then its start for the ID3v2 tag).
#include "library/tag_read.h"

#include <algorithm>
#include <cstring>

#include "config/short_string.h"
#include "library/cp437.h"
#include "platform/machine/machine_settings.h"

const char* const GenreNames[kGenreCount] = {
    "BLUES", "CLASSIC ROCK", "COUNTRY", "DANCE", "DISCO", "FUNK", "GRUNGE", "HIP-HOP",
    "JAZZ", "METAL", "NEW AGE", "OLDIES", "OTHER", "POP", "R&B", "RAP",
    "REGGAE", "ROCK", "TECHNO", "INDUSTRIAL", "ALTERNATIVE", "SKA", "DEATH METAL", "PRANKS",
    "SOUNDTRACK", "EURO-TECHNO", "AMBIENT", "TRIP-HOP", "VOCAL", "JAZZ+FUNK", "FUSION", "TRANCE",
    "CLASSICAL", "INSTRUMENTAL", "ACID", "HOUSE", "GAME", "SOUND CLIP", "GOSPEL", "NOISE",
    "ALTERNROCK", "BASS", "SOUL", "PUNK", "SPACE", "MEDITATIVE", "INSTRUMENTAL POP",
    "INSTRUMENTAL ROCK", "ETHNIC", "GOTHIC", "DARKWAVE", "TECHNO-INDUSTRIAL", "ELECTRONIC",
    "POP-FOLK", "EURODANCE", "DREAM", "SOUTHERN ROCK", "COMEDY", "CULT", "GANGSTA", "TOP 40",
    "CHRISTIAN RAP", "POP/FUNK", "JUNGLE", "NATIVE AMERICAN", "CABARET", "NEW WAVE",
    "PSYCHADELIC", "RAVE", "SHOWTUNES", "TRAILER", "LO-FI", "TRIBAL", "ACID PUNK", "ACID JAZZ",
    "POLKA", "RETRO", "MUSICAL", "ROCK & ROLL", "HARD ROCK", "FOLK", "FOLK-ROCK",
    "NATIONAL FOLK", "SWING", "FAST FUSION", "BEBOB", "LATIN", "REVIVAL", "CELTIC", "BLUEGRASS",
    "AVANTGARDE", "GOTHIC ROCK", "PROGESSIVE ROCK", "PSYCHEDELIC ROCK", "SYMPHONIC ROCK",
    "SLOW ROCK", "BIG BAND", "CHORUS", "EASY LISTENING", "ACOUSTIC", "HUMOUR", "SPEECH",
    "CHANSON", "OPERA", "CHAMBER MUSIC", "SONATA", "SYMPHONY", "BOOTY BASS", "PRIMUS",
    "PORN GROOVE", "SATIRE", "SLOW JAM", "CLUB", "TANGO", "SAMBA", "FOLKLORE", "BALLAD",
    "POWER BALLAD", "RHYTHMIC SOUL", "FREESTYLE", "DUET", "PUNK ROCK", "DRUM SOLO", "A CAPELLA",
    "EURO-HOUSE", "DANCE HALL", "GOA", "DRUM & BASS", "CLUB-HOUSE", "HARDCORE", "TERROR",
    "INDIE", "BRITPOP", "NEGERPUNK", "POLSK PUNK", "BEAT", "CHRISTIAN GANGSTA RAP",
    "HEAVY METAL", "BLACK METAL", "CROSSOVER", "CONTEMPORARY CHRISTIAN", "CHRISTIAN ROCK",
    "MERENGUE", "SALSA", "TRASH METAL", "ANIME", "JPOP", "SYNTHPOP",
};

namespace {

constexpr uint32_t kWindow = 255;          // the readers' window
constexpr uint32_t kFieldMax = 30;         // artist, title, album
constexpr uint32_t kId3v1Bytes = 128;
constexpr uint32_t kApeFooterBytes = 32;
// One block read serves the windows of a file: the first block of an Ogg or
// FLAC file holds its comments, the last block of an APE file its tag.
constexpr uint32_t kTagBlock = 4096;
constexpr uint8_t kGenreOther = 12;
constexpr uint8_t kFlacVorbisCommentType = 4;
constexpr int64_t kNoPosition = -1;

// ---- The file under the readers ------------------------------------------------------

struct TagFileRecord {
  DosHandle handle = kNoFile;
  int64_t size = 0;              // DosFileSize; 0 when it cannot be had
  int64_t position = kNoPosition;  // the DOS file pointer, when known
  uint32_t block = kTagBlock;    // bytes one read takes
  int64_t cacheStart = 0;
  uint32_t cacheLength = 0;
  TagReadCost cost;              // the DOS reads since TagFileBegin
  uint8_t cache[kTagBlock];
};
TagFileRecord TagFile;

void TagFileBegin(DosHandle h, uint32_t block, int64_t position) {
  TagFile.handle = h;
  const int32_t size = DosFileSize(h);
  TagFile.size = size > 0 ? size : 0;
  TagFile.position = position;
  TagFile.block = std::min(block, kTagBlock);
  TagFile.cacheStart = 0;
  TagFile.cacheLength = 0;
  TagFile.cost = TagReadCost{};
}

// Up to `length` bytes of the file from `offset` into `out`; the number
// placed, fewer only at the end of the file or when the file cannot be read.
// A block near the end of the file is taken so that it ends with the file,
// which serves the tag-at-the-end formats in one read.
uint32_t TagFileRead(int64_t offset, uint32_t length, uint8_t* out) {
  if (offset < 0 || offset >= TagFile.size || length == 0) return 0;
  length = std::min(length, TagFile.block);
  const int64_t cacheEnd = TagFile.cacheStart + TagFile.cacheLength;
  const bool inside = offset >= TagFile.cacheStart &&
                      (offset + length <= cacheEnd || (cacheEnd == TagFile.size && offset < cacheEnd));
  if (!inside) {
    int64_t start = offset;
    if (start + TagFile.block > TagFile.size) start = std::max<int64_t>(0, TagFile.size - TagFile.block);
    TagFile.cacheLength = 0;
    if (start != TagFile.position) {
      if (DosSeek(TagFile.handle, int32_t(start), kSeekSet) != start) {
        TagFile.position = kNoPosition;
        return 0;
      }
    }
    const int32_t got = DosRead(TagFile.handle, TagFile.cache, TagFile.block);
    ++TagFile.cost.reads;
    if (got > 0) TagFile.cost.bytes += uint32_t(got);
    if (got < 0) {
      TagFile.position = kNoPosition;
      return 0;
    }
    TagFile.cacheStart = start;
    TagFile.cacheLength = uint32_t(got);
    TagFile.position = start + got;
    // A file that ends early (it shrank while open) ends here.
    if (uint32_t(got) < TagFile.block) TagFile.size = std::min<int64_t>(TagFile.size, start + got);
    if (offset >= TagFile.cacheStart + TagFile.cacheLength) return 0;
  }
  const uint32_t n = uint32_t(std::min<int64_t>(length, TagFile.cacheStart + TagFile.cacheLength - offset));
  std::memcpy(out, TagFile.cache + (offset - TagFile.cacheStart), n);
  return n;
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | Be24(p + 1); }
uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }
// Seven bits a byte, as ID3v2 gives its sizes.
uint32_t Syncsafe(const uint8_t* p) {
  return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperText(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

// ---- The values a reader finds --------------------------------------------------------

struct TagValues {
  std::string artist, title, album, genre;
};

// A UTF-8 value (Vorbis comment, APE, Opus) in code page 437, cut to a
// field. Its dashes stay as they are, unlike those of ID3v1 fields; the
// newer readers clean it afterwards (TagCleanField).
std::string FieldText(const uint8_t* bytes, size_t n) {
  return Utf8ToCp437(std::string_view(reinterpret_cast<const char*>(bytes), n), kFieldMax);
}

std::string InfoText(const std::string& artist, const std::string& title, const std::string& album,
                     unsigned genre) {
  return artist + "-" + title + "-" + album + "-" + std::to_string(genre);
}

std::string ValuesResult(const TagValues& v) {
  if (v.artist.empty() && v.title.empty() && v.album.empty() && v.genre.empty()) return kNoTag;
  return InfoText(v.artist, v.title, v.album, TagGenreNumber(v.genre));
}

// ---- The comment data of an Ogg or FLAC file -------------------------------------------

// Where the comment list lies. In a FLAC file it is one run of the file. In
// an Ogg file the comment packet may go on over further pages, each with its
// page header in front: positions then count the packet data of the pages,
// starting with the marker's page, where they equal file offsets, and a
// read goes over the page headers. A page that is not followed by a valid
// page of the same stream ends the data there.
struct CommentPage {
  int64_t bodyStart = 0;     // file offsets of the page's data
  int64_t bodyEnd = 0;
  int64_t position = 0;      // the comment position of bodyStart
};

struct CommentDataRecord {
  bool paged = false;
  uint32_t serial = 0;
  CommentPage page;          // the page of the last read
};
CommentDataRecord CommentData;

// Reads the Ogg page header at `at`: its data range. False when there is no
// page of the stream (`serial`, unless `anySerial`) there.
bool OggPageAt(int64_t at, bool anySerial, CommentPage& page) {
  uint8_t head[27];
  if (TagFileRead(at, 27, head) < 27 || std::memcmp(head, "OggS", 4) != 0) return false;
  const uint32_t serial = Le32(head + 14);
  if (!anySerial && serial != CommentData.serial) return false;
  if (anySerial) CommentData.serial = serial;
  const uint8_t segments = head[26];
  uint8_t lacing[255];
  if (TagFileRead(at + 27, segments, lacing) < segments) return false;
  int64_t length = 0;
  for (int k = 0; k < segments; ++k) length += lacing[k];
  page.bodyStart = at + 27 + segments;
  page.bodyEnd = page.bodyStart + length;
  return true;
}

// The page after `page`, its positions following on.
bool OggNextPage(CommentPage& page) {
  CommentPage next;
  if (!OggPageAt(page.bodyEnd, false, next)) return false;
  next.position = page.position + (page.bodyEnd - page.bodyStart);
  page = next;
  return true;
}

void CommentDataPlain() {
  CommentData.paged = false;
  CommentData.page = CommentPage{0, INT64_MAX, 0};
}

// Finds the page of an Ogg file that holds the comment marker at `marker`,
// following the pages from the start of the file. When the pages cannot be
// followed to it, the comment data is read as one run of the file.
void CommentDataOgg(int64_t marker) {
  CommentPage page;
  int64_t at = 0;
  bool first = true;
  while (at <= marker && OggPageAt(at, first, page)) {
    if (marker >= page.bodyStart && marker < page.bodyEnd) {
      CommentData.paged = true;
      page.position = page.bodyStart;
      CommentData.page = page;
      return;
    }
    first = false;
    at = page.bodyEnd;
  }
  CommentDataPlain();
}

// Up to `length` bytes of comment data from `position` (never before the
// last read's page); fewer at the end of the data.
uint32_t CommentDataRead(int64_t position, uint32_t length, uint8_t* out) {
  if (!CommentData.paged) return TagFileRead(position, length, out);
  CommentPage& page = CommentData.page;
  // Page headers only add to the file offset of a position.
  if (position < page.position || position >= TagFile.size) return 0;
  // Each page lies further on in the file, so this ends with the file.
  while (position >= page.position + (page.bodyEnd - page.bodyStart)) {
    if (!OggNextPage(page)) return 0;
  }
  uint32_t got = 0;
  CommentPage part = page;
  int64_t at = part.bodyStart + (position - part.position);
  while (got < length) {
    const uint32_t want = uint32_t(std::min<int64_t>(length - got, part.bodyEnd - at));
    const uint32_t n = TagFileRead(at, want, out + got);
    got += n;
    if (n < want || got == length || !OggNextPage(part)) break;
    at = part.bodyStart;
  }
  return got;
}

// The comment walk over the list at `list`: the number of comments (its low
// byte), then each comment's length and text. A window that cannot be
// filled ends the walk after it has been looked at. With `clean` the
// artist, title and album are cleaned as ID3v1 fields are (TagCleanField:
// the newer readers' values, which no older database holds with dashes);
// the genre never is.
std::string CommentWalk(int64_t list, bool clean) {
  TagValues v;
  uint8_t w[kWindow];
  uint32_t n = CommentDataRead(list, kWindow, w);
  if (n < 4) return kNoTag;
  const uint8_t count = w[0];
  bool last = n < kWindow;
  int64_t at = list + 4;
  for (int k = 0; k < count && !last; ++k) {
    n = CommentDataRead(at, kWindow, w);
    last = n < kWindow;
    if (n < 4) break;
    const uint32_t length = Le32(w);
    const uint32_t text = uint32_t(std::min<int64_t>(length, n - 4));
    const uint8_t* t = w + 4;
    auto keyIs = [&](const char* key) {
      const size_t keyLength = std::strlen(key);
      if (text < keyLength) return false;
      for (size_t i = 0; i < keyLength; ++i)
        if (Upper(char(t[i])) != key[i]) return false;
      return true;
    };
    auto field = [&](uint32_t skip) {
      const std::string value = FieldText(t + skip, text - skip);
      return clean ? TagCleanField(value) : value;
    };
    if (keyIs("TITLE=")) v.title = field(6);
    if (keyIs("ALBUM=")) v.album = field(6);
    if (keyIs("GENRE=")) v.genre = FieldText(t + 6, text - 6);
    if (keyIs("ARTIST=")) v.artist = field(7);
    at += 4 + int64_t(length);
  }
  return ValuesResult(v);
}

}  // namespace

// ---- Readers ---------------------------------------------------------------------------

std::string TagCleanField(const std::string& field) {
  std::string text = field;
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '_' || c == '-') c = ' ';
  return text;
}

uint8_t TagGenreNumber(const std::string& text) {
  const std::string upper = UpperText(text);
  for (int k = 0; k < kGenreCount; ++k)
    if (upper == GenreNames[k]) return uint8_t(k);
  return kGenreOther;
}

namespace {

// The info text of artist, title and album and a genre number (-1: none,
// which gives OTHER), as the ID3v2 and MP4 readers find them; no tag when
// they found nothing.
std::string FoundResult(const std::string (&fields)[3], int genre) {
  if (fields[0].empty() && fields[1].empty() && fields[2].empty() && genre < 0) return kNoTag;
  return InfoText(fields[0], fields[1], fields[2], unsigned(genre < 0 ? kGenreOther : genre));
}

// ---- ID3v1 ----------------------------------------------------------------------------

// Whether the text fields of an ID3v1 tag are read as UTF-8: always under
// kId3v1Utf8; under kId3v1Auto when title, artist and album are all valid
// UTF-8 and one of them holds a character beyond ASCII. A field that fills
// its 30 bytes may end inside a sequence (a tagger cut it there).
bool Id3v1IsUtf8(const std::string* fields, uint8_t charset) {
  if (charset == kId3v1Utf8) return true;
  if (charset != kId3v1Auto) return false;
  bool nonAscii = false;
  for (int k = 0; k < 3; ++k) {
    const Utf8Check check = Utf8Examine(fields[k]);
    if (!check.valid || (check.cutTail > 0 && fields[k].size() < kFieldMax)) return false;
    nonAscii = nonAscii || check.nonAscii;
  }
  return nonAscii;
}

// The ID3v1 tag in the last 128 bytes of the file begun.
std::string Id3v1Tag() {
  uint8_t tag[kId3v1Bytes] = {};
  if (TagFile.size < kId3v1Bytes) return kNoTag;
  if (TagFileRead(TagFile.size - kId3v1Bytes, kId3v1Bytes, tag) < kId3v1Bytes) return kNoTag;
  if (std::memcmp(tag, "TAG", 3) != 0) return kNoTag;
  // Tags written on DOS are code page 437 and are taken as they are; those
  // of today's taggers are UTF-8, Latin-1 or Windows-1252 (the machine says
  // which, or lets the bytes tell UTF-8 from code page 437) and are folded
  // into code page 437 first, before the field is cleaned, so that a folded
  // dash cannot break the info text either.
  const uint8_t charset = MachineSettings().id3v1Charset;
  std::string raw[3];   // artist, title, album without trailing NULs and blanks
  const int offsets[3] = {33, 3, 63};
  for (int k = 0; k < 3; ++k) {
    raw[k].assign(reinterpret_cast<const char*>(tag) + offsets[k], kFieldMax);
    while (!raw[k].empty() && (raw[k].back() == '\0' || raw[k].back() == ' ')) raw[k].pop_back();
  }
  const bool utf8 = Id3v1IsUtf8(raw, charset);
  auto field = [&](int k) {
    const std::string& r = raw[k];
    if (utf8) {
      // A sequence cut by the field's end is left out.
      const Utf8Check check = Utf8Examine(r);
      const size_t keep = (check.valid && r.size() == kFieldMax) ? r.size() - check.cutTail : r.size();
      return TagCleanField(Utf8ToCp437(std::string_view(r).substr(0, keep), kFieldMax));
    }
    if (charset == kId3v1Latin1) return TagCleanField(Latin1ToCp437(r, kFieldMax));
    if (charset == kId3v1Cp1252) return TagCleanField(Windows1252ToCp437(r, kFieldMax));
    // Code page 437 (also kId3v1Auto when the bytes are no UTF-8): the 30
    // bytes as they are.
    return TagCleanField(std::string(reinterpret_cast<const char*>(tag) + offsets[k], kFieldMax));
  };
  return InfoText(field(0), field(1), field(2), tag[127]);
}

std::string Id3v1(DosHandle h, int64_t position) {
  TagFileBegin(h, kId3v1Bytes, position);
  return Id3v1Tag();
}

// ---- ID3v2 ----------------------------------------------------------------------------

constexpr uint32_t kId3v2HeaderBytes = 10;
// The bytes of a text frame the reader takes: 30 characters in any of the
// encodings, with room for marks and characters that fold to nothing.
constexpr uint32_t kId3v2Body = 512;

// The frame bytes of a tag as the reader sees them: a run of the file from
// `at` to `end`, read through the unsynchronisation of the whole tag (2.2,
// 2.3: every FFh 00h stands for FFh) when the header says so.
struct Id3Stream {
  int64_t at = 0;
  int64_t end = 0;
  bool unsync = false;
  bool afterFF = false;   // the last byte taken was FFh

  // Up to `n` bytes into `out` (none when `out` is null: they are passed
  // over, without a read unless the tag is unsynchronised); the number,
  // fewer only at the end of the tag or of the file.
  uint32_t Take(uint32_t n, uint8_t* out) {
    if (!unsync) {
      const uint32_t m = uint32_t(std::min<int64_t>(n, std::max<int64_t>(0, end - at)));
      if (out == nullptr) {
        at += m;
        return m;
      }
      const uint32_t got = m == 0 ? 0 : TagFileRead(at, m, out);
      at = got < m ? end : at + got;
      return got;
    }
    uint32_t got = 0;
    uint8_t raw[256];
    // Every byte taken moves `at` on by at least one, so this ends.
    while (got < n && at < end) {
      const uint32_t want = uint32_t(std::min<int64_t>(sizeof raw, end - at));
      const uint32_t r = TagFileRead(at, want, raw);
      if (r == 0) {
        at = end;
        break;
      }
      uint32_t k = 0;
      while (k < r && got < n) {
        const uint8_t b = raw[k++];
        if (afterFF && b == 0) {
          afterFF = false;
          continue;
        }
        afterFF = b == 0xFF;
        if (out != nullptr) out[got] = b;
        ++got;
      }
      at += k;
    }
    return got;
  }
};

// A 2.4 frame's unsynchronisation undone in place; the bytes left.
uint32_t Resynchronise(uint8_t* p, uint32_t n) {
  uint32_t o = 0;
  bool afterFF = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (afterFF && b == 0) {
      afterFF = false;
      continue;
    }
    afterFF = b == 0xFF;
    p[o++] = b;
  }
  return o;
}

bool FrameIdChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether a frame of a 2.4 tag may follow at `at`: the tag's end, its
// padding, or four frame-name characters.
bool Id3v24FrameMayStart(int64_t at, const Id3Stream& s) {
  if (at == s.end) return true;
  if (at > s.end) return false;
  uint8_t id[4] = {};
  const uint32_t n = TagFileRead(at, uint32_t(std::min<int64_t>(4, s.end - at)), id);
  if (n == 0) return false;
  if (id[0] == 0) return true;
  if (n < 4) return false;
  for (uint8_t c : id)
    if (!FrameIdChar(c)) return false;
  return true;
}

// The size of a 2.4 frame whose body starts at `s.at`: syncsafe as the
// standard says; a size with a byte of 80h or more, or one whose syncsafe
// reading leads nowhere when the plain reading leads to the next frame, is
// read as a plain 32-bit number (what some taggers wrote).
uint32_t Id3v24FrameSize(const uint8_t* p, const Id3Stream& s) {
  const uint32_t safe = Syncsafe(p), plain = Be32(p);
  if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return plain;
  if (safe == plain || Id3v24FrameMayStart(s.at + safe, s)) return safe;
  return Id3v24FrameMayStart(s.at + plain, s) ? plain : safe;
}

// A text frame's body (the encoding byte, then the text) in code page 437,
// up to its first terminator: 0 Latin-1 (read as Windows-1252, whose
// characters 80h-9Fh a Latin-1 tag does not use), 1 UTF-16 after its BOM
// (little-endian when it has none), 2 UTF-16BE, 3 UTF-8. Another encoding
// gives no text.
std::string Id3v2Text(const uint8_t* p, uint32_t n) {
  if (n == 0) return std::string();
  const uint8_t encoding = p[0];
  std::string_view b(reinterpret_cast<const char*>(p + 1), n - 1);
  switch (encoding) {
    case 0:
    case 3: {
      b = b.substr(0, b.find('\0'));
      return encoding == 0 ? Windows1252ToCp437(b, kFieldMax) : Utf8ToCp437(b, kFieldMax);
    }
    case 1:
    case 2: {
      bool bigEndian = encoding == 2;
      if (b.size() >= 2 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xFE) {
        bigEndian = false;
        b.remove_prefix(2);
      } else if (b.size() >= 2 && uint8_t(b[0]) == 0xFE && uint8_t(b[1]) == 0xFF) {
        bigEndian = true;
        b.remove_prefix(2);
      }
      size_t end = 0;
      while (end + 2 <= b.size() && (b[end] != 0 || b[end + 1] != 0)) end += 2;
      return Utf16ToCp437(b.substr(0, end), bigEndian, kFieldMax);
    }
    default:
      return std::string();
  }
}

// A genre number of 0 to 255 written in decimal digits alone; -1 otherwise.
int GenreDigits(std::string_view t) {
  if (t.empty()) return -1;
  int n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    if (n > 255) return -1;
  }
  return n;
}

// The genre number of a TCON text: "(17)" and "(17)Rock" give 17 (the
// number before a refinement), "17" gives 17, "Rock" the GenreNames entry
// that equals it ignoring case, else 12 (OTHER); "((" stands for a text
// that starts with "(", and "(RX)" or "(CR)" before a text give that text's
// number. -1 for an empty text (no genre).
int Id3v2Genre(std::string_view t) {
  if (t.empty()) return -1;
  if (t.size() >= 2 && t[0] == '(' && t[1] == '(') return TagGenreNumber(std::string(t.substr(1)));
  if (t[0] == '(') {
    const size_t close = t.find(')');
    if (close != std::string_view::npos) {
      const int n = GenreDigits(t.substr(1, close - 1));
      if (n >= 0) return n;
      const std::string_view rest = t.substr(close + 1);
      return rest.empty() ? kGenreOther : Id3v2Genre(rest);
    }
  }
  const int n = GenreDigits(t);
  return n >= 0 ? n : TagGenreNumber(std::string(t));
}

// The frames of a tag whose stream stands at its first frame: TPE1, TIT2,
// TALB and TCON (TP1, TT2, TAL, TCO in 2.2), the first of each, until all
// four are found, the padding or a frame that is not one starts, or a
// frame's size runs past the tag.
std::string Id3v2Frames(Id3Stream& s, uint8_t version, uint8_t tagFlags) {
  static const char* const kIds[2][4] = {{"TP1", "TT2", "TAL", "TCO"}, {"TPE1", "TIT2", "TALB", "TCON"}};
  const uint32_t headerBytes = version == 2 ? 6 : 10;
  const uint32_t idBytes = version == 2 ? 3 : 4;
  std::string fields[3];   // artist, title, album
  int genre = -1;
  bool found[4] = {};
  int foundCount = 0;
  uint8_t body[kId3v2Body];
  while (foundCount < 4) {
    uint8_t fh[10];
    if (s.Take(headerBytes, fh) < headerBytes || fh[0] == 0) break;
    bool named = true;
    for (uint32_t k = 0; k < idBytes; ++k) named = named && FrameIdChar(fh[k]);
    if (!named) break;
    const uint32_t size = version == 2 ? Be24(fh + 3) : version == 3 ? Be32(fh + 4) : Id3v24FrameSize(fh + 4, s);
    if (int64_t(size) > s.end - s.at) break;
    int kind = -1;
    for (int k = 0; k < 4; ++k)
      if (std::memcmp(fh, kIds[version == 2 ? 0 : 1][k], idBytes) == 0) kind = k;
    if (kind < 0 || found[kind]) {
      s.Take(size, nullptr);
      continue;
    }
    // What the format flags put before the text, and whether the text can
    // be read at all (a compressed or encrypted frame cannot).
    uint32_t lead = 0;
    bool readable = true;
    bool frameUnsync = false;
    const uint8_t f = fh[9];
    if (version == 3) {
      if (f & 0x80) lead += 4, readable = false;   // compression: the size before it
      if (f & 0x40) lead += 1, readable = false;   // encryption: its method
      if (f & 0x20) lead += 1;                     // grouping identity
    } else if (version == 4) {
      if (f & 0x40) lead += 1;                     // grouping identity
      if (f & 0x08) readable = false;              // compression
      if (f & 0x04) lead += 1, readable = false;   // encryption
      if (f & 0x01) lead += 4;                     // data length indicator
      // The tag's flag in 2.4 says every frame is unsynchronised.
      frameUnsync = (f & 0x02) || (tagFlags & 0x80);
    }
    uint32_t got = readable ? s.Take(std::min(size, kId3v2Body), body) : 0;
    // A frame that the end of the tag or of the file cuts (its size counts
    // the bytes after unsynchronisation, which the check above cannot see)
    // ends the walk without its value.
    if (s.Take(size - got, nullptr) < size - got || (readable && got < std::min(size, kId3v2Body))) break;
    if (frameUnsync) got = Resynchronise(body, got);
    if (got <= lead) continue;   // an empty frame
    const std::string text = Id3v2Text(body + lead, got - lead);
    found[kind] = true;
    ++foundCount;
    if (kind == 3) {
      genre = Id3v2Genre(text);
    } else {
      fields[kind] = TagCleanField(text);
    }
  }
  return FoundResult(fields, genre);
}

// The ID3v2 tag whose header is at `start`: 2.2, 2.3 or 2.4. Its size is
// cut to the file; an extended header is passed over by its size.
std::string Id3v2At(int64_t start) {
  uint8_t h[kId3v2HeaderBytes];
  if (TagFileRead(start, kId3v2HeaderBytes, h) < kId3v2HeaderBytes) return kNoTag;
  if (std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4 || h[4] == 0xFF) return kNoTag;
  if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return kNoTag;
  const uint8_t version = h[3], flags = h[5];
  // 2.2's compression bit: no scheme was ever defined, the tag is unreadable.
  if (version == 2 && (flags & 0x40)) return kNoTag;
  Id3Stream s;
  s.at = start + kId3v2HeaderBytes;
  s.end = std::min<int64_t>(s.at + Syncsafe(h + 6), TagFile.size);
  s.unsync = version < 4 && (flags & 0x80);
  if (version >= 3 && (flags & 0x40)) {
    // 2.3 counts the size without its own four bytes, 2.4 with them.
    uint8_t e[4];
    if (s.Take(4, e) < 4) return kNoTag;
    const uint32_t size = version == 3 ? Be32(e) : Syncsafe(e);
    if (version == 4 && size < 6) return kNoTag;
    const uint32_t rest = version == 3 ? size : size - 4;
    if (int64_t(rest) > s.end - s.at || s.Take(rest, nullptr) < rest) return kNoTag;
  }
  return Id3v2Frames(s, version, flags);
}

// The ID3v2 tag of the file begun: at its start, else one appended to it
// (2.4), found by the footer that then ends the file.
std::string Id3v2Find() {
  TagFile.block = kTagBlock;
  const std::string front = Id3v2At(0);
  if (front != kNoTag || TagFile.size < 2 * int64_t(kId3v2HeaderBytes)) return front;
  uint8_t f[kId3v2HeaderBytes];
  if (TagFileRead(TagFile.size - kId3v2HeaderBytes, kId3v2HeaderBytes, f) < kId3v2HeaderBytes) return kNoTag;
  if (std::memcmp(f, "3DI", 3) != 0 || f[3] != 4 || ((f[6] | f[7] | f[8] | f[9]) & 0x80)) return kNoTag;
  const int64_t start = TagFile.size - 2 * int64_t(kId3v2HeaderBytes) - Syncsafe(f + 6);
  return start > 0 ? Id3v2At(start) : kNoTag;
}

// An MP3 or MP2 file: its ID3v1 tag (one read of the last 128 bytes), else
// its ID3v2 tag.
std::string Mp3(DosHandle h, int64_t position) {
  const std::string v1 = Id3v1(h, position);
  return v1 != kNoTag ? v1 : Id3v2Find();
}

// ---- Ogg Vorbis, Ogg Opus and FLAC --------------------------------------------------------

// The comment packet of an Ogg file, found by its marker (and the vendor
// length after it) in the file's first window.
std::string OggComments(const uint8_t* w, const uint8_t* marker, uint32_t markerBytes, bool clean) {
  for (uint32_t m = 0; m + markerBytes + 4 <= kWindow; ++m) {
    if (std::memcmp(w + m, marker, markerBytes) != 0) continue;
    CommentDataOgg(m);
    return CommentWalk(int64_t(m) + markerBytes + 4 + Le32(w + m + markerBytes), clean);
  }
  return kNoTag;
}

std::string Vorbis(DosHandle h, int64_t position) {
  TagFileBegin(h, kTagBlock, position);
  uint8_t w[kWindow];
  if (TagFileRead(0, kWindow, w) < kWindow) return kNoTag;
  if (std::memcmp(w, "OggS", 4) == 0) {
    static const uint8_t kMarker[7] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    return OggComments(w, kMarker, sizeof kMarker, false);
  }
  if (std::memcmp(w, "fLaC", 4) != 0) return kNoTag;
  // The metadata block headers up to the VORBIS_COMMENT block (type 4, the
  // last-block bit 80h aside), wherever it stands; the block with the
  // last-block bit, or one of the invalid type 127, ends the walk. Each one
  // lies at least 4 bytes on, so the walk ends with the file.
  int64_t at = 4;
  uint8_t head[8];
  uint32_t n;
  for (;;) {
    n = TagFileRead(at, 8, head);
    if (n < 4) return kNoTag;
    const uint8_t type = head[0] & 0x7F;
    if (type == kFlacVorbisCommentType) break;
    if (type == 127 || (head[0] & 0x80)) return kNoTag;
    at += 4 + int64_t(Be24(head + 1));
  }
  if (n < 8) return kNoTag;
  CommentDataPlain();
  return CommentWalk(at + 8 + Le32(head + 4), false);
}

std::string Opus(DosHandle h, int64_t position) {
  TagFileBegin(h, kTagBlock, position);
  uint8_t w[kWindow];
  if (TagFileRead(0, kWindow, w) < kWindow || std::memcmp(w, "OggS", 4) != 0) return kNoTag;
  static const uint8_t kMarker[8] = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
  return OggComments(w, kMarker, sizeof kMarker, true);
}

// ---- MP4 (.M4A) -----------------------------------------------------------------------

struct Mp4Atom {
  uint8_t type[4];
  int64_t body = 0;   // after the size, type and any 64-bit size
  int64_t end = 0;
};

// The atom at `at` inside a parent that ends at `end`; false when none is
// there: fewer than 8 bytes, or a size smaller than its header or past the
// parent. Size 0 runs to the parent's end; size 1 has a 64-bit size after
// the type.
bool Mp4AtomAt(int64_t at, int64_t end, Mp4Atom& a) {
  if (end - at < 8) return false;
  uint8_t h[16];
  const uint32_t n = TagFileRead(at, 16, h);
  if (n < 8) return false;
  uint64_t size = Be32(h);
  int64_t header = 8;
  if (size == 1) {
    if (n < 16) return false;
    size = Be64(h + 8);
    header = 16;
  } else if (size == 0) {
    size = uint64_t(end - at);
  }
  if (size < uint64_t(header) || size > uint64_t(end - at)) return false;
  std::memcpy(a.type, h + 4, 4);
  a.body = at + header;
  a.end = at + int64_t(size);
  return true;
}

// The first child of that type among the atoms from `from` to `end`. Every
// atom takes at least 8 bytes, so the walk ends.
bool Mp4Find(int64_t from, int64_t end, const char* type, Mp4Atom& found) {
  Mp4Atom a;
  for (int64_t at = from; Mp4AtomAt(at, end, a); at = a.end) {
    if (std::memcmp(a.type, type, 4) == 0) {
      found = a;
      return true;
    }
  }
  return false;
}

// moov/udta/meta/ilst (or moov/meta/ilst): the items ©ART, ©nam, ©alb and
// ©gen as text (UTF-8, or UTF-16BE for data type 2), gnre as a 16-bit ID3v1
// genre number + 1. Each item's value is its first "data" atom; the first
// item of a kind with a value wins (©gen or gnre, whichever comes first),
// and the walk ends once all four kinds are found.
std::string Mp4(DosHandle h, int64_t position) {
  TagFileBegin(h, kTagBlock, position);
  Mp4Atom moov, udta, meta, ilst;
  if (!Mp4Find(0, TagFile.size, "moov", moov)) return kNoTag;
  const bool inUdta = Mp4Find(moov.body, moov.end, "udta", udta) && Mp4Find(udta.body, udta.end, "meta", meta);
  if (!inUdta && !Mp4Find(moov.body, moov.end, "meta", meta)) return kNoTag;
  // meta is a full atom (version and flags before its children), except in
  // files that leave those out: their hdlr atom starts at once.
  int64_t children = meta.body + 4;
  uint8_t peek[8];
  if (TagFileRead(meta.body, 8, peek) == 8 && std::memcmp(peek + 4, "hdlr", 4) == 0) children = meta.body;
  if (!Mp4Find(children, meta.end, "ilst", ilst)) return kNoTag;

  static const char* const kItems[5] = {"\xA9" "ART", "\xA9" "nam", "\xA9" "alb", "\xA9" "gen", "gnre"};
  std::string fields[3];
  int genre = -1;
  bool found[4] = {};
  Mp4Atom item;
  for (int64_t at = ilst.body; !(found[0] && found[1] && found[2] && found[3]) && Mp4AtomAt(at, ilst.end, item);
       at = item.end) {
    int kind = -1;
    for (int k = 0; k < 5; ++k)
      if (std::memcmp(item.type, kItems[k], 4) == 0) kind = k;
    // ©gen and gnre are one kind: the genre.
    if (kind < 0 || found[std::min(kind, 3)]) continue;
    Mp4Atom data;
    if (!Mp4Find(item.body, item.end, "data", data) || data.end - data.body <= 8) continue;
    // Type indicator (version byte and a 24-bit type) and locale, then the value.
    uint8_t v[kWindow];
    const uint32_t want = uint32_t(std::min<int64_t>(data.end - data.body - 8, kWindow));
    uint8_t typeBytes[4];
    if (TagFileRead(data.body, 4, typeBytes) < 4) continue;
    const uint32_t got = TagFileRead(data.body + 8, want, v);
    if (kind == 4) {
      const uint32_t number = got >= 2 ? uint32_t(v[0]) << 8 | v[1] : 0;
      if (number >= 1 && number <= 256) genre = int(number - 1), found[3] = true;
      continue;
    }
    const std::string text =
        Be24(typeBytes + 1) == 2
            ? Utf16ToCp437(std::string_view(reinterpret_cast<const char*>(v), got), true, kFieldMax)
            : Utf8ToCp437(std::string_view(reinterpret_cast<const char*>(v), got), kFieldMax);
    if (kind == 3) {
      if (!text.empty()) genre = TagGenreNumber(text), found[3] = true;
    } else {
      fields[kind] = TagCleanField(text);
      found[kind] = found[kind] || !fields[kind].empty();
    }
  }
  return FoundResult(fields, genre);
}

// ---- APEv2 ----------------------------------------------------------------------------

std::string Ape(DosHandle h, int64_t position) {
  TagFileBegin(h, kTagBlock, position);
  uint8_t footer[kApeFooterBytes];
  if (TagFile.size < kApeFooterBytes) return kNoTag;
  if (TagFileRead(TagFile.size - kApeFooterBytes, kApeFooterBytes, footer) < kApeFooterBytes)
    return kNoTag;
  if (std::memcmp(footer, "APETAGEX", 8) != 0) return kNoTag;
  // The tag size counts the items and the footer; a size that does not fit
  // the file describes no tag.
  const int64_t tagSize = Le32(footer + 12);
  if (tagSize < kApeFooterBytes || tagSize > TagFile.size) return kNoTag;
  int64_t item = TagFile.size - tagSize;
  int64_t remaining = tagSize - kApeFooterBytes;

  TagValues v;
  uint8_t w[kWindow];
  uint32_t filled = uint32_t(std::min<int64_t>(remaining, kWindow));
  bool failed = TagFileRead(item, filled, w) < filled;
  uint32_t p = 0;   // the item's start in the window
  // Every item takes at least 9 bytes of `remaining`, so the walk ends.
  while (remaining > 0 && !failed) {
    // Value size, flags, the key up to its NUL: all of it in the window.
    if (p + 9 > filled) break;
    const uint8_t* keyStart = w + p + 8;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(keyStart, 0, filled - (p + 8)));
    if (nul == nullptr) break;
    const uint32_t keyLength = uint32_t(nul - keyStart);
    const uint32_t valueSize = Le32(w + p);
    const uint32_t valueAt = p + 8 + keyLength + 1;
    // The value as far as the window holds it (the fields need 30 characters).
    uint32_t valueBytes = uint32_t(std::min<int64_t>(valueSize, int64_t(filled) - int64_t(valueAt)));
    if (valueBytes > 0 && w[valueAt + valueBytes - 1] == 0) --valueBytes;
    const std::string key = UpperText(std::string(reinterpret_cast<const char*>(keyStart), keyLength));
    if (key == "TITLE") v.title = FieldText(w + valueAt, valueBytes);
    if (key == "ALBUM") v.album = FieldText(w + valueAt, valueBytes);
    if (key == "GENRE") v.genre = FieldText(w + valueAt, valueBytes);
    if (key == "ARTIST") v.artist = FieldText(w + valueAt, valueBytes);

    const int64_t itemSize = int64_t(valueSize) + keyLength + 9;
    const int64_t before = remaining;
    item += itemSize;
    remaining -= itemSize;
    if (remaining <= 0) break;
    if (before > kWindow) {
      // The window held only part of the items: a new one at the next item.
      filled = uint32_t(std::min<int64_t>(remaining, kWindow));
      failed = TagFileRead(item, filled, w) < filled;
      p = 0;
    } else {
      // The window holds every remaining item.
      p += uint32_t(itemSize);
    }
  }
  return ValuesResult(v);
}

}  // namespace

TagReadCost TagReadLastCost() { return TagFile.cost; }

std::string TagReadId3v1(DosHandle h) { return Id3v1(h, kNoPosition); }
std::string TagReadId3v2(DosHandle h) {
  TagFileBegin(h, kTagBlock, kNoPosition);
  return Id3v2Find();
}
std::string TagReadVorbis(DosHandle h) { return Vorbis(h, kNoPosition); }
std::string TagReadOpus(DosHandle h) { return Opus(h, kNoPosition); }
std::string TagReadMp4(DosHandle h) { return Mp4(h, kNoPosition); }
std::string TagReadApe(DosHandle h) { return Ape(h, kNoPosition); }

std::string TagRead(const std::string& path) {
  TagFile.cost = TagReadCost{};
  const DosHandle h = DosOpen(path, kOpenRead);
  if (h == kNoFile) return kNoTag;
  const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  std::string info = kNoTag;
  // A file just opened stands at its start.
  if (ext == ".MP3" || ext == ".MP2") info = Mp3(h, 0);
  if (ext == ".OGG" || ext == ".FLA") info = Vorbis(h, 0);
  if (ext == ".OPU") info = Opus(h, 0);
  if (ext == ".M4A") info = Mp4(h, 0);
  if (ext == ".APE" || ext == ".MPC") info = Ape(h, 0);
  DosClose(h);
  TagFile.handle = kNoFile;
  return info;
}
