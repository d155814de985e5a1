/*
 * Assembles tagged audio files in memory as byte strings. Small helpers write little-endian
 * numbers and fixed-width text, the tag, page and block builders use them, and the whole-file
 * builders join the results, with TaggedAudioFile choosing the chain by kind. Sizes and checksums
 * are taken from finished bytes, so an inner piece must be complete before it is wrapped. No state
 * is kept between calls, so equal arguments give equal bytes.
 */
#include "tests/support/audio_files.h"

#include <algorithm>

namespace {

void PutLe32(std::string& s, uint32_t v) {
  for (int k = 0; k < 4; ++k) s.push_back(char((v >> (8 * k)) & 0xFF));
}

void PutLe64(std::string& s, uint64_t v) {
  for (int k = 0; k < 8; ++k) s.push_back(char((v >> (8 * k)) & 0xFF));
}

// The result is exactly `n` bytes, which keeps the fields after it at fixed offsets. A text of `n`
// bytes or more fills the field and leaves no NUL at its end.
std::string Field(std::string_view text, size_t n) {
  std::string f(text.substr(0, std::min(text.size(), n)));
  f.resize(n, '\0');
  return f;
}

// The Ogg page checksum: CRC-32 with polynomial 04C11DB7h, not reflected,
// starting at 0, over the page with its checksum field zero.
uint32_t OggCrc(std::string_view page) {
  uint32_t crc = 0;
  // Each byte enters at the top of the register and leaves high bit first, with no final
  // inversion. The one-byte page 01h shifts up to 80000000h in seven steps, and the eighth gives
  // 04C11DB7h.
  for (unsigned char c : page) {
    crc ^= uint32_t(c) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

constexpr uint32_t kSerial = 0x1234ABCD;

}  // namespace

std::string AudioFiller(size_t n) {
  // Neighbouring bytes always differ by 7 (mod 251), which no marker does.
  std::string s(n, '\0');
  // Values run from 0 to 250, so FFh never occurs and the FLAC frame sync cannot either. The bytes
  // start 13, 20, 27 and repeat after 251; every call begins again at 13.
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 13) % 251);
  return s;
}

// ---- ID3v1 -------------------------------------------------------------------

std::string Id3v1Tag(std::string_view title, std::string_view artist, std::string_view album,
                     uint8_t genre, std::string_view year, std::string_view comment) {
  std::string t = "TAG" + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4) +
                  Field(comment, 30);
  // 3 + 3 * 30 + 4 + 30 = 127 bytes stand before the genre, so it is the last of the 128.
  t.push_back(char(genre));
  return t;
}

// ---- Vorbis comments ------------------------------------------------------------

std::string VorbisCommentList(std::string_view vendor, const std::vector<std::string>& comments) {
  // Pairs each comment with its true length and leaves the layout to the raw builder, so sound and
  // damaged lists differ only in their numbers.
  std::vector<std::pair<uint32_t, std::string>> raw;
  for (const std::string& c : comments) raw.emplace_back(uint32_t(c.size()), c);
  return VorbisCommentListRaw(vendor, uint32_t(comments.size()), raw);
}

std::string VorbisCommentListRaw(std::string_view vendor, uint32_t count,
                                 const std::vector<std::pair<uint32_t, std::string>>& comments) {
  std::string s;
  PutLe32(s, uint32_t(vendor.size()));
  s += vendor;
  PutLe32(s, count);
  for (const auto& [length, text] : comments) {
    // The length is not compared with the text: 100 with "A=B" writes 64h 00h 00h 00h and then
    // three bytes. Only the vendor length is always the real one.
    PutLe32(s, length);
    s += text;
  }
  return s;
}

// ---- Ogg ---------------------------------------------------------------------

std::string OggPage(uint32_t serial, uint32_t sequence, uint64_t granule, uint8_t headerType,
                    std::string_view data, bool packetEnds) {
  std::string lacing;
  size_t left = data.size();
  // A packet ends with a value below 255, even if that is 0: 600 bytes give 255, 255, 90 and 510
  // give 255, 255, 0. Without `packetEnds` a remainder gets no lacing value, so `data` must then
  // be a multiple of 255 bytes. The count is a single byte, which limits an ending packet to 65024
  // bytes.
  while (left >= 255) {
    lacing.push_back(char(255));
    left -= 255;
  }
  if (packetEnds) lacing.push_back(char(left));
  std::string page = "OggS";
  page.push_back(0);   // version
  page.push_back(char(headerType));
  PutLe64(page, granule);
  PutLe32(page, serial);
  PutLe32(page, sequence);
  PutLe32(page, 0);    // checksum, filled in below
  page.push_back(char(lacing.size()));
  page += lacing;
  page += data;
  const uint32_t crc = OggCrc(page);
  // The checksum field starts at 4 + 1 + 1 + 8 + 4 + 4 = 22. It may be filled only now, since the
  // sum is taken with these four bytes zero.
  for (int k = 0; k < 4; ++k) page[22 + k] = char((crc >> (8 * k)) & 0xFF);
  return page;
}

