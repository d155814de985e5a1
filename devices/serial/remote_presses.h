// Presses of the emulated remote-control receiver: one press by its bytes in
// hexadecimal (12 digits for irman, 6 for x10), and the press script of
// VELK_REMOTE, lines "N HEX": a press is made when the program waits for a
// key with the keyboard buffer empty and N bytes of the key script have been
// taken; presses with the same N come in file order. While the program
// waits for a program it started (the player), the presses due by that
// count go to the shared keyboard buffer's reader, each once the buffer is
// empty: so presses after the last script key reach the player.
#pragma once

#include <cstdint>
#include <string>

// Presses the button HEX on the first COM port with an emulated receiver;
// false with a message when there is none, or HEX is not its press.
bool RemotePressHex(const std::string& hex, std::string& error);

// Reads and checks a press script (its text) against the receiver attached
// now and hands it to the keyboard; false with a message naming the line.
bool RemotePressesStart(const std::string& script, std::string& error);

// On a shared machine: opens the press box (MACHINE.press) that velkpress
// writes into, as an interrupt source that wakes on a press; nothing when no
// emulated receiver hangs on a COM port. False with a message.
bool RemotePressBoxStart(const std::string& machineFile, std::string& error);
void RemotePressBoxStop();
// The press box of a machine file.
std::string RemotePressBoxPath(const std::string& machineFile);
