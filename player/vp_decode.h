// The decoder behind velkplay: opens one song by its DOS path and gives its
// samples as signed 16-bit stereo at the output's rate. The FFmpeg back end
// (host_linux_decode.cpp) reads the file through the DOS file services, so
// 8.3 names and the drive table hold as for every other program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VpTrackInfo {
  std::string codec;        // short codec name, up to 8 characters ("MP3", "FLAC")
  uint32_t sampleRate = 0;  // of the file
  uint8_t channels = 0;     // of the file
  uint8_t sampleBits = 0;   // raw sample size of lossless files, 0 for lossy ones
  uint32_t bitRate = 0;     // bits a second, 0 when unknown
  uint32_t totalMs = 0;     // length, 0 when unknown
  std::string artist, title, album, year, genre, comment;   // tags, code page 437
};

// Opens the song; `outRate` is the rate the samples are given at (0: the
// file's own). False with a short reason when the file cannot be opened or
// holds no audio stream the decoder knows.
bool VpDecodeOpen(std::string_view dosPath, uint32_t outRate, VpTrackInfo& info, std::string& error);
// Up to `maxFrames` frames of interleaved stereo samples; 0 at the end of the
// song, -1 when the rest cannot be decoded (VpDecodeWhy says why). A frame
// whose channels or rate differ from the ones before (joined files, chained
// Ogg streams) is converted to the same output rate and stereo. A song that
// gives no audio for 16 MB of reading (zeros after its last frame) ends with
// -1 there rather than being read on to its end.
int32_t VpDecodeRead(int16_t* out, uint32_t maxFrames);
// Why the last VpDecodeRead gave -1, for the player's message.
const std::string& VpDecodeWhy();
// Moves to `ms` from the start; false when the file cannot seek.
bool VpDecodeSeek(uint32_t ms);
void VpDecodeClose();
