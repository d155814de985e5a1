// The level meter and the spectrum of velkplay's screen: the peak of the
// samples since the last picture, and a 512-point FFT of them (a small radix-2 transform of
// our own, Hann window) folded into 28 bands on a logarithmic scale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "player/vp_player.h"

namespace {

constexpr int kN = 512;
constexpr int kBands = 28;
constexpr int kRows = 16;
constexpr int kMeterCells = 21;

float gWindow[kN];
// The transform's twiddle factors e^(-2 pi i k / kN), k < kN / 2.
float gTwRe[kN / 2], gTwIm[kN / 2];
uint16_t gEdge[kBands + 1];
bool gReady = false;
// What VpAnalyse keeps for the next picture.
int gPeak[2] = {0, 0};
float gMono[kN] = {};
int gMonoPos = 0;
bool gFresh = false;

void Prepare() {
  for (int i = 0; i < kN; ++i) gWindow[i] = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * float(i) / float(kN - 1));
  for (int k = 0; k < kN / 2; ++k) {
    const double a = -2.0 * 3.14159265358979 * double(k) / double(kN);
    gTwRe[k] = float(std::cos(a));
    gTwIm[k] = float(std::sin(a));
  }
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

// In place over separate real and imaginary parts, with the twiddles from
// the table (plain float arithmetic: a picture needs no more).
void Fft(float* re, float* im) {
  for (int i = 1, j = 0; i < kN; ++i) {
    int bit = kN >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (int len = 2; len <= kN; len <<= 1) {
    const int half = len / 2, step = kN / len;
    for (int i = 0; i < kN; i += len) {
      for (int k = 0; k < half; ++k) {
        const float wr = gTwRe[k * step], wi = gTwIm[k * step];
        const int a = i + k, b = i + k + half;
        const float vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
        re[b] = re[a] - vr;
        im[b] = im[a] - vi;
        re[a] += vr;
        im[a] += vi;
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
  int peak0 = gPeak[0], peak1 = gPeak[1];
  for (uint32_t i = 0; i < frames; ++i) {
    peak0 = std::max(peak0, std::abs(int(samples[i * 2])));
    peak1 = std::max(peak1, std::abs(int(samples[i * 2 + 1])));
  }
  gPeak[0] = peak0;
  gPeak[1] = peak1;
  const uint32_t n = frames < uint32_t(kN) ? frames : uint32_t(kN);
  const int16_t* s = samples + (frames - n) * 2;
  for (uint32_t i = 0; i < n; ++i) {
    gMono[gMonoPos] = (float(s[i * 2]) + float(s[i * 2 + 1])) * 0.5f;
    if (++gMonoPos == kN) gMonoPos = 0;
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
  float re[kN], im[kN];
  for (int i = 0; i < kN; ++i) {
    re[i] = gMono[(gMonoPos + i) % kN] * gWindow[i];
    im[i] = 0.0f;
  }
  Fft(re, im);
  // A full-scale sine gives a peak of about 32768 * kN / 4 in its bin.
  const float full = 32768.0f * float(kN) / 4.0f;
  for (int b = 0; b < kBands; ++b) {
    // The greatest magnitude of the band's bins, compared squared.
    float mag2 = 0.0f;
    for (int k = gEdge[b]; k < gEdge[b + 1]; ++k) mag2 = std::max(mag2, re[k] * re[k] + im[k] * im[k]);
    const float mag = std::sqrt(mag2);
    VpState.bars[b] = mag <= 0.0f ? 0 : Cells(20.0f * std::log10(mag / full), kRows);
  }
}
