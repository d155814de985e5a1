// velkplay's playing loop: opens the songs of the list one after another,
// keeps the output a little ahead of the clock, takes keys from the BIOS
// keyboard buffer and redraws the screen. Every wait is a Delay of the
// platform clock, so nothing spins and a virtual clock plays at once.
#include <algorithm>

#include "platform/bios/keyboard.h"
#include "platform/dos/dos.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "player/vp_decode.h"
#include "player/vp_output.h"
#include "player/vp_player.h"

VpStateRecord VpState;

namespace {

constexpr uint64_t kLeadUs = 250000;     // audio kept queued ahead of the clock
constexpr uint32_t kChunkFrames = 2048;
constexpr uint32_t kSeekMs = 5000;
constexpr uint8_t kVolumeStep = 5;

int16_t gChunk[kChunkFrames * 2];
bool gToldSilent = false;
bool gLeaveWhenHeard = false;   // /X at the end of the list: leave once the queue is heard
uint32_t gOutRate = 0;
constexpr uint64_t kDrawUs = 55000;
uint64_t gLastDrawUs = 0;

std::string_view NameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void CloseSong() {
  VpDecodeClose();
  VpState.playing = false;
  VpState.codec.clear();
  VpState.elapsedMs = VpState.totalMs = 0;
  VpAnalyseClear();
}

void MarkBad(uint16_t n, std::string_view why) {
  VpList.entries[n - 1].state = kVpEntryBad;
  VpMessage("Cannot play " + std::string(NameOf(VpList.entries[n - 1].path)) + ": " + std::string(why));
}

bool AllBad() {
  for (uint16_t i = 0; i < VpList.count; ++i)
    if (VpList.entries[i].state != kVpEntryBad) return false;
  return true;
}

// Ends playing: at the end of the list, or when nothing in it plays.
void EndOfList() {
  CloseSong();
  VpState.stopped = true;
  if (AllBad()) {
    VpMessage("No playable file in the list");
    gLeaveWhenHeard = true;
    return;
  }
  if (VpOptions.exitAtEnd) {
    gLeaveWhenHeard = true;
    return;
  }
  // Stopped at the start again: play (or Enter) begins the list anew.
  VpMessage("End of the list");
  VpState.current = 1;
  VpState.selected = 1;
}

// Plays the first entry from `n` on (wrapping when the list repeats) that opens.
void PlayFrom(uint16_t n) {
  for (uint16_t tries = 0; tries < VpList.count; ++tries) {
    if (n > VpList.count) {
      if (!VpOptions.repeatList) break;
      n = 1;
    }
    if (VpList.entries[n - 1].state != kVpEntryBad && VpPlayEntry(n)) return;
    ++n;
  }
  EndOfList();
}

// The song ran out (or stopped decoding): on to the next one.
void SongEnded() {
  const uint16_t n = VpState.current;
  if (VpState.framesDone == 0) MarkBad(n, "no audio");
  CloseSong();
  if (VpOptions.repeatOne && VpList.entries[n - 1].state != kVpEntryBad) {
    if (VpPlayEntry(n)) return;
  }
  PlayFrom(uint16_t(n + 1));
}

void ApplyVolume(int16_t* s, uint32_t frames) {
  if (VpState.volume >= kVpMaxVolume) return;
  const int32_t v = VpState.volume;
  for (uint32_t i = 0; i < frames * 2; ++i) s[i] = int16_t(int32_t(s[i]) * v / 100);
}

// Decodes until the output holds kLeadUs of audio.
void FillOutput() {
  while (VpState.playing && !VpState.paused && VpOutputQueuedUs() < kLeadUs) {
    const int32_t n = VpDecodeRead(gChunk, kChunkFrames);
    if (n < 0) {
      // A song that played stays "played"; its message says why it ended.
      if (VpState.framesDone == 0) MarkBad(VpState.current, VpDecodeWhy());
      else VpMessage("Rest of " + std::string(NameOf(VpList.entries[VpState.current - 1].path)) +
                     " skipped: " + VpDecodeWhy());
      VpState.framesDone = 1;   // told already
      SongEnded();
      continue;
    }
    if (n == 0) {
      SongEnded();
      continue;
    }
    ApplyVolume(gChunk, uint32_t(n));
    VpAnalyse(gChunk, uint32_t(n));
    VpOutputWrite(gChunk, uint32_t(n));
    VpState.framesDone += uint32_t(n);
  }
}

void UpdateTimes() {
  if (!VpState.playing || gOutRate == 0) return;
  const uint64_t decodedMs = VpState.framesDone * 1000 / gOutRate;
  const uint64_t queuedMs = VpOutputQueuedUs() / 1000;
  uint64_t ms = decodedMs > queuedMs ? decodedMs - queuedMs : 0;
  if (VpState.totalMs != 0 && ms > VpState.totalMs) ms = VpState.totalMs;
  VpState.elapsedMs = uint32_t(ms);
}

void Seek(bool forward) {
  if (!VpState.playing) return;
  uint32_t at = VpState.elapsedMs;
  at = forward ? at + kSeekMs : (at > kSeekMs ? at - kSeekMs : 0);
  if (VpState.totalMs != 0 && at >= VpState.totalMs) at = VpState.totalMs > 1000 ? VpState.totalMs - 1000 : 0;
  if (!VpDecodeSeek(at)) {
    VpMessage("This file cannot seek");
    return;
  }
  VpOutputFlush();
  VpState.framesDone = uint64_t(at) * gOutRate / 1000;
  VpState.elapsedMs = at;
}

}  // namespace

