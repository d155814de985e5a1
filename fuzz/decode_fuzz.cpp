// libFuzzer target for the player's decoder (player/vp_decode.h, FFmpeg
// behind it): the input's first byte chooses the file's name (F.MP3, F.FLA,
// F.OGG, F.WAV or F.AAC: byte % 5), the output rate ((byte / 5) % 4: the
// file's own, 44100, 22050 or 48000 Hz) and a seek after the first read
// ((byte / 20) % 3: none, back to the start, to one second); the rest is
// the file on drive C:, opened and decoded to its end or to a fixed number
// of frames, whichever comes first, in reads of changing sizes.
// Besides the sanitizers' own checks: a read gives at most the frames asked
// for into a buffer of exactly that size, -1 only with a reason, and the end
// stays the end; an opened file tells a codec name, a rate and channels a
// file can have and tags within their lengths without control codes; a
// refusal gives a reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_drive.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine_settings.h"
#include "player/vp_decode.h"

namespace {

// Enough for a few seconds at any rate: a run stays fast even for a file
// whose header promises hours.
constexpr uint32_t kMaxFrames = 1u << 17;
// Read sizes in turn: single frames, odd sizes, the player's own block.
constexpr uint32_t kReadSizes[] = {1, 4096, 7, 1024, 333, 2048};
constexpr const char* kNames[] = {"C:\\F.MP3", "C:\\F.FLA", "C:\\F.OGG", "C:\\F.WAV", "C:\\F.AAC"};
constexpr uint32_t kRates[] = {0, 44100, 22050, 48000};

std::string gHost;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "decode_fuzz: %s: [%s]\n", what, detail.c_str());
  std::abort();
}

// A tag as the screen gets it: code page 437 without control codes, within
// its length.
void CheckTag(const char* name, const std::string& value, size_t max) {
  if (value.size() > max) Fail("tag longer than its field", std::string(name) + "=" + value);
  for (char c : value)
    if (uint8_t(c) < 0x20) Fail("control code in a tag", std::string(name) + "=" + value);
}

void CheckInfo(const VpTrackInfo& info) {
  if (info.codec.empty() || info.codec.size() > 8) Fail("codec name", info.codec);
  // The decoder refuses rates no sound device has (4 to 768 kHz).
  if (info.sampleRate < 4000 || info.sampleRate > 768000) Fail("sample rate", std::to_string(info.sampleRate));
  if (info.channels == 0) Fail("no channels", info.codec);
  if (info.sampleBits > 64) Fail("sample bits", std::to_string(info.sampleBits));
  CheckTag("artist", info.artist, 100);
  CheckTag("title", info.title, 100);
  CheckTag("album", info.album, 100);
  CheckTag("year", info.year, 4);
  CheckTag("genre", info.genre, 30);
  CheckTag("comment", info.comment, 30);
}

// One read of `want` frames into a buffer of exactly that size (the
// sanitizer sees any write beyond it); the frames given, or -1.
int32_t Read(uint32_t want) {
  std::vector<int16_t> buf(size_t(want) * 2);
  const int32_t got = VpDecodeRead(buf.data(), want);
  if (got < -1 || got > int32_t(want)) Fail("frames beyond those asked for", std::to_string(got));
  if (got == -1 && VpDecodeWhy().empty()) Fail("a failed read without a reason", "");
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gHost = FuzzDriveC();
  std::atexit([] { VpDecodeClose(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const char* const name = kNames[choice % 5];
  const uint32_t outRate = kRates[(choice / 5) % 4];
  const uint8_t seek = uint8_t((choice / 20) % 3);
  for (const char* other : kNames) DosDelete(other);
  const DosHandle h = DosCreate(name);
  if (h == kNoFile) Fail("cannot create the file", name);
  if (size > 1 && DosWrite(h, data + 1, uint32_t(size - 1)) != int32_t(size - 1)) Fail("cannot write the file", name);
  DosClose(h);

  VpTrackInfo info;
  std::string error;
  if (!VpDecodeOpen(name, outRate, info, error)) {
    if (error.empty()) Fail("a refusal without a reason", name);
    VpDecodeClose();
    return 0;
  }
  CheckInfo(info);
  uint32_t frames = 0;
  int32_t got = 0;
  for (size_t turn = 0; frames < kMaxFrames; ++turn) {
    got = Read(kReadSizes[turn % (sizeof kReadSizes / sizeof kReadSizes[0])]);
    if (got <= 0) break;
    frames += uint32_t(got);
    if (turn == 0 && seek != 0) VpDecodeSeek(seek == 1 ? 0 : 1000);
  }
  // Once the song has ended (or failed), it gives nothing more.
  if (got == 0 && Read(64) > 0) Fail("samples after the end", name);
  VpDecodeClose();
  if (Read(16) != -1) Fail("a read after close", name);
  return 0;
}
