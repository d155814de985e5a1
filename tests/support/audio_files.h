// Builders of audio files as the tag readers see them: ID3v1 tags, Ogg
// Vorbis header pages (with real page checksums, and a page size to make
// the comment packet run over several pages), FLAC metadata blocks, APEv2
// tags. The audio itself is filler bytes that hold none of the markers.
// Also a whole tagged file of each kind, for tests and benchmarks that need
// many of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Filler audio data: `n` bytes of a fixed pattern without "TAG", "OggS",
// "fLaC", "APETAGEX" or the Vorbis comment marker.
std::string AudioFiller(size_t n);

// ---- ID3v1 -------------------------------------------------------------------

// The 128-byte tag: "TAG", title, artist, album (30 each, NUL-padded or cut),
// year (4), comment (30), genre byte.
std::string Id3v1Tag(std::string_view title, std::string_view artist, std::string_view album,
                     uint8_t genre, std::string_view year = "2004", std::string_view comment = "");

// ---- Vorbis comments ------------------------------------------------------------

// The comment list as Vorbis writes it: vendor length and vendor, the number
// of comments, then each comment's length and text ("ARTIST=X").
std::string VorbisCommentList(std::string_view vendor, const std::vector<std::string>& comments);
// The same with a count and lengths of the test's choosing (damaged lists):
// `count` is written as the comment number, each length as given.
std::string VorbisCommentListRaw(std::string_view vendor, uint32_t count,
                                 const std::vector<std::pair<uint32_t, std::string>>& comments);

// ---- Ogg ---------------------------------------------------------------------

// One Ogg page (checksum filled in) holding `data` in lacing values;
// `headerType` 1 = continued packet, 2 = first page, 4 = last page;
// `packetEnds` whether the data ends a packet (a final lacing value below 255).
std::string OggPage(uint32_t serial, uint32_t sequence, uint64_t granule, uint8_t headerType,
                    std::string_view data, bool packetEnds = true);
// An Ogg Vorbis file: identification header page, then the comment header
// (03h "vorbis" + `commentList` + framing bit) and a setup header, cut into
// pages of at most `pageData` bytes, then `audioBytes` of audio pages.
std::string OggVorbisFile(const std::string& commentList, size_t audioBytes = 8192,
                          size_t pageData = 4096);

// ---- FLAC ----------------------------------------------------------------------

enum : uint8_t {
  kFlacStreamInfo = 0,
  kFlacPadding = 1,
  kFlacApplication = 2,
  kFlacSeekTable = 3,
  kFlacVorbisComment = 4,
  kFlacCueSheet = 5,
  kFlacPicture = 6,
  kFlacLastBlock = 0x80,
};

// One metadata block: type byte (with kFlacLastBlock when `last`), 24-bit
// big-endian length, body.
std::string FlacBlock(uint8_t type, std::string_view body, bool last = false);
// A 34-byte STREAMINFO body.
std::string FlacStreamInfoBody();
// "fLaC", the blocks as given, then `audioBytes` of frames.
std::string FlacFile(const std::vector<std::string>& blocks, size_t audioBytes = 8192);
// The common layout: STREAMINFO, VORBIS_COMMENT, PADDING (last), frames.
std::string FlacTaggedFile(const std::string& commentList, size_t audioBytes = 8192);

// ---- APEv2 -----------------------------------------------------------------------

// One item: value size, flags, key, NUL, value.
std::string ApeItem(std::string_view key, std::string_view value, uint32_t flags = 0);
// The 32-byte footer (or header): "APETAGEX", version 2000, tag size (items
// + footer), item count, flags.
std::string ApeFooter(uint32_t tagSize, uint32_t itemCount, bool header = false);
// Items followed by their footer, with a header in front when asked.
std::string ApeTag(const std::vector<std::string>& items, bool withHeader = false);

// ---- Whole files ----------------------------------------------------------------

enum class AudioKind : uint8_t { kMp3, kOgg, kFlac, kApe };

struct SongTags {
  std::string artist, title, album, genre;   // genre: a name for Vorbis/APE
  uint8_t genreNumber = 12;                  // for ID3v1
};

// A file of that kind of about `audioBytes` of audio with the tags in their
// usual place: MP3 with an ID3v1 tag at the end, Ogg and FLAC with their
// comments in front, APE/Musepack with an APEv2 tag at the end.
std::string TaggedAudioFile(AudioKind kind, const SongTags& tags, size_t audioBytes = 8192);
