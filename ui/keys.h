// Key input: keyboard keys and remote buttons both arrive as keystrokes in
// the BIOS keyboard buffer. Also the start-up key script (StartupCommand),
// NumLock, and PushKey for the receiver.
#pragma once

#include <cstdint>

bool KeyWaiting();
uint8_t KeyRead();
// A pause of `ms`; a pause of 0 still sleeps until a key comes or the next
// timer tick, so that a loop with no pause set does not poll without rest.
void KeyPause(uint32_t ms);
bool ScriptEmpty();
uint8_t ScriptPeek();
void ScriptAdvance();
void SetNumLock(bool on);
bool NumLockIsOn();
bool PushKey(uint8_t scan, uint8_t character);
// Sets the key script from Settings.StartupCommand (start-up).
void ScriptStart();

// Back to the state at program start (the simulated PC calls it before each test).
void KeysReset();