std::string OggVorbisFile(const std::string& commentList, size_t audioBytes, size_t pageData) {
  // Identification header: version, 2 channels, 44100 Hz, bit rates, block sizes, framing.
  std::string id = "\x01vorbis";
  PutLe32(id, 0);
  id.push_back(2);
  PutLe32(id, 44100);
  PutLe32(id, 0);
  PutLe32(id, 128000);
  PutLe32(id, 0);
  id.push_back(char(0xB8));
  id.push_back(1);
  std::string file = OggPage(kSerial, 0, 0, 0x02, id);

  // The comment and setup packets as lacing segments, laid into pages of at
  // most `pageData` bytes and 255 segments; a packet may run over pages.
  const std::string packets[2] = {"\x03vorbis" + commentList + std::string(1, '\x01'),
                                  "\x05vorbis" + AudioFiller(3000)};
  struct Segment {
    std::string bytes;
    bool endsPacket;
  };
  std::vector<Segment> segments;
  for (const std::string& p : packets) {
    size_t at = 0;
    for (;;) {
      // Only a segment shorter than 255 stops the loop, so a packet of an exact multiple of 255
      // gets an empty one at its end. The setup packet has 3007 bytes: eleven full segments and
      // one of 202.
      const size_t n = std::min<size_t>(255, p.size() - at);
      segments.push_back({p.substr(at, n), n < 255});
      at += n;
      if (n < 255) break;
    }
  }
  uint32_t sequence = 1;
  bool continued = false;
  size_t s = 0;
  // A page must have room for a full segment. With less, the inner loop could take none, `s` would
  // stand still and `lacing.back()` would be called on an empty string.
  pageData = std::max<size_t>(pageData, 255);
  while (s < segments.size()) {
    std::string lacing, data;
    // With 4096 bytes a page takes 16 full segments (4080 bytes), and a 17th only if it has 16
    // bytes or fewer. The end of one packet and the start of the next may share a page.
    while (s < segments.size() && lacing.size() < 255 && data.size() + segments[s].bytes.size() <= pageData) {
      lacing.push_back(char(segments[s].bytes.size()));
      data += segments[s].bytes;
      ++s;
    }
    // Put together here because OggPage laces its data as one packet, while these segments may
    // belong to two.
    std::string page = "OggS";
    page.push_back(0);
    page.push_back(continued ? 0x01 : 0x00);
    PutLe64(page, 0);
    PutLe32(page, kSerial);
    PutLe32(page, sequence++);
    PutLe32(page, 0);
    page.push_back(char(lacing.size()));
    page += lacing;
    page += data;
    const uint32_t crc = OggCrc(page);
    for (int k = 0; k < 4; ++k) page[22 + k] = char((crc >> (8 * k)) & 0xFF);
    file += page;
    // A last lacing value of 255 means the packet goes on, so the next page gets the continued
    // flag. The cast matters where char is signed and 255 would read as -1.
    continued = uint8_t(lacing.back()) == 255;
  }

  // Audio pages of up to 4000 bytes, the last one marked end of stream.
  uint64_t granule = 0;
  size_t left = audioBytes;
  while (left > 0) {
    const size_t n = std::min<size_t>(4000, left);
    left -= n;
    // The granule grows by 4096 a page whatever the page holds: 8192 bytes make pages of 4000,
    // 4000 and 192, ending at 12288. With no audio there is no page to carry the end mark.
    granule += 4096;
    file += OggPage(kSerial, sequence++, granule, left == 0 ? 0x04 : 0x00, AudioFiller(n));
  }
  return file;
}

// ---- FLAC ----------------------------------------------------------------------

std::string FlacBlock(uint8_t type, std::string_view body, bool last) {
  std::string b;
  b.push_back(char(type | (last ? kFlacLastBlock : 0)));
  const uint32_t n = uint32_t(body.size());
  // Only the low 24 bits of the size are written, so a body must stay below 16 MiB. A size of 1024
  // gives 00h 04h 00h.
  b.push_back(char((n >> 16) & 0xFF));
  b.push_back(char((n >> 8) & 0xFF));
  b.push_back(char(n & 0xFF));
  b += body;
  return b;
}