bool VpPlayEntry(uint16_t n) {
  if (n < 1 || n > VpList.count) return false;
  CloseSong();
  VpState.current = n;
  VpState.selected = n;
  VpState.preloading = true;
  VpScreenDraw();
  VpTrackInfo info;
  std::string why;
  const bool ok = VpDecodeOpen(VpList.entries[n - 1].path, gOutRate, info, why);
  VpState.preloading = false;
  if (!ok) {
    MarkBad(n, why);
    return false;
  }
  if (!VpOutput.open) {
    std::string error;
    if (!VpOutputOpen(info.sampleRate, error)) {
      VpMessage(error);
      VpOutput.kind = kVpOutNull;   // play on silently rather than stop
      VpOutputOpen(info.sampleRate, error);
    }
    gOutRate = VpOutput.rate;
    if (VpOutput.silentFallback && !gToldSilent) {
      gToldSilent = true;
      // The device and ALSA's reason; the NS mark says the player is silent.
      VpMessage(VpOutput.fallbackWhy.empty() ? std::string("No sound device: playing silently")
                                             : VpOutput.fallbackWhy);
    }
  }
  VpList.entries[n - 1].state = kVpEntryPlayed;
  VpState.playing = true;
  VpState.stopped = false;
  VpState.framesDone = 0;
  VpState.elapsedMs = 0;
  VpState.totalMs = info.totalMs;
  VpState.codec = info.codec;
  VpState.sampleRate = info.sampleRate;
  VpState.channels = info.channels;
  VpState.sampleBits = info.sampleBits;
  VpState.bitRate = info.bitRate;
  VpState.artist = info.artist;
  VpState.title = info.title.empty() ? std::string(NameOf(VpList.entries[n - 1].path)) : info.title;
  VpState.album = info.album;
  VpState.year = info.year;
  VpState.genre = info.genre;
  VpState.comment = info.comment;
  return true;
}

void VpHandleKey(uint16_t key) {
  const uint8_t scan = uint8_t(key >> 8);
  const char ch = char(key & 0xFF);
  const char lc = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  if (scan == kScanEsc || ch == 27) {
    VpState.leave = true;
  } else if (scan == kScanEnter || ch == '\r') {
    VpState.paused = false;
    VpOutputFlush();
    PlayFrom(VpState.selected);
  } else if (ch == '+' || lc == 'n') {
    VpOutputFlush();
    VpState.paused = false;
    if (VpState.current < VpList.count || VpOptions.repeatList) PlayFrom(uint16_t(VpState.current + 1));
    else EndOfList();
  } else if (ch == '-' || lc == 'b') {
    VpOutputFlush();
    VpState.paused = false;
    // Back to the last entry before this one that plays.
    uint16_t n = VpState.current > 1 ? uint16_t(VpState.current - 1) : 1;
    while (n > 1 && VpList.entries[n - 1].state == kVpEntryBad) --n;
    PlayFrom(n);
  } else if (ch == ' ' || lc == 'p') {
    if (VpState.playing) {
      VpState.paused = !VpState.paused;
    } else if (VpList.count > 0) {
      VpState.paused = false;
      PlayFrom(VpState.current == 0 ? VpState.selected : VpState.current);
    }
  } else if (lc == 's') {
    VpOutputFlush();
    CloseSong();
    VpState.paused = false;
    VpState.stopped = true;
  } else if (scan == kScanLeft || ch == ',') {
    Seek(false);
  } else if (scan == kScanRight || ch == '.') {
    Seek(true);
  } else if (ch == '*' || ch == ']') {
    VpState.volume = uint8_t(std::min<int>(kVpMaxVolume, VpState.volume + kVolumeStep));
  } else if (ch == '/' || ch == '[') {
    VpState.volume = uint8_t(std::max<int>(0, VpState.volume - kVolumeStep));
  } else if (scan == kScanUp || lc == 'u') {
    if (VpState.selected > 1) --VpState.selected;
  } else if (scan == kScanDown || lc == 'd') {
    if (VpState.selected < VpList.count) ++VpState.selected;
  }
}

