// The level meter and the spectrum of velkplay's screen: the peak of the
// samples since the last picture, and a 512-point FFT of them (a small radix-2 transform of
// our own, Hann window) folded into 28 bands on a logarithmic scale.
#include <cmath>
#include <complex>
#include <cstdint>

#include "player/vp_player.h"

namespace {

constexpr int kN = 512;
constexpr int kBands = 28;
constexpr int kRows = 16;
constexpr int kMeterCells = 21;

float gWindow[kN];
uint16_t gEdge[kBands + 1];
bool gReady = false;
// What VpAnalyse keeps for the next picture.
int gPeak[2] = {0, 0};
float gMono[kN] = {};
int gMonoPos = 0;
bool gFresh = false;

void Prepare() {
  for (int i = 0; i < kN; ++i) gWindow[i] = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * float(i) / float(kN - 1));
  // Band edges from bin 1 to bin kN/2, each band at least one bin wide.
  uint16_t prev = 1;
  gEdge[0] = 1;
  for (int b = 1; b <= kBands; ++b) {
    uint16_t e = uint16_t(std::lround(std::pow(double(kN / 2), double(b) / kBands)));
    if (e <= prev) e = uint16_t(prev + 1);
    if (e > kN / 2) e = kN / 2;
    gEdge[b] = e;
    prev = e;
  }
  gReady = true;
}

void Fft(std::complex<float>* x) {
  for (int i = 1, j = 0; i < kN; ++i) {
    int bit = kN >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (int len = 2; len <= kN; len <<= 1) {
    const float a = -2.0f * 3.14159265f / float(len);
    const std::complex<float> w(std::cos(a), std::sin(a));
    for (int i = 0; i < kN; i += len) {
      std::complex<float> wk(1.0f, 0.0f);
      for (int k = 0; k < len / 2; ++k) {
        const std::complex<float> u = x[i + k], v = x[i + k + len / 2] * wk;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// 0 to `cells` for a level in dB between -60 and 0.
uint8_t Cells(float db, int cells) {
  float v = (db + 60.0f) / 60.0f * float(cells);
  if (v < 0.0f) v = 0.0f;
  if (v > float(cells)) v = float(cells);
  return uint8_t(v + 0.5f);
}

}  // namespace

void VpAnalyseClear() {
  gPeak[0] = gPeak[1] = 0;
  for (float& m : gMono) m = 0.0f;
  gFresh = false;
  VpState.level[0] = VpState.level[1] = 0;
  for (uint8_t& b : VpState.bars) b = 0;
}

void VpAnalyse(const int16_t* samples, uint32_t frames) {
  // The peaks since the last picture, and the newest kN frames mixed to mono;
  // the transform itself runs only when the screen is drawn.
  for (uint32_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      const int v = std::abs(int(samples[i * 2 + c]));
      if (v > gPeak[c]) gPeak[c] = v;
    }
  const uint32_t n = frames < uint32_t(kN) ? frames : uint32_t(kN);
  const int16_t* s = samples + (frames - n) * 2;
  for (uint32_t i = 0; i < n; ++i) {
    gMono[gMonoPos] = (float(s[i * 2]) + float(s[i * 2 + 1])) * 0.5f;
    gMonoPos = (gMonoPos + 1) % kN;
  }
  gFresh = true;
}

void VpAnalyseUpdate() {
  if (!gFresh) return;
  gFresh = false;
  if (!gReady) Prepare();
  for (int c = 0; c < 2; ++c) {
    VpState.level[c] = gPeak[c] == 0 ? 0 : Cells(20.0f * std::log10(float(gPeak[c]) / 32768.0f), kMeterCells);
    gPeak[c] = 0;
  }
  std::complex<float> x[kN];
  for (int i = 0; i < kN; ++i) x[i] = std::complex<float>(gMono[(gMonoPos + i) % kN] * gWindow[i], 0.0f);
  Fft(x);
  // A full-scale sine gives a peak of about 32768 * kN / 4 in its bin.
  const float full = 32768.0f * float(kN) / 4.0f;
  for (int b = 0; b < kBands; ++b) {
    float mag = 0.0f;
    for (int k = gEdge[b]; k < gEdge[b + 1]; ++k) mag = std::max(mag, std::abs(x[k]));
    VpState.bars[b] = mag <= 0.0f ? 0 : Cells(20.0f * std::log10(mag / full), kRows);
  }
}
