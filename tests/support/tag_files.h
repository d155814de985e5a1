// Builders of the tags the newer tag readers take, beside audio_files.h
// (whose filler, Ogg pages and comment lists they use): ID3v2 tags (2.2,
// 2.3, 2.4) and their frames, unsynchronisation, UTF-16 text; MP4 atoms and
// an .M4A file with iTunes items; an Ogg Opus file with its OpusTags packet.
// Header-only, for the tests, the fuzz seeds and the benchmarks alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/audio_files.h"

// ---- ID3v2 -------------------------------------------------------------------

// `v` in `bytes` big-endian bytes.
inline std::string BigEndianBytes(uint64_t v, int bytes) {
  std::string s;
  for (int k = bytes - 1; k >= 0; --k) s.push_back(char((v >> (8 * k)) & 0xFF));
  return s;
}

// Seven bits a byte, as ID3v2 writes the tag size and 2.4 its frame sizes.
inline std::string Id3Syncsafe(uint32_t v) {
  std::string s;
  for (int k = 3; k >= 0; --k) s.push_back(char((v >> (7 * k)) & 0x7F));
  return s;
}

// One frame: its name, its size (24-bit in 2.2, 32-bit in 2.3, syncsafe in
// 2.4: `size` when given, else the body's), the two flag bytes (2.3, 2.4;
// `formatFlags` is the second), then the body.
inline std::string Id3v2Frame(uint8_t version, std::string_view id, std::string_view body, uint8_t formatFlags = 0,
                              int64_t size = -1) {
  const uint32_t n = size >= 0 ? uint32_t(size) : uint32_t(body.size());
  std::string f(id);
  if (version == 2) return f + BigEndianBytes(n, 3) + std::string(body);
  f += version == 3 ? BigEndianBytes(n, 4) : Id3Syncsafe(n);
  f.push_back('\0');
  f.push_back(char(formatFlags));
  return f + std::string(body);
}

// A text frame: the encoding byte (0 Latin-1, 1 UTF-16 with BOM, 2 UTF-16BE,
// 3 UTF-8), then the text bytes as given.
inline std::string Id3v2TextFrame(uint8_t version, std::string_view id, uint8_t encoding, std::string_view text) {
  return Id3v2Frame(version, id, std::string(1, char(encoding)) + std::string(text));
}

// The unsynchronised form: 00h put after every FFh that a byte of E0h or
// more, a 00h or the end follows.
inline std::string Id3Unsynchronise(std::string_view bytes) {
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    s.push_back(bytes[i]);
    if (uint8_t(bytes[i]) != 0xFF) continue;
    if (i + 1 == bytes.size() || uint8_t(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == 0) s.push_back('\0');
  }
  return s;
}

// The tag: "ID3", the version, revision 0, the flags, the syncsafe size (of
// the body and padding, unless `size` says otherwise), the body (extended
// header and frames as they are to stand), the padding.
inline std::string Id3v2Tag(uint8_t version, uint8_t flags, std::string_view body, size_t padding = 0,
                            int64_t size = -1) {
  const uint32_t n = size >= 0 ? uint32_t(size) : uint32_t(body.size() + padding);
  std::string t = "ID3";
  t.push_back(char(version));
  t.push_back('\0');
  t.push_back(char(flags));
  return t + Id3Syncsafe(n) + std::string(body) + std::string(padding, '\0');
}

// A 2.4 footer ("3DI") for a tag of that size and flags.
inline std::string Id3v2Footer(uint32_t size, uint8_t flags = 0x10) {
  std::string t = "3DI";
  t.push_back(4);
  t.push_back('\0');
  t.push_back(char(flags));
  return t + Id3Syncsafe(size);
}

// UTF-16 code units as bytes.
inline std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string s;
  for (char16_t u : text) {
    const char hi = char(u >> 8), lo = char(u & 0xFF);
    if (bigEndian) {
      s.push_back(hi);
      s.push_back(lo);
    } else {
      s.push_back(lo);
      s.push_back(hi);
    }
  }
  return s;
}

