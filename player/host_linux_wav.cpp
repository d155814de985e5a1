// Host back end of the wav output: a 16-bit stereo PCM file of what would be
// heard. Written as a temporary file beside the target and put in its place
// whole when the player closes it, so a cut run leaves no half file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "player/vp_output.h"

namespace {

FILE* gWav = nullptr;
std::string gWavPath, gWavTemp;
uint32_t gWavRate = 0;
uint64_t gWavBytes = 0;
bool gWavFailed = false;

void Le16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Le32(uint8_t* p, uint32_t v) { Le16(p, uint16_t(v)); Le16(p + 2, uint16_t(v >> 16)); }

// The 44-byte RIFF header for `dataBytes` of samples.
void Header(uint8_t* h, uint64_t dataBytes) {
  const uint32_t data = dataBytes > 0xFFFFFFDBu ? 0xFFFFFFDBu : uint32_t(dataBytes);
  std::memcpy(h, "RIFF", 4);
  Le32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Le32(h + 16, 16);
  Le16(h + 20, 1);                 // PCM
  Le16(h + 22, 2);                 // stereo
  Le32(h + 24, gWavRate);
  Le32(h + 28, gWavRate * 4);
  Le16(h + 32, 4);
  Le16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Le32(h + 40, data);
}

}  // namespace

bool VpWavOpen(const std::string& path, uint32_t rate, std::string& error) {
  gWavPath = path;
  gWavTemp = path + ".part";
  gWavRate = rate;
  gWavBytes = 0;
  gWavFailed = false;
  gWav = std::fopen(gWavTemp.c_str(), "wb");
  if (gWav == nullptr) {
    error = "Cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t h[44];
  Header(h, 0);
  if (std::fwrite(h, 1, sizeof h, gWav) != sizeof h) gWavFailed = true;
  return true;
}

void VpWavWrite(const int16_t* samples, uint32_t frames) {
  if (gWav == nullptr || gWavFailed) return;
  uint8_t buf[4096 * 4];
  uint32_t done = 0;
  while (done < frames) {
    const uint32_t n = frames - done < 4096 ? frames - done : 4096;
    for (uint32_t i = 0; i < n * 2; ++i) Le16(buf + i * 2, uint16_t(samples[done * 2 + i]));
    if (std::fwrite(buf, 1, n * 4, gWav) != n * 4) {
      gWavFailed = true;
      return;
    }
    gWavBytes += n * 4;
    done += n;
  }
}

void VpWavClose() {
  if (gWav == nullptr) return;
  uint8_t h[44];
  Header(h, gWavBytes);
  bool ok = !gWavFailed && std::fseek(gWav, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, gWav) == sizeof h;
  ok = std::fclose(gWav) == 0 && ok;
  gWav = nullptr;
  if (ok) ok = std::rename(gWavTemp.c_str(), gWavPath.c_str()) == 0;
  if (!ok) std::remove(gWavTemp.c_str());
}
