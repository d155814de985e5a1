// The output choice of velkplay and its pacing by the platform clock; the
// sound device and the wav file are the host back ends'.
#include "player/vp_output.h"

#include "platform/machine/clock.h"

// Keeps one shared output state and turns written frames into a clock time, endUs, at which the
// last of them is heard. Parsing resets that state, so it comes before opening, and writes do
// nothing until opening has succeeded. The player compares the queued time with its lead to decide
// when to decode more.
VpOutputState VpOutput;

bool VpOutputParse(const std::string& setting, std::string& error) {
  VpOutput = VpOutputState{};
  if (setting.empty() || setting == "alsa") {
    VpOutput.kind = kVpOutAlsa;
    VpOutput.target = "default";
  } else if (setting.rfind("alsa:", 0) == 0 && setting.size() > 5) {
    VpOutput.kind = kVpOutAlsa;
    VpOutput.target = setting.substr(5);
  } else if (setting.rfind("wav:", 0) == 0 && setting.size() > 4) {
    VpOutput.kind = kVpOutWav;
    VpOutput.target = setting.substr(4);
  } else if (setting == "null") {
    VpOutput.kind = kVpOutNull;
  } else {
    error = "VELK_AUDIO: expected alsa, alsa:DEVICE, wav:FILE or null, not \"" + setting + "\"";
    return false;
  }
  return true;
}

bool VpOutputOpen(uint32_t rate, std::string& error) {
  VpOutput.rate = rate;
  VpOutput.endUs = ClockNowUs();
  if (VpOutput.kind == kVpOutWav) {
    // Leaves open false, so the caller can switch kind and call again.
    if (!VpWavOpen(VpOutput.target, rate, error)) return false;
  } else if (VpOutput.kind == kVpOutAlsa) {
    std::string why;
    if (!VpAlsaOpen(VpOutput.target, rate, why)) {
      // Still counts as opened: endUs keeps advancing, so songs last their normal time.
      VpOutput.silentFallback = true;
      VpOutput.fallbackWhy = why;
    }
  }
  VpOutput.open = true;
  return true;
}

void VpOutputWrite(const int16_t* samples, uint32_t frames) {
  if (!VpOutput.open || VpOutput.rate == 0 || frames == 0) return;
  if (VpOutput.kind == kVpOutWav) VpWavWrite(samples, frames);
  if (VpOutput.kind == kVpOutAlsa && !VpOutput.silentFallback) VpAlsaWrite(samples, frames);
  const uint64_t now = ClockNowUs();
  // Without this, audio written after a gap would count as partly heard already.
  if (VpOutput.endUs < now) VpOutput.endUs = now;   // the queue ran dry meanwhile
  // 2048 frames at 44100 Hz add 46439 microseconds; the 64-bit product cannot wrap.
  VpOutput.endUs += uint64_t(frames) * 1000000 / VpOutput.rate;
}

uint64_t VpOutputQueuedUs() {
  const uint64_t now = ClockNowUs();
  return VpOutput.endUs > now ? VpOutput.endUs - now : 0;
}

void VpOutputFlush() {
  if (VpOutput.kind == kVpOutAlsa && VpOutput.open && !VpOutput.silentFallback) VpAlsaDrop();
  VpOutput.endUs = ClockNowUs();
}

void VpOutputClose() {
  // Makes a second close, as from the exit hook, harmless.
  if (!VpOutput.open) return;
  if (VpOutput.kind == kVpOutWav) VpWavClose();
  if (VpOutput.kind == kVpOutAlsa && !VpOutput.silentFallback) VpAlsaClose();
  VpOutput.open = false;
}
