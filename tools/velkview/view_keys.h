// The keys of velkview that press buttons of the jukebox's emulated remote:
// each key is one button code, sent as the press the receiver makes for it
// (its code in the last two bytes of the press).
//
//   Up, 8          0101h   the demo's button "up" (it types 8)
//   Down, 2        0102h   "down" (it types 2)
//   Enter          0103h   Enter
//   Left, -, Bksp  0104h   "back" (it types -)
//   0-9 else       0130h-0139h, the digit's character code as the low byte
//   Right          0105h
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The button code of a key (scan code and character as the terminal's key
// decoder gives them); 0 when the key presses no button.
uint16_t ViewButtonOfKey(uint8_t scan, uint8_t character);

// The press of a button code for a receiver whose presses are `digits`
// hexadecimal digits long (12 irman, 6 x10).
std::string ViewPressHex(uint16_t code, size_t digits);

// The press length of the emulated receiver on the running machine's first
// COM port that has one (12 hexadecimal digits for irman, 6 for x10); 0 when
// none has.
size_t ViewReceiverDigits();

// The keys as help rows, wrapped at word ends to `width` columns.
std::vector<std::string> ViewHelpRows(int width);
// Any text so wrapped (a word longer than a row is cut).
std::vector<std::string> ViewWrap(const std::string& text, int width);
