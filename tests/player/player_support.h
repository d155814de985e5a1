// Test support of the player tests: sine tones in each format made with the
// installed command-line tools, the wav file the player writes, and the
// measures of what it holds (length, rate, frequency).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine_settings.h"
#include "player/vp_player.h"
#include "tests/support/sim_pc.h"

inline bool ToolThere(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// One format the player plays: the file name and how the tone is made.
struct ToneFormat {
  const char* name;      // 8.3 name in the test folder
  const char* codec;     // what the player's codec field shows
  uint32_t rate;
  const char* tool;      // the tool that must be there
  const char* make;      // command; {wav} a 16-bit wav of the tone, {out} the file, {rate}, {freq}, {dur}
};

inline void PrintTo(const ToneFormat& f, std::ostream* os) { *os << f.name; }

inline std::string Replace(std::string s, const std::string& key, const std::string& value) {
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
    s.replace(at, key.size(), value);
  return s;
}

constexpr const char* kFfmpeg = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency={freq}:sample_rate={rate}:duration={dur} -ac 2 ";

inline const std::vector<ToneFormat>& ToneFormats() {
  static const std::vector<ToneFormat> formats = {
      {"TONE.MP3", "MP3", 44100, "ffmpeg", "-c:a libmp3lame -b:a 128k -f mp3 {out}"},
      {"TONE.MP2", "MP2", 48000, "ffmpeg", "-c:a mp2 -b:a 192k -f mp2 {out}"},
      {"TONE.OGG", "OGG", 44100, "ffmpeg", "-c:a libvorbis -f ogg {out}"},
      {"TONE.FLA", "FLAC", 22050, "ffmpeg", "-c:a flac -f flac {out}"},
      {"TONE.WAV", "WAV", 32000, "ffmpeg", "-c:a pcm_s16le -f wav {out}"},
      {"TONE.AC3", "AC3", 48000, "ffmpeg", "-c:a ac3 -b:a 192k -f ac3 {out}"},
      {"TONE.AAC", "AAC", 44100, "ffmpeg", "-c:a aac -b:a 128k -f adts {out}"},
      {"TONE.MPC", "MPC", 44100, "mpcenc", "mpcenc --silent --overwrite {wav} {out}"},
      {"TONE.APE", "APE", 44100, "mac", "mac {wav} {out} -c2000"},
  };
  return formats;
}

// Makes the tone file `out` (host path); false with the reason when the
// tool is missing (the test skips) or failed (a test failure as well).
inline bool MakeTone(const ToneFormat& f, const std::string& out, double freq, double seconds, std::string& why) {
  if (!ToolThere("ffmpeg") || !ToolThere(f.tool)) {
    why = std::string("tool not installed: ") + f.tool + " (tools/install-deps.sh installs it)";
    return false;
  }
  std::ostringstream fr, du;
  fr << freq;
  du << seconds;
  std::string cmd;
  if (std::string(f.tool) == "ffmpeg") {
    cmd = std::string(kFfmpeg) + f.make;
  } else {
    const std::string wav = out + ".src.wav";
    cmd = std::string(kFfmpeg) + "-c:a pcm_s16le -f wav " + wav + " && " + f.make + " >/dev/null 2>&1 && rm -f " + wav;
    cmd = Replace(cmd, "{wav}", wav);
  }
  cmd = Replace(cmd, "{freq}", fr.str());
  cmd = Replace(cmd, "{rate}", std::to_string(f.rate));
  cmd = Replace(cmd, "{dur}", du.str());
  cmd = Replace(cmd, "{out}", out);
  std::filesystem::create_directories(std::filesystem::path(out).parent_path());
  if (std::system(cmd.c_str()) != 0) {
    // The tools are there, so this is a fault, not a reason to skip.
    why = "could not make the tone: " + cmd;
    ADD_FAILURE() << why;
    return false;
  }
  return true;
}

// What a 16-bit PCM wav file holds.
struct WavContent {
  bool ok = false;
  uint16_t channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;   // interleaved
  double Seconds() const { return channels == 0 || rate == 0 ? 0 : double(samples.size()) / channels / rate; }
};

inline WavContent ReadWav(const std::string& path) {
  WavContent w;
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&b](size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  w.channels = u16(22);
  w.rate = u32(24);
  const uint32_t n = u32(40);
  if (b.compare(36, 4, "data") != 0 || 44 + size_t(n) > b.size() || u16(34) != 16) return w;
  w.samples.resize(n / 2);
  for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(u16(44 + i * 2));
  w.ok = true;
  return w;
}

// The frequency of the tone in channel `ch` over frames `a` to `b`, from
// its zero crossings.
inline double FrequencyOfFrames(const WavContent& w, size_t a, size_t b, int ch) {
  size_t crossings = 0;
  for (size_t i = a + 1; i < b; ++i) {
    const int x = w.samples[(i - 1) * w.channels + ch], y = w.samples[i * w.channels + ch];
    if ((x < 0) != (y < 0)) ++crossings;
  }
  return b > a ? double(crossings) / 2.0 / (double(b - a) / w.rate) : 0;
}

// The frequency of the tone in channel 0 over the middle of the file (the
// ends may hold an encoder's fade).
inline double MeasuredFrequency(const WavContent& w) {
  const size_t frames = w.samples.size() / w.channels;
  return FrequencyOfFrames(w, frames / 5, frames - frames / 5, 0);
}

// The frequency of the tone in channel `ch` between `from` and `to` seconds.
inline double FrequencyBetween(const WavContent& w, double from, double to, int ch) {
  return FrequencyOfFrames(w, size_t(from * w.rate), std::min(size_t(to * w.rate), w.samples.size() / w.channels), ch);
}

// The peak of channel 0.
inline int PeakOf(const WavContent& w) {
  int peak = 0;
  for (size_t i = 0; i < w.samples.size(); i += w.channels) peak = std::max(peak, std::abs(int(w.samples[i])));
  return peak;
}

// Runs the player on `args` (after the program name) with its output in
// out.wav of the test folder; its exit code.
inline int RunPlayer(SimPc& pc, std::vector<const char*> args) {
  MachineSettings().audio = "wav:" + pc.HostPath("out.wav");
  args.insert(args.begin(), "velkplay");
  VpParseArgs(int(args.size()), args.data());
  int code = -1;
  const int exitCode = ExitCodeOf([&] { code = VpRun(); });
  return exitCode >= 0 ? exitCode : code;
}