void VpStep(uint32_t waitMs) {
  // One key a step (50 a second): a key script then paces itself like a user.
  uint16_t key = 0;
  const bool gotKey = BiosCheckKey(key);
  if (gotKey) {
    BiosReadKey();
    VpHandleKey(key);
  }
  if (VpState.leave) return;
  const uint64_t before = ClockNowUs();
  FillOutput();
  const uint64_t busy = ClockNowUs() - before;
  UpdateTimes();
  if (gLeaveWhenHeard && VpOutputQueuedUs() == 0) {
    VpState.leave = true;
    return;
  }
  // While music plays the end of the key input is no reason to stop; once
  // nothing plays, a run whose input has ended ends as any other program.
  KeyboardKeepRunningAtInputEnd((VpState.playing && !VpState.paused) || gLeaveWhenHeard);
  // A picture a timer tick (about 18 a second) is what a reader of the
  // screen can see; a key shows its effect at once.
  const uint64_t now = ClockNowUs();
  if (gotKey || now - gLastDrawUs >= kDrawUs || now < gLastDrawUs) {
    VpScreenDraw();
    gLastDrawUs = now;
  }
  Delay(waitMs);
  const uint64_t period = ClockNowUs() - before;
  VpState.cpuPercent = period == 0 ? 0 : uint8_t(std::min<uint64_t>(99, busy * 100 / period));
}

void VpReset() {
  VpDecodeClose();
  VpOutputClose();
  VpState = VpStateRecord{};
  VpList.count = 0;
  gToldSilent = false;
  gLeaveWhenHeard = false;
  gOutRate = 0;
  gLastDrawUs = 0;
}

// A run may end anywhere (the key input ran out while stopped): the wav file
// is finished and the sound device let go in every case.
static void CloseAtExit() {
  VpDecodeClose();
  VpOutputClose();
}

int VpRun() {
  static bool hooked = false;
  if (!hooked) AtPlatformExit(CloseAtExit);
  hooked = true;
  VpReset();
  for (uint16_t off = 0; off < 25 * 160; off += 2) PokeW(kTextSeg, off, 0x0720);
  VpState.volume = VpOptions.volume;
  std::string error;
  if (!VpOutputParse(MachineSettings().audio, error)) {
    VpMessage(error);
    VpOutput.kind = kVpOutNull;
  }
  std::string why;
  if (!VpListBuild(VpOptions.item, why)) {
    VpMessage(why);
    VpScreenDraw();
    Delay(2000);   // long enough to be read before the caller's screen returns
    return 1;
  }
  if (VpList.cut) VpMessage("The list holds only the first 2000 songs");
  if (VpOptions.shuffle) VpListShuffle(uint32_t(ClockNowUs()));
  if (VpOptions.startPaused) {
    VpState.current = 1;
    VpState.stopped = false;
    if (VpPlayEntry(1)) VpState.paused = true;
    else PlayFrom(2);
  } else {
    PlayFrom(1);
  }
  while (!VpState.leave) VpStep(20);
  CloseSong();
  VpOutputClose();
  VpState.stopped = true;
  VpScreenDraw();
  KeyboardKeepRunningAtInputEnd(false);
  if (!AllBad()) return 0;
  Delay(2000);   // "No playable file in the list" stays long enough to be read
  return 1;
}