// An MP3 file with an ID3v2 tag in front and no ID3v1 tag: the tag, then
// frames of filler audio (a frame sync in front).
inline std::string Id3v2Mp3File(const std::string& tag, size_t audioBytes = 4096) {
  return tag + "\xFF\xFB" + AudioFiller(audioBytes);
}

// ---- MP4 ---------------------------------------------------------------------

// One atom: 32-bit size, type, body.
inline std::string Mp4Atom(std::string_view type, std::string_view body) {
  return BigEndianBytes(body.size() + 8, 4) + std::string(type) + std::string(body);
}

// An item of ilst (type "\xA9" "ART", "gnre", ...) holding one data atom:
// version 0 and the 24-bit data type (1 UTF-8, 2 UTF-16BE, 0 implicit),
// locale 0, the value.
inline std::string Mp4Item(std::string_view type, std::string_view value, uint32_t dataType = 1) {
  return Mp4Atom(type, Mp4Atom("data", BigEndianBytes(dataType, 4) + std::string(4, '\0') + std::string(value)));
}

// The meta atom of moov/udta: version and flags, hdlr ("mdir"), ilst.
inline std::string Mp4Meta(const std::vector<std::string>& items, bool fullAtom = true) {
  std::string ilst;
  for (const std::string& i : items) ilst += i;
  const std::string hdlr = Mp4Atom("hdlr", std::string(4, '\0') + std::string(4, '\0') + "mdirappl" +
                                               std::string(9, '\0'));
  return Mp4Atom("meta", (fullAtom ? std::string(4, '\0') : std::string()) + hdlr + Mp4Atom("ilst", ilst));
}

// An .M4A file: ftyp, moov (mvhd, a track of `trackBytes`, udta with the
// meta atom), mdat of `audioBytes`; the moov after the mdat when asked.
inline std::string M4aFile(const std::vector<std::string>& items, size_t audioBytes = 8192, bool moovLast = false,
                           size_t trackBytes = 2000) {
  const std::string ftyp = Mp4Atom("ftyp", std::string("M4A ") + std::string(4, '\0') + "M4A mp42isom");
  const std::string moov = Mp4Atom("moov", Mp4Atom("mvhd", std::string(100, '\0')) +
                                               Mp4Atom("trak", AudioFiller(trackBytes)) +
                                               Mp4Atom("udta", Mp4Meta(items)));
  const std::string mdat = Mp4Atom("mdat", AudioFiller(audioBytes));
  return moovLast ? ftyp + mdat + moov : ftyp + moov + mdat;
}

// ---- Ogg Opus ------------------------------------------------------------------

// An Ogg Opus file: the OpusHead page, then "OpusTags" + `commentList` cut
// into pages of about `pageData` bytes (multiples of 255, the packet running
// on over them), then `audioBytes` of audio in one page.
inline std::string OpusFile(const std::string& commentList, size_t audioBytes = 4096, size_t pageData = 4080) {
  constexpr uint32_t kSerial = 0x0F0E0D0C;
  std::string head = "OpusHead";
  head += std::string{1, 2, 0x38, 0x01, char(0x80), char(0xBB), 0, 0, 0, 0, 0};
  std::string file = OggPage(kSerial, 0, 0, 0x02, head);
  const std::string packet = "OpusTags" + commentList;
  const size_t chunk = std::max<size_t>(255, pageData / 255 * 255);
  uint32_t sequence = 1;
  size_t at = 0;
  do {
    const size_t n = std::min(chunk, packet.size() - at);
    const bool ends = at + n == packet.size();
    file += OggPage(kSerial, sequence++, 0, at == 0 ? 0x00 : 0x01, std::string_view(packet).substr(at, n), ends);
    at += n;
  } while (at < packet.size());
  if (audioBytes > 0) file += OggPage(kSerial, sequence, 960, 0x04, AudioFiller(audioBytes));
  return file;
}
