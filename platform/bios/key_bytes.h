// Key bytes into the PC's keystrokes (a character and its set-1 scan code,
// US layout): the bytes of a key script one by one, and what a terminal
// sends, its escape sequences for the cursor and function keys included.
#pragma once

#include <cstdint>
#include <string>

// Set-1 scan codes of the keys the programs name.
enum : uint8_t {
  kScanEsc = 0x01,
  kScanBackspace = 0x0E,
  kScanTab = 0x0F,
  kScanEnter = 0x1C,
  kScanSpace = 0x39,
  kScanF1 = 0x3B,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanIns = 0x52,
  kScanDel = 0x53,
};

// The character and scan code a key byte of a script gives (US layout):
// '\n' and '\r' are Enter, 27 is Esc, 8 and 127 Backspace.
uint16_t KeystrokeOfByte(uint8_t byte);

// The terminal's key decoder: turns the front of `bytes` into keystrokes
// (character, set-1 scan code), each handed to `key`. An unfinished escape
// sequence stays in `bytes` for the next call, unless `flushEscape`: then a
// lone ESC is the Esc key.
void TerminalDecodeKeys(std::string& bytes, bool flushEscape, void (*key)(uint8_t scan, uint8_t character));
