// Host back end of the sound device: ALSA playback of 16-bit stereo frames
// (the default device reaches PipeWire or PulseAudio on a desktop). The
// buffer holds about half a second; the player keeps less than that queued,
// so a write normally returns at once.
#include <alsa/asoundlib.h>

#include <string>

#include "player/vp_output.h"

namespace {
snd_pcm_t* gPcm = nullptr;

// ALSA writes its own complaints to stderr, over the player's screen; the
// player says what matters (the device and ALSA's reason) on its screen
// instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

bool VpAlsaOpen(const std::string& device, uint32_t rate, std::string& error) {
  snd_lib_error_set_handler(QuietAlsa);
  int rc = snd_pcm_open(&gPcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (rc < 0) {
    gPcm = nullptr;
    error = "Cannot open ALSA device " + device + ": " + snd_strerror(rc);
    return false;
  }
  rc = snd_pcm_set_params(gPcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, rate, 1, 500000);
  if (rc < 0) {
    error = "ALSA device " + device + " refuses 16-bit stereo at " + std::to_string(rate) + " Hz: " + snd_strerror(rc);
    snd_pcm_close(gPcm);
    gPcm = nullptr;
    return false;
  }
  return true;
}

void VpAlsaWrite(const int16_t* samples, uint32_t frames) {
  if (gPcm == nullptr) return;
  while (frames > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(gPcm, samples, frames);
    if (n < 0) {
      // An underrun (the player was paused or busy) or a suspend: start again.
      if (snd_pcm_recover(gPcm, int(n), 1) < 0) return;
      continue;
    }
    samples += n * 2;
    frames -= uint32_t(n);
  }
}

void VpAlsaDrop() {
  if (gPcm == nullptr) return;
  if (snd_pcm_drop(gPcm) == 0) snd_pcm_prepare(gPcm);
}

void VpAlsaClose() {
  if (gPcm == nullptr) return;
  snd_pcm_drop(gPcm);   // the player has waited out its queue when the song ended
  snd_pcm_close(gPcm);
  gPcm = nullptr;
}
