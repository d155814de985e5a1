// Key input over the BIOS keyboard service, the start-up key script, the
// NumLock bit and PushKey.
//
// Keyboard keys and remote-control buttons both end up in the BIOS keyboard
// buffer at segment 40h (head 1Ah, tail 1Ch, start 80h, end 82h; two bytes a
// keystroke, character then scan code), so reading them needs nothing more
// than interrupt 16h. PushKey writes the buffer directly and therefore keeps
// interrupts off while it moves the tail, as the BIOS itself does.
#include "ui/keys.h"

#include "config/settings.h"
#include "config/short_string.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"

namespace {

constexpr uint8_t kNumLockBit = 0x20;
constexpr size_t kScriptMax = 100;

// The scan code of a key without a character, given by the next KeyRead.
bool gScanPending = false;
uint8_t gPendingScan = 0;

}  // namespace

bool KeyWaiting() {
  if (gScanPending) return true;
  uint16_t key = 0;
  return BiosCheckKey(key);
}

uint8_t KeyRead() {
  if (gScanPending) {
    gScanPending = false;
    return gPendingScan;
  }
  const uint16_t key = BiosReadKey();
  const uint8_t character = uint8_t(key & 0xFF);
  if (character == 0) {
    // Function and cursor keys: 0 now, the scan code on the next call.
    gScanPending = true;
    gPendingScan = uint8_t(key >> 8);
  }
  return character;
}

void KeyPause(uint32_t ms) {
  if (ms > 0) {
    Delay(ms);
    return;
  }
  // The loops check for a key just before their pause; a key that comes
  // meanwhile ends the sleep.
  PlatformWaitUntil(ClockNowUs() + kBiosTickUs);
}

// The key script is the setting StartupCommand itself, used up from its
// start: units of two characters, an answer and a separator.
void ScriptStart() { Settings.StartupCommand = Cut(Settings.StartupCommand, kScriptMax); }

bool ScriptEmpty() { return Settings.StartupCommand.empty(); }

uint8_t ScriptPeek() { return ScriptEmpty() ? 0 : uint8_t(Settings.StartupCommand[0]); }

void ScriptAdvance() {
  std::string& script = Settings.StartupCommand;
  // A script of odd length ends in a unit of one character.
  script.erase(0, script.size() < 2 ? script.size() : 2);
}

void SetNumLock(bool on) {
  uint8_t flags = PeekB(kBiosSeg, kBdaShiftFlags);
  flags = on ? uint8_t(flags | kNumLockBit) : uint8_t(flags & ~kNumLockBit);
  PokeB(kBiosSeg, kBdaShiftFlags, flags);
}

bool NumLockIsOn() { return (BiosShiftFlags() & kNumLockBit) != 0; }

bool PushKey(uint8_t scan, uint8_t character) {
  // The keyboard interrupt and the remote receiver write the same buffer.
  DisableInterrupts();
  const uint16_t tail = PeekW(kBiosSeg, kBdaKbdTail);
  uint16_t next = uint16_t(tail + 2);
  if (next == PeekW(kBiosSeg, kBdaKbdEnd)) next = PeekW(kBiosSeg, kBdaKbdStart);
  if (next == PeekW(kBiosSeg, kBdaKbdHead)) {
    EnableInterrupts();
    return false;
  }
  PokeB(kBiosSeg, tail, character);
  PokeB(kBiosSeg, uint16_t(tail + 1), scan);
  PokeW(kBiosSeg, kBdaKbdTail, next);
  EnableInterrupts();
  return true;
}

void KeysReset() {
  gScanPending = false;
  gPendingScan = 0;
}
