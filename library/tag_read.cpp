// The tag readers. All reading goes through TagFileRead, which serves the
// readers' small windows from one block of the file: scanning thousands of
// files then costs about one read each.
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
constexpr int64_t kNoPosition = -1;

// ---- The file under the readers ------------------------------------------------------

struct TagFileRecord {
  DosHandle handle = kNoFile;
  int64_t size = 0;              // DosFileSize; 0 when it cannot be had
  int64_t position = kNoPosition;  // the DOS file pointer, when known
  uint32_t block = kTagBlock;    // bytes one read takes
  int64_t cacheStart = 0;
  uint32_t cacheLength = 0;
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

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperText(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

// ---- The values a reader finds --------------------------------------------------------

struct TagValues {
  std::string artist, title, album, genre;
};

// A field's text for the info text: no "-" inside, cut to 30.
// A Vorbis or APE value in code page 437, cut to a field. Its dashes stay as
// they are, unlike those of ID3v1 fields.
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
// filled ends the walk after it has been looked at.
std::string CommentWalk(int64_t list) {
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
    if (keyIs("TITLE=")) v.title = FieldText(t + 6, text - 6);
    if (keyIs("ALBUM=")) v.album = FieldText(t + 6, text - 6);
    if (keyIs("GENRE=")) v.genre = FieldText(t + 6, text - 6);
    if (keyIs("ARTIST=")) v.artist = FieldText(t + 7, text - 7);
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

std::string Id3v1(DosHandle h, int64_t position) {
  TagFileBegin(h, kId3v1Bytes, position);
  uint8_t tag[kId3v1Bytes] = {};
  if (TagFile.size < kId3v1Bytes) return kNoTag;
  if (TagFileRead(TagFile.size - kId3v1Bytes, kId3v1Bytes, tag) < kId3v1Bytes) return kNoTag;
  if (std::memcmp(tag, "TAG", 3) != 0) return kNoTag;
  // Tags written on DOS are code page 437 and are taken as they are; those
  // of today's taggers are Latin-1 or Windows-1252 (the machine says which)
  // and are folded into code page 437 first, before the field is cleaned,
  // so that a folded dash cannot break the info text either.
  const uint8_t charset = MachineSettings().id3v1Charset;
  auto field = [&tag, charset](int offset) {
    std::string raw(reinterpret_cast<const char*>(tag) + offset, kFieldMax);
    if (charset == kId3v1Cp437) return TagCleanField(raw);
    while (!raw.empty() && (raw.back() == '\0' || raw.back() == ' ')) raw.pop_back();
    return TagCleanField(charset == kId3v1Latin1 ? Latin1ToCp437(raw, kFieldMax)
                                                 : Windows1252ToCp437(raw, kFieldMax));
  };
  return InfoText(field(33), field(3), field(63), tag[127]);
}

std::string Vorbis(DosHandle h, int64_t position) {
  TagFileBegin(h, kTagBlock, position);
  uint8_t w[kWindow];
  if (TagFileRead(0, kWindow, w) < kWindow) return kNoTag;
  if (std::memcmp(w, "OggS", 4) == 0) {
    // The comment header's marker with the vendor length after it.
    static const uint8_t kMarker[7] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    for (uint32_t m = 0; m + 11 <= kWindow; ++m) {
      if (std::memcmp(w + m, kMarker, 7) != 0) continue;
      CommentDataOgg(m);
      return CommentWalk(int64_t(m) + 11 + Le32(w + m + 7));
    }
    return kNoTag;
  }
  if (std::memcmp(w, "fLaC", 4) != 0) return kNoTag;
  // The metadata block headers, up to the first with a type byte of 4 or
  // more; each one lies at least 4 bytes on, so the walk ends with the file.
  int64_t at = 4;
  uint8_t head[8];
  uint32_t n;
  for (;;) {
    n = TagFileRead(at, 8, head);
    if (n < 4) return kNoTag;
    if (head[0] >= 4) break;
    at += 4 + int64_t(Be24(head + 1));
  }
  if (head[0] != 4 || n < 8) return kNoTag;
  CommentDataPlain();
  return CommentWalk(at + 8 + Le32(head + 4));
}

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

std::string TagReadId3v1(DosHandle h) { return Id3v1(h, kNoPosition); }
std::string TagReadVorbis(DosHandle h) { return Vorbis(h, kNoPosition); }
std::string TagReadApe(DosHandle h) { return Ape(h, kNoPosition); }

std::string TagRead(const std::string& path) {
  const DosHandle h = DosOpen(path, kOpenRead);
  if (h == kNoFile) return kNoTag;
  const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  std::string info = kNoTag;
  // A file just opened stands at its start.
  if (ext == ".MP3" || ext == ".MP2") info = Id3v1(h, 0);
  if (ext == ".OGG" || ext == ".FLA") info = Vorbis(h, 0);
  if (ext == ".APE" || ext == ".MPC") info = Ape(h, 0);
  DosClose(h);
  TagFile.handle = kNoFile;
  return info;
}
