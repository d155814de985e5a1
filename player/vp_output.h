// Where velkplay's samples go (machine setting VELK_AUDIO): "alsa" with an
// optional device ("alsa:hw:0"), "wav:FILE" (what would be heard, written to
// a host file) or "null" (silent). Every output is paced by the platform
// clock: the player keeps a little audio queued ahead of the clock and waits
// with Delay, so that a virtual clock plays a song at once and reproducibly.
#pragma once

#include <cstdint>
#include <string>

enum VpOutputKind : uint8_t { kVpOutAlsa, kVpOutWav, kVpOutNull };

struct VpOutputState {
  uint8_t kind = kVpOutNull;
  std::string target;        // ALSA device or wav file
  uint32_t rate = 0;         // 0 until the first song opens the output
  bool open = false;
  bool silentFallback = false;  // no sound device: playing silently by the clock
  std::string fallbackWhy;      // then why: the device and ALSA's own words
  uint64_t endUs = 0;        // clock time at which everything written is heard
};

extern VpOutputState VpOutput;

// Reads a VELK_AUDIO value into VpOutput; false for a malformed one.
bool VpOutputParse(const std::string& setting, std::string& error);
// Opens the output at `rate`; on an ALSA failure falls back to silence and
// sets silentFallback and fallbackWhy (the caller says so once on its screen). False only
// when a wav file cannot be created.
bool VpOutputOpen(uint32_t rate, std::string& error);
// Writes stereo frames; they are heard from VpOutput.endUs on.
void VpOutputWrite(const int16_t* samples, uint32_t frames);
// Microseconds of audio written and not yet heard.
uint64_t VpOutputQueuedUs();
// Drops what is queued (stop, seek, a new song picked by hand).
void VpOutputFlush();
void VpOutputClose();

// Host back ends (host_linux_alsa.cpp, host_linux_wav.cpp).
bool VpAlsaOpen(const std::string& device, uint32_t rate, std::string& error);
void VpAlsaWrite(const int16_t* samples, uint32_t frames);
void VpAlsaDrop();
void VpAlsaClose();
bool VpWavOpen(const std::string& path, uint32_t rate, std::string& error);
void VpWavWrite(const int16_t* samples, uint32_t frames);
void VpWavClose();