std::string FlacStreamInfoBody() {
  // Block sizes 4096, frame sizes unknown, 44100 Hz, 2 channels, 16 bits,
  // no sample count, no MD5.
  std::string b = {0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0};
  // The fields are packed across bytes: the 20 bits 0AC44h are 44100, the next three (001) are
  // channels less one, and the next five (01111) are sample bits less one.
  b += {0x0A, char(0xC4), 0x42, char(0xF0), 0, 0, 0, 0};
  b += std::string(16, '\0');
  return b;
}

// The blocks are not checked: the caller puts STREAMINFO first and sets the last-block flag on the
// final one.
std::string FlacFile(const std::vector<std::string>& blocks, size_t audioBytes) {
  std::string f = "fLaC";
  for (const std::string& b : blocks) f += b;
  // Frames begin with the frame sync 0xFFF8, which no block header looks like.
  if (audioBytes >= 2) f += "\xFF\xF8" + AudioFiller(audioBytes - 2);
  return f;
}

std::string FlacTaggedFile(const std::string& commentList, size_t audioBytes) {
  return FlacFile({FlacBlock(kFlacStreamInfo, FlacStreamInfoBody()),
                   FlacBlock(kFlacVorbisComment, commentList),
                   FlacBlock(kFlacPadding, std::string(1024, '\0'), true)},
                  audioBytes);
}

// ---- APEv2 -----------------------------------------------------------------------

std::string ApeItem(std::string_view key, std::string_view value, uint32_t flags) {
  std::string s;
  // The size covers the value alone, not the key or its NUL: "Title" with "Abc" stores 3, though
  // the item takes 17 bytes.
  PutLe32(s, uint32_t(value.size()));
  PutLe32(s, flags);
  s += key;
  s.push_back('\0');
  s += value;
  return s;
}

std::string ApeFooter(uint32_t tagSize, uint32_t itemCount, bool header) {
  std::string s = "APETAGEX";
  PutLe32(s, 2000);
  PutLe32(s, tagSize);
  PutLe32(s, itemCount);
  // Bit 31: the tag has a header; bit 29: this is the header.
  PutLe32(s, header ? 0xA0000000u : 0x80000000u);
  s += std::string(8, '\0');
  return s;
}

std::string ApeTag(const std::vector<std::string>& items, bool withHeader) {
  std::string body;
  for (const std::string& i : items) body += i;
  // Counts the items and the footer but never the header: one 17-byte item gives 49 either way,
  // while the tag with a header is 81 bytes long.
  const uint32_t size = uint32_t(body.size() + 32);
  std::string tag;
  if (withHeader) tag += ApeFooter(size, uint32_t(items.size()), true);
  tag += body;
  tag += ApeFooter(size, uint32_t(items.size()), false);
  return tag;
}

// ---- Whole files ----------------------------------------------------------------

std::string TaggedAudioFile(AudioKind kind, const SongTags& t, size_t audioBytes) {
  std::vector<std::string> comments;
  // Empty fields are left out rather than written as "ARTIST=". The ID3v1 case keeps its fixed
  // fields and takes `genreNumber` instead of the name.
  if (!t.artist.empty()) comments.push_back("ARTIST=" + t.artist);
  if (!t.title.empty()) comments.push_back("TITLE=" + t.title);
  if (!t.album.empty()) comments.push_back("ALBUM=" + t.album);
  if (!t.genre.empty()) comments.push_back("GENRE=" + t.genre);
  switch (kind) {
    case AudioKind::kMp3:
      return AudioFiller(audioBytes) + Id3v1Tag(t.title, t.artist, t.album, t.genreNumber);
    case AudioKind::kOgg:
      return OggVorbisFile(VorbisCommentList("Xiph.Org libVorbis I 20200704", comments), audioBytes);
    case AudioKind::kFlac:
      return FlacTaggedFile(VorbisCommentList("reference libFLAC 1.4.2 20221022", comments), audioBytes);
    case AudioKind::kApe: {
      std::vector<std::string> items;
      if (!t.artist.empty()) items.push_back(ApeItem("Artist", t.artist));
      if (!t.title.empty()) items.push_back(ApeItem("Title", t.title));
      if (!t.album.empty()) items.push_back(ApeItem("Album", t.album));
      if (!t.genre.empty()) items.push_back(ApeItem("Genre", t.genre));
      return AudioFiller(audioBytes) + ApeTag(items, true);
    }
  }
  return {};
}
