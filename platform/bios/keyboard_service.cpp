// The BIOS keyboard service, interrupt 16h: reading, checking and storing
// keystrokes in the BIOS keyboard buffer, and the shift flags. Waits for a
// key sleep in the platform wait until a key byte or another event comes.
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"

namespace {

// Takes the keystroke at the head; false when the buffer is empty.
bool TakeKey(uint16_t& key, bool remove) {
  DisableInterrupts();
  uint16_t head = PeekW(kBiosSeg, kBdaKbdHead);
  bool there = head != PeekW(kBiosSeg, kBdaKbdTail);
  if (there) {
    key = PeekW(kBiosSeg, head);
    if (remove) {
      uint16_t next = uint16_t(head + 2);
      if (next >= PeekW(kBiosSeg, kBdaKbdEnd)) next = PeekW(kBiosSeg, kBdaKbdStart);
      PokeW(kBiosSeg, kBdaKbdHead, next);
    }
  }
  EnableInterrupts();
  return there;
}

}  // namespace

bool BiosCheckKey(uint16_t& key) {
  InterruptPoint();
  KeyboardFeedScript();
  bool there = TakeKey(key, false);
  KeyboardNotePoll(there);
  return there;
}

uint16_t BiosReadKey() {
  for (;;) {
    uint16_t key = 0;
    InterruptPoint();
    KeyboardFeedScript();
    if (TakeKey(key, true)) {
      KeyboardNotePoll(true);
      return key;
    }
    if (KeyScriptEnded()) KeyboardKeysExhausted();
    PlatformWaitUntil(kNoDeadline);
  }
}

bool BiosWaitKey(uint16_t ticks) {
  const uint64_t end = ClockNowUs() + uint64_t(ticks) * kBiosTickUs;
  for (;;) {
    uint16_t key = 0;
    InterruptPoint();
    KeyboardFeedScript();
    if (TakeKey(key, false)) return true;
    if (KeyScriptEnded()) KeyboardKeysExhausted();
    if (ClockNowUs() >= end) return false;
    PlatformWaitUntil(end);
  }
}

uint8_t BiosShiftFlags() {
  InterruptPoint();
  return PeekB(kBiosSeg, kBdaShiftFlags);
}

bool BiosStoreKey(uint8_t scan, uint8_t character) {
  DisableInterrupts();
  uint16_t tail = PeekW(kBiosSeg, kBdaKbdTail);
  uint16_t next = uint16_t(tail + 2);
  if (next >= PeekW(kBiosSeg, kBdaKbdEnd)) next = PeekW(kBiosSeg, kBdaKbdStart);
  bool stored = next != PeekW(kBiosSeg, kBdaKbdHead);
  if (stored) {
    PokeB(kBiosSeg, tail, character);
    PokeB(kBiosSeg, uint16_t(tail + 1), scan);
    PokeW(kBiosSeg, kBdaKbdTail, next);
  }
  EnableInterrupts();
  return stored;
}
