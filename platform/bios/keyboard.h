// The PC keyboard: the BIOS keyboard buffer in the BIOS data area, the
// keyboard service of interrupt 16h (keyboard_service.cpp), and the keyboard
// hardware that fills the buffer through interrupt 09h (keyboard.cpp; the
// bytes of scripts and of the terminal become keystrokes in key_bytes.cpp).
//
// Buffer layout as the BIOS keeps it at segment 40h: head pointer at 1Ah, tail
// at 1Ch, buffer start at 80h and end at 82h (offsets in segment 40h), two
// bytes a keystroke (character, scan code). It is full when advancing the
// tail would reach the head, so the usual 32-byte buffer holds 15 keystrokes.
//
// The hardware is either the terminal (raw key bytes and escape sequences,
// each turned into a character and a set-1 scan code; keystrokes typed
// faster than the program takes them wait in the terminal's own queue until
// the buffer has room, so none is lost) or a key script (the
// bytes of VELK_KEYS or of a stdin that is no terminal, one keystroke each, a
// line feed counting as Enter). A script gives its next key only when the
// buffer is empty and the program asks for one, so runs are reproducible.
// When the script has ended and the program keeps asking for keys, the run
// ends with exit code 3.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bios/key_bytes.h"

struct MachineShared;

constexpr int kKeysExhaustedExit = 3;


// ---- Interrupt 16h --------------------------------------------------------------
// 00h: waits for a keystroke and takes it: scan code high, character low.
uint16_t BiosReadKey();
// 01h: the next keystroke without taking it; false when none waits.
bool BiosCheckKey(uint16_t& key);
// A timed wait for a key (as a BIOS service with a time-out): sleeps until
// a keystroke waits in the buffer or `ticks` timer ticks (55 ms each) have
// passed, without taking the keystroke; true when one waits. For widgets
// that must redraw now and then while they wait. As with 00h, a run whose
// key script has ended ends here with kKeysExhaustedExit.
bool BiosWaitKey(uint16_t ticks);
// 02h: the shift flags byte (40h:17h).
uint8_t BiosShiftFlags();
// 05h: stores a keystroke at the tail; false when the buffer is full.
bool BiosStoreKey(uint8_t scan, uint8_t character);

// ---- The keyboard hardware ----------------------------------------------------------
// Port 60h: the scan code of the last keystroke the hardware made, or, while
// vector 09h runs for a scan code of another program of the machine, that one.
uint8_t KeyboardDataPort();

// ---- Scan codes across the programs of one machine ----------------------------------
// The program that reads the terminal (velk, the player while it runs) puts
// each scan code its keyboard hardware makes into the ring of the shared
// block. Every other program of the machine that hooked vector 09h takes
// them in order with a read index of its own and runs its handler on each,
// with port 60h reading that code; the keystroke itself stays where the
// maker's BIOS put it (the BIOS handler at the end of the chain stores
// nothing for them). A reader that fell more than the ring behind goes on
// from the oldest code kept.
void KeyRingPut(MachineShared& ring, uint32_t writer, uint8_t scan);
// The next scan code for `reader`, whose read index is `next` (moved on),
// leaving out the reader's own; false when none waits.
bool KeyRingTake(MachineShared& ring, uint32_t reader, uint32_t& next, uint8_t& scan);
// A new reader's index: after every code already there.
uint32_t KeyRingStart(MachineShared& ring);


// Script input: the keys still to come. Test support and headless runs use
// these; SetKeyScript replaces what was left.
void SetKeyScript(std::string_view bytes);
void AppendKeyScript(std::string_view bytes);
bool KeyScriptEnded();
// A program that runs on without input (a player working through its list)
// asks not to be ended when its key input has ended and it keeps polling for
// keys with BiosCheckKey; BiosReadKey still ends the run, as it would wait forever.
void KeyboardKeepRunningAtInputEnd(bool keep);
// The program stops reading the host's terminal and key input (a copy that
// stays resident after detaching from them).
void KeyboardLeaveHost();

// A keystroke made by the hardware now (terminal input, tests): the scan code
// goes to port 60h and vector 09h runs at once; the BIOS handler there stores
// it. Returns false when the buffer was full and the key was lost.
bool KeyboardHardwareKey(uint8_t scan, uint8_t character);

// Between the service and the hardware: the next script key goes to the
// hardware when the buffer is empty; an answer to a poll (a run that keeps
// polling after its script ended ends with kKeysExhaustedExit); the end of
// a run whose keys have run out.
void KeyboardFeedScript();
// A device's own turn between script keys (the remote presses of
// VELK_REMOTE): asked when the program waits for a key and the buffer is
// empty, with the number of script bytes taken so far. With `act` it makes
// its next due event and answers true when it did (then no script key is
// given this time); without, it only tells whether one is due, so a script
// has not ended while the device still has its turns.
using KeyScriptTurn = bool (*)(uint32_t taken, bool act);
void SetKeyScriptTurn(KeyScriptTurn turn);
void KeyboardNotePoll(bool gotKey);
[[noreturn]] void KeyboardKeysExhausted();

// The front end's menu keys (its Up, Down, Enter and Exit characters), which
// the terminal's arrow keys, Enter and Esc send with VELK_KEYMAP=menu. Handed
// down by the front end at start-up; a 0 leaves that key as it is.
void KeyboardSetMenuKeys(uint8_t up, uint8_t down, uint8_t enter, uint8_t exit);

// Starts the keyboard over on a block laid out anew (its buffer empty):
// vector 09h to the BIOS handler, the key script from its start. The
// machine runs it each time it lays a block out.
void KeyboardReset();
// Picks the key source from the machine settings (terminal, file, stdin)
// and registers the terminal and the ring of the other programs' scan codes
// as interrupt sources.
void KeyboardStart();
