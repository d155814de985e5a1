// The HD44780 ROM patterns, A00 and A02, drawn as 7 rows of 5 dots each
// ('#' lit), as the data sheet's character pattern tables show them; the
// eighth row is the cursor's and stays dark. A pattern the table draws
// taller than 7 rows (an accented capital of A02, a letter with a descender
// in A00's E0h-FFh) is kept to 7 by leaving out one row: a blank row under
// the accent or one of the repeated middle rows, or the descender's foot.
//
// The dots of A00's 80h-FFh and of A02 were read off the data sheet's tables
// as the wokwi-elements HD44780 fonts rasterise them, under this notice:
//   The MIT License (MIT). Copyright (c) 2020 Uri Shaked.
//   Permission is hereby granted, free of charge, to any person obtaining a
//   copy of this software and associated documentation files (the
//   "Software"), to deal in the Software without restriction, including
//   without limitation the rights to use, copy, modify, merge, publish,
//   distribute, sublicense, and/or sell copies of the Software, and to permit
//   persons to whom the Software is furnished to do so, subject to the
//   following conditions: The above copyright notice and this permission
//   notice shall be included in all copies or substantial portions of the
//   Software. THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND,
//   EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF
//   MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN
//   NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM,
//   DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR
//   OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE
//   USE OR OTHER DEALINGS IN THE SOFTWARE.
#include "devices/displays/hd44780_font.h"

#include <cstring>

#include "devices/displays/hd44780_rom.h"

namespace {

struct Pattern {
  uint8_t code;
  const char* dots;   // 7 rows of 5, top to bottom
};

// A00: every code the ROM draws. Its 20h-7Fh also stand for A02's, but for
// the three codes A02 draws differently (5Ch, 7Eh, 7Fh).
constexpr Pattern kPatterns[] = {
    {0x20, "..... ..... ..... ..... ..... ..... ....."},
    {0x21, "..#.. ..#.. ..#.. ..#.. ..... ..... ..#.."},
    {0x22, ".#.#. .#.#. .#.#. ..... ..... ..... ....."},
    {0x23, ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#."},
    {0x24, "..#.. .#### #.#.. .###. ..#.# ####. ..#.."},
    {0x25, "##... ##..# ...#. ..#.. .#... #..## ...##"},
    {0x26, ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#"},
    {0x27, ".##.. ..#.. .#... ..... ..... ..... ....."},
    {0x28, "...#. ..#.. .#... .#... .#... ..#.. ...#."},
    {0x29, ".#... ..#.. ...#. ...#. ...#. ..#.. .#..."},
    {0x2A, "..... ..#.. #.#.# .###. #.#.# ..#.. ....."},
    {0x2B, "..... ..#.. ..#.. ##### ..#.. ..#.. ....."},
    {0x2C, "..... ..... ..... ..... .##.. ..#.. .#..."},
    {0x2D, "..... ..... ..... ##### ..... ..... ....."},
    {0x2E, "..... ..... ..... ..... ..... .##.. .##.."},
    {0x2F, "..... ....# ...#. ..#.. .#... #.... ....."},
    {0x30, ".###. #...# #..## #.#.# ##..# #...# .###."},
    {0x31, "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###."},
    {0x32, ".###. #...# ....# ...#. ..#.. .#... #####"},
    {0x33, "##### ...#. ..#.. ...#. ....# #...# .###."},
    {0x34, "...#. ..##. .#.#. #..#. ##### ...#. ...#."},
    {0x35, "##### #.... ####. ....# ....# #...# .###."},
    {0x36, "..##. .#... #.... ####. #...# #...# .###."},
    {0x37, "##### ....# ...#. ..#.. .#... .#... .#..."},
    {0x38, ".###. #...# #...# .###. #...# #...# .###."},
    {0x39, ".###. #...# #...# .#### ....# ...#. .##.."},
    {0x3A, "..... .##.. .##.. ..... .##.. .##.. ....."},
    {0x3B, "..... .##.. .##.. ..... .##.. ..#.. .#..."},
    {0x3C, "...#. ..#.. .#... #.... .#... ..#.. ...#."},
    {0x3D, "..... ..... ##### ..... ##### ..... ....."},
    {0x3E, ".#... ..#.. ...#. ....# ...#. ..#.. .#..."},
    {0x3F, ".###. #...# ....# ...#. ..#.. ..... ..#.."},
    {0x40, ".###. #...# ....# .##.# #.#.# #.#.# .###."},
    {0x41, ".###. #...# #...# #...# ##### #...# #...#"},
    {0x42, "####. #...# #...# ####. #...# #...# ####."},
    {0x43, ".###. #...# #.... #.... #.... #...# .###."},
    {0x44, "###.. #..#. #...# #...# #...# #..#. ###.."},
    {0x45, "##### #.... #.... ####. #.... #.... #####"},
    {0x46, "##### #.... #.... ####. #.... #.... #...."},
    {0x47, ".###. #...# #.... #.### #...# #...# .####"},
    {0x48, "#...# #...# #...# ##### #...# #...# #...#"},
    {0x49, ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {0x4A, "..### ...#. ...#. ...#. ...#. #..#. .##.."},
    {0x4B, "#...# #..#. #.#.. ##... #.#.. #..#. #...#"},
    {0x4C, "#.... #.... #.... #.... #.... #.... #####"},
    {0x4D, "#...# ##.## #.#.# #.#.# #...# #...# #...#"},
    {0x4E, "#...# #...# ##..# #.#.# #..## #...# #...#"},
    {0x4F, ".###. #...# #...# #...# #...# #...# .###."},
    {0x50, "####. #...# #...# ####. #.... #.... #...."},
    {0x51, ".###. #...# #...# #...# #.#.# #..#. .##.#"},
    {0x52, "####. #...# #...# ####. #.#.. #..#. #...#"},
    {0x53, ".#### #.... #.... .###. ....# ....# ####."},
    {0x54, "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {0x55, "#...# #...# #...# #...# #...# #...# .###."},
    {0x56, "#...# #...# #...# #...# #...# .#.#. ..#.."},
    {0x57, "#...# #...# #...# #.#.# #.#.# #.#.# .#.#."},
    {0x58, "#...# #...# .#.#. ..#.. .#.#. #...# #...#"},
    {0x59, "#...# #...# #...# .#.#. ..#.. ..#.. ..#.."},
    {0x5A, "##### ....# ...#. ..#.. .#... #.... #####"},
    {0x5B, ".###. .#... .#... .#... .#... .#... .###."},
    {0x5C, "#...# .#.#. ##### ..#.. ##### ..#.. ..#.."},   // yen sign
    {0x5D, ".###. ...#. ...#. ...#. ...#. ...#. .###."},
    {0x5E, "..#.. .#.#. #...# ..... ..... ..... ....."},
    {0x5F, "..... ..... ..... ..... ..... ..... #####"},
    {0x60, ".#... ..#.. ...#. ..... ..... ..... ....."},
    {0x61, "..... ..... .###. ....# .#### #...# .####"},
    {0x62, "#.... #.... #.##. ##..# #...# #...# ####."},
    {0x63, "..... ..... .###. #.... #.... #...# .###."},
    {0x64, "....# ....# .##.# #..## #...# #...# .####"},
    {0x65, "..... ..... .###. #...# ##### #.... .###."},
    {0x66, "..##. .#..# .#... ###.. .#... .#... .#..."},
    {0x67, "..... ..... .#### #...# .#### ....# .###."},
    {0x68, "#.... #.... #.##. ##..# #...# #...# #...#"},
    {0x69, "..#.. ..... .##.. ..#.. ..#.. ..#.. .###."},
    {0x6A, "...#. ..... ..##. ...#. ...#. #..#. .##.."},
    {0x6B, "#.... #.... #..#. #.#.. ##... #.#.. #..#."},
    {0x6C, ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {0x6D, "..... ..... ##.#. #.#.# #.#.# #...# #...#"},
    {0x6E, "..... ..... #.##. ##..# #...# #...# #...#"},
    {0x6F, "..... ..... .###. #...# #...# #...# .###."},
    {0x70, "..... ..... ####. #...# ####. #.... #...."},
    {0x71, "..... ..... .##.# #..## .#### ....# ....#"},
    {0x72, "..... ..... #.##. ##..# #.... #.... #...."},
    {0x73, "..... ..... .###. #.... .###. ....# ####."},
    {0x74, ".#... .#... ###.. .#... .#... .#..# ..##."},
    {0x75, "..... ..... #...# #...# #...# #..## .##.#"},
    {0x76, "..... ..... #...# #...# #...# .#.#. ..#.."},
    {0x77, "..... ..... #...# #...# #.#.# #.#.# .#.#."},
    {0x78, "..... ..... #...# .#.#. ..#.. .#.#. #...#"},
    {0x79, "..... ..... #...# #...# .#### ....# .###."},
    {0x7A, "..... ..... ##### ...#. ..#.. .#... #####"},
    {0x7B, "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#."},
    {0x7C, "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {0x7D, ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#..."},
    {0x7E, "..... ..#.. ...#. ##### ...#. ..#.. ....."},   // arrow right
    {0x7F, "..... ..#.. .#... ##### .#... ..#.. ....."},   // arrow left
    {0xA1, "..... ..... ..... ..... ###.. #.#.. ###.."},   // ideographic full stop
    {0xA2, "..### ..#.. ..#.. ..#.. ..... ..... ....."},   // left corner bracket
    {0xA3, "..... ..... ..... ..#.. ..#.. ..#.. ###.."},   // right corner bracket
    {0xA4, "..... ..... ..... ..... #.... .#... ..#.."},   // ideographic comma
    {0xA5, "..... ..... ..... .##.. .##.. ..... ....."},   // middle dot
    {0xA6, "..... ##### ....# ##### ....# ...#. ..#.."},   // katakana wo
    {0xA7, "..... ..... ##### ....# ..##. ..#.. .#..."},   // katakana small a
    {0xA8, "..... ..... ...#. ..#.. .##.. #.#.. ..#.."},   // katakana small i
    {0xA9, "..... ..... ..#.. ##### #...# ....# ..##."},   // katakana small u
    {0xAA, "..... ..... ##### ..#.. ..#.. ..#.. #####"},   // katakana small e
    {0xAB, "..... ..... ...#. ##### ..##. .#.#. #..#."},   // katakana small o
    {0xAC, "..... ..... .#... ##### .#..# .#.#. .#..."},   // katakana small ya
    {0xAD, "..... ..... ..... .###. ...#. ...#. #####"},   // katakana small yu
    {0xAE, "..... ..... ####. ...#. ####. ...#. ####."},   // katakana small yo
    {0xAF, "..... ..... ..... #.#.# #.#.# ....# ..##."},   // katakana small tu
    {0xB0, "..... ..... ..... ##### ..... ..... ....."},   // prolonged sound mark
    {0xB1, "##### ....# ..#.# ..##. ..#.. ..#.. .#..."},   // katakana a
    {0xB2, "....# ...#. ..#.. .##.. #.#.. ..#.. ..#.."},   // katakana i
    {0xB3, "..#.. ##### #...# #...# ....# ...#. ..#.."},   // katakana u
    {0xB4, "..... ##### ..#.. ..#.. ..#.. ..#.. #####"},   // katakana e
    {0xB5, "...#. ##### ...#. ..##. .#.#. #..#. ...#."},   // katakana o
    {0xB6, ".#... ##### .#..# .#..# .#..# .#..# #..#."},   // katakana ka
    {0xB7, "..#.. ##### ..#.. ##### ..#.. ..#.. ..#.."},   // katakana ki
    {0xB8, "..... .#### .#..# #...# ....# ...#. .##.."},   // katakana ku
    {0xB9, ".#... .#### #..#. ...#. ...#. ...#. ..#.."},   // katakana ke
    {0xBA, "..... ##### ....# ....# ....# ....# #####"},   // katakana ko
    {0xBB, ".#.#. ##### .#.#. .#.#. ...#. ..#.. .#..."},   // katakana sa
    {0xBC, "..... ##... ....# ##..# ....# ...#. ###.."},   // katakana si
    {0xBD, "..... ##### ....# ...#. ..#.. .#.#. #...#"},   // katakana su
    {0xBE, ".#... ##### .#..# .#.#. .#... .#... ..###"},   // katakana se
    {0xBF, "..... #...# #...# .#..# ....# ...#. .##.."},   // katakana so
    {0xC0, "..... .#### .#..# #.#.# ...## ...#. .##.."},   // katakana ta
    {0xC1, "...#. ###.. ..#.. ##### ..#.. ..#.. .#..."},   // katakana ti
    {0xC2, "..... #.#.# #.#.# #.#.# ....# ...#. ..#.."},   // katakana tu
    {0xC3, ".###. ..... ##### ..#.. ..#.. ..#.. .#..."},   // katakana te
    {0xC4, ".#... .#... .#... .##.. .#.#. .#... .#..."},   // katakana to
    {0xC5, "..#.. ..#.. ##### ..#.. ..#.. .#... #...."},   // katakana na
    {0xC6, "..... .###. ..... ..... ..... ..... #####"},   // katakana ni
    {0xC7, "..... ##### ....# .#.#. ..#.. .#.#. #...."},   // katakana nu
    {0xC8, "..#.. ##### ...#. ..#.. .###. #.#.# ..#.."},   // katakana ne
    {0xC9, "...#. ...#. ...#. ...#. ...#. ..#.. .#..."},   // katakana no
    {0xCA, "..... ..#.. ...#. #...# #...# #...# #...#"},   // katakana ha
    {0xCB, "#.... #.... ##### #.... #.... #.... .####"},   // katakana hi
    {0xCC, "..... ##### ....# ....# ....# ...#. .##.."},   // katakana hu
    {0xCD, "..... .#... #.#.. ...#. ....# ....# ....."},   // katakana he
    {0xCE, "..#.. ##### ..#.. ..#.. #.#.# #.#.# ..#.."},   // katakana ho
    {0xCF, "..... ##### ....# ....# .#.#. ..#.. ...#."},   // katakana ma
    {0xD0, "..... .###. ..... .###. ..... .###. ....#"},   // katakana mi
    {0xD1, "..... ..#.. .#... #.... #...# ##### ....#"},   // katakana mu
    {0xD2, "..... ....# ....# .#.#. ..#.. .#.#. #...."},   // katakana me
    {0xD3, "..... ##### .#... ##### .#... .#... ..###"},   // katakana mo
    {0xD4, ".#... .#... ##### .#..# .#.#. .#... .#..."},   // katakana ya
    {0xD5, "..... .###. ...#. ...#. ...#. ...#. #####"},   // katakana yu
    {0xD6, "..... ##### ....# ##### ....# ....# #####"},   // katakana yo
    {0xD7, ".###. ..... ##### ....# ....# ...#. ..#.."},   // katakana ra
    {0xD8, "#..#. #..#. #..#. #..#. ...#. ..#.. .#..."},   // katakana ri
    {0xD9, "..... ..#.. #.#.. #.#.. #.#.# #.#.# #.##."},   // katakana ru
    {0xDA, "..... #.... #.... #...# #..#. #.#.. ##..."},   // katakana re
    {0xDB, "..... ##### #...# #...# #...# #...# #####"},   // katakana ro
    {0xDC, "..... ##### #...# #...# ....# ...#. ..#.."},   // katakana wa
    {0xDD, "..... ##... ..... ....# ....# ...#. ###.."},   // katakana n
    {0xDE, "..#.. #..#. .#... ..... ..... ..... ....."},   // katakana voiced sound mark
    {0xDF, "###.. #.#.. ###.. ..... ..... ..... ....."},   // degree sign
    {0xE0, "..... ..... .#..# #.#.# #..#. #..#. .##.#"},   // alpha
    {0xE1, ".#.#. ..... .###. ....# .#### #...# .####"},   // a with diaeresis
    {0xE2, "..... .###. #...# ####. #...# ####. #...."},   // beta
    {0xE3, "..... ..... .###. #.... .##.. #...# .###."},   // epsilon
    {0xE4, "..... ..... #...# #...# #..## ###.# #...."},   // mu
    {0xE5, "..... ..... .#### #.#.. #..#. #...# .###."},   // sigma
    {0xE6, "..... ..##. .#..# #...# #...# ####. #...."},   // rho
    {0xE7, "..... .#### #...# #...# #...# .#### ....#"},   // g with descender
    {0xE8, "..... ..... ..### ..#.. ..#.. #.#.. .#..."},   // square root
    {0xE9, "..... ...#. ##.#. ...#. ..... ..... ....."},   // superscript minus one
    {0xEA, "...#. ..... ..##. ...#. ...#. ...#. ...#."},   // j with descender
    {0xEB, "..... #.#.. .#... #.#.. ..... ..... ....."},   // superscript x
    {0xEC, "..... ..#.. .###. #.#.. #.#.# .###. ..#.."},   // cent sign
    {0xED, ".#... .#... ###.. .#... ###.. .#... .####"},   // pound sign
    {0xEE, ".###. ..... #.##. ##..# #...# #...# #...#"},   // n with tilde
    {0xEF, ".#.#. ..... .###. #...# #...# #...# .###."},   // o with diaeresis
    {0xF0, "..... #.##. ##..# #...# #...# ####. #...."},   // p with descender
    {0xF1, "..... .##.# #..## #...# #...# .#### ....#"},   // q with descender
    {0xF2, "..... .###. #...# ##### #...# #...# .###."},   // theta
    {0xF3, "..... ..... ..... .#.## #.#.# ##.#. ....."},   // infinity
    {0xF4, "..... .###. #...# #...# #...# .#.#. ##.##"},   // Omega
    {0xF5, ".#.#. ..... #...# #...# #...# #..## .##.#"},   // u with diaeresis
    {0xF6, "##### #.... .#... ..#.. .#... #.... #####"},   // Sigma
    {0xF7, "..... ..... ##### .#.#. .#.#. .#.#. #..##"},   // pi
    {0xF8, "##### ..... #...# .#.#. ..#.. .#.#. #...#"},   // x with a bar
    {0xF9, "..... #...# #...# #...# #...# .#### ....#"},   // y with descender
    {0xFA, "..... ....# ####. ..#.. ##### ..#.. ..#.."},   // kanji thousand
    {0xFB, "..... ..... ##### .#... .#### .#..# #...#"},   // kanji ten thousand
    {0xFC, "..... ..... ##### #.#.# ##### #...# #...#"},   // kanji yen
    {0xFD, "..... ..#.. ..... ##### ..... ..#.. ....."},   // division sign
    {0xFF, "##### ##### ##### ##### ##### ##### #####"},   // full block
};

// A02: the codes where it differs from A00's table (10h-1Fh, 5Ch, 7Eh, 7Fh,
// 80h-FFh); 20h-7Fh but those three are A00's.
constexpr Pattern kA02Patterns[] = {
    {0x10, ".#... .##.. .###. .#### .###. .##.. .#..."},   // black right-pointing triangle
    {0x11, "...#. ..##. .###. ####. .###. ..##. ...#."},   // black left-pointing triangle
    {0x12, ".#..# #..#. ##.## ..... ..... ..... ....."},   // left double quotation mark
    {0x13, "##.## .#..# #..#. ..... ..... ..... ....."},   // right double quotation mark
    {0x14, "..#.. .###. ##### ..... ..#.. .###. #####"},   // upwards arrow with double stroke
    {0x15, "##### .###. ..#.. ..... ##### .###. ..#.."},   // downwards arrow with double stroke
    {0x16, "..... .###. ##### ##### ##### .###. ....."},   // black circle
    {0x17, "....# ....# ..#.# .#..# ##### .#... ..#.."},   // downwards arrow with tip leftwards
    {0x18, "..#.. .###. #.#.# ..#.. ..#.. ..#.. ..#.."},   // upwards arrow
    {0x19, "..#.. ..#.. ..#.. ..#.. #.#.# .###. ..#.."},   // downwards arrow
    {0x1A, "..... ..#.. ...#. ##### ...#. ..#.. ....."},   // rightwards arrow
    {0x1B, "..... ..#.. .#... ##### .#... ..#.. ....."},   // leftwards arrow
    {0x1C, "...#. ..#.. .#... ..#.. ...#. ..... #####"},   // less-than or equal to
    {0x1D, ".#... ..#.. ...#. ..#.. .#... ..... #####"},   // greater-than or equal to
    {0x1E, "..... ..#.. ..#.. .###. .###. ##### ....."},   // black up-pointing triangle
    {0x1F, "..... ##### .###. .###. ..#.. ..#.. ....."},   // black down-pointing triangle
    {0x5C, "..... #.... .#... ..#.. ...#. ....# ....."},   // reverse solidus
    {0x7E, "..... ..... ..... .##.# #..#. ..... ....."},   // tilde
    {0x7F, "..#.. .#.#. #...# #...# #...# ##### ....."},   // house
    {0x80, "##### #...# #.... ####. #...# #...# ####."},   // cyrillic capital letter be
    {0x81, ".#### ..#.# ..#.# .#..# #...# ##### #...#"},   // cyrillic capital letter de
    {0x82, "#.#.# #.#.# #.#.# .###. #.#.# #.#.# #.#.#"},   // cyrillic capital letter zhe
    {0x83, "####. ....# ....# ..##. ....# ....# ####."},   // cyrillic capital letter ze
    {0x84, "#...# #...# #..## #.#.# ##..# #...# #...#"},   // cyrillic capital letter i
    {0x85, ".#.#. ..#.. #...# #..## #.#.# ##..# #...#"},   // cyrillic capital letter short i
    {0x86, ".#### ..#.# ..#.# ..#.# ..#.# #.#.# .#..#"},   // cyrillic capital letter el
    {0x87, "##### #...# #...# #...# #...# #...# #...#"},   // cyrillic capital letter pe
    {0x88, "#...# #...# #...# .#.#. ..#.. .#... #...."},   // cyrillic capital letter u
    {0x89, "#...# #...# #...# #...# #...# ##### ....#"},   // cyrillic capital letter tse
    {0x8A, "#...# #...# #...# .#### ....# ....# ....#"},   // cyrillic capital letter che
    {0x8B, "..... #.#.# #.#.# #.#.# #.#.# #.#.# #####"},   // cyrillic capital letter sha
    {0x8C, "#.#.# #.#.# #.#.# #.#.# #.#.# ##### ....#"},   // cyrillic capital letter shcha
    {0x8D, "##... .#... .#... .###. .#..# .#..# .###."},   // cyrillic capital letter hard sign
    {0x8E, "#...# #...# #...# ##..# #.#.# #.#.# ##..#"},   // cyrillic capital letter yeru
    {0x8F, ".###. #...# ..#.# .#.## ....# #...# .###."},   // cyrillic capital letter e
    {0x90, "..... ..... .#..# #.#.# #..#. #..#. .##.#"},   // greek small letter alpha
    {0x91, "..#.. ..##. ..#.# ..#.# ..#.. ###.. ###.."},   // eighth note
    {0x92, "##### #...# #.... #.... #.... #.... #...."},   // greek capital letter gamma
    {0x93, "..... ..... ##### .#.#. .#.#. .#.#. #..##"},   // greek small letter pi
    {0x94, "##### #.... .#... ..#.. .#... #.... #####"},   // greek capital letter sigma
    {0x95, "..... ..... .#### #..#. #..#. #..#. .##.."},   // greek small letter sigma
    {0x96, "..##. ..#.# ..### ..#.# ###.# ##.## ...##"},   // beamed sixteenth notes
    {0x97, "..... ....# .###. #.#.. ..#.. ..#.. ...#."},   // greek small letter tau
    {0x98, "..#.. .###. .###. .###. ##### ..#.. ....."},   // bell symbol
    {0x99, ".###. #...# #...# ##### #...# #...# .###."},   // greek small letter theta
    {0x9A, "..... .###. #...# #...# #...# .#.#. ##.##"},   // greek capital letter omega
    {0x9B, "..##. .#..# ..#.. .#.#. #...# #...# .###."},   // greek small letter delta
    {0x9C, "..... ..... .#.## #.#.# ##.#. ..... ....."},   // infinity
    {0x9D, "..... .#.#. ##### ##### ##### .###. ..#.."},   // black heart suit
    {0x9E, "..... ..... .###. #.... .##.. #...# .###."},   // greek small letter epsilon
    {0x9F, ".###. #...# #...# #...# #...# #...# #...#"},   // intersection
    {0xA0, "##.## ##.## ##.## ##.## ##.## ##.## ##.##"},   // double vertical line
    {0xA1, "..#.. ..... ..... ..#.. ..#.. ..#.. ..#.."},   // inverted exclamation mark
    {0xA2, "..#.. .###. #.#.. #.#.. #.#.# .###. ..#.."},   // cent sign
    {0xA3, "..##. .#... .#... ###.. .#... .#..# #.##."},   // pound sign
    {0xA4, "..... #...# .###. .#.#. .###. #...# ....."},   // currency sign
    {0xA5, "#...# .#.#. ##### ..#.. ##### ..#.. ..#.."},   // yen sign
    {0xA6, "..#.. ..#.. ..#.. ..... ..#.. ..#.. ..#.."},   // broken bar
    {0xA7, "..##. .#..# ..#.. .#.#. ..#.. #..#. .##.."},   // section sign
    {0xA8, "...#. ..#.# ..#.. ##### ..#.. #.#.. .#..."},   // latin small letter f with hook
    {0xA9, "##### #...# #.#.# #.### #.#.# #...# #####"},   // copyright sign
    {0xAA, ".###. ....# .#### #...# .#### ..... #####"},   // feminine ordinal indicator
    {0xAB, "..... ..#.# .#.#. #.#.. .#.#. ..#.# ....."},   // left-pointing double angle quotation mark
    {0xAC, "#..#. #.#.# #.#.# ###.# #.#.# #.#.# #..#."},   // cyrillic capital letter yu
    {0xAD, ".#### #...# #...# .#### ..#.# .#..# #...#"},   // cyrillic capital letter ya
    {0xAE, "##### #...# #.#.# #...# #..## #.#.# #####"},   // registered sign
    {0xAF, "..#.. .#... .##.. ..... ..... ..... ....."},   // acute accent
    {0xB0, ".##.. #..#. #..#. #..#. .##.. ..... ....."},   // degree sign
    {0xB1, "..#.. ..#.. ##### ..#.. ..#.. ..... #####"},   // plus-minus sign
    {0xB2, ".##.. #..#. ..#.. .#... ####. ..... ....."},   // superscript two
    {0xB3, "###.. ...#. .##.. ...#. ###.. ..... ....."},   // superscript three
    {0xB4, "###.. #..#. ###.. #..#. #.### #..#. ...##"},   // peseta sign
    {0xB5, "#...# #...# #...# #..## ###.# #.... #...."},   // micro sign
    {0xB6, ".#### #..## #..## .#### ...## ...## ...##"},   // pilcrow sign
    {0xB7, "..... ..... ..... .##.. .##.. ..... ....."},   // middle dot
    {0xB8, "..... ..... .#.#. #...# #.#.# #.#.# .#.#."},   // greek small letter omega
    {0xB9, ".#... ##... .#... .#... ###.. ..... ....."},   // superscript one
    {0xBA, ".###. #...# #...# #...# .###. ..... #####"},   // masculine ordinal indicator
    {0xBB, "..... #.#.. .#.#. ..#.# .#.#. #.#.. ....."},   // right-pointing double angle quotation mark
    {0xBC, "#...# #..#. #.#.. #.##. .#.#. .#### ...#."},   // vulgar fraction one quarter
    {0xBD, "#...# #..#. #.#.. #.#.# ....# ...#. ..###"},   // vulgar fraction one half
    {0xBE, "##... .#... ##... ##.## ..#.# ..### ....#"},   // vulgar fraction three quarters
    {0xBF, "..#.. ..... ..#.. .#... #.... #...# .###."},   // inverted question mark
    {0xC0, ".#... ..#.. .#.#. #...# ##### #...# #...#"},   // latin capital letter a with grave
    {0xC1, "...#. ..#.. .#.#. #...# ##### #...# #...#"},   // latin capital letter a with acute
    {0xC2, "..#.. .#.#. .###. #...# ##### #...# #...#"},   // latin capital letter a with circumflex
    {0xC3, ".##.# #..#. .###. #...# ##### #...# #...#"},   // latin capital letter a with tilde
    {0xC4, ".#.#. ..... .#.#. #...# ##### #...# #...#"},   // latin capital letter a with diaeresis
    {0xC5, "..#.. .#.#. ..#.. .###. #...# ##### #...#"},   // latin capital letter a with ring above
    {0xC6, "..### .##.. #.#.. #.### ###.. #.#.. #.###"},   // latin capital letter ae
    {0xC7, ".###. #...# #.... #...# .###. ...#. ..##."},   // latin capital letter c with cedilla
    {0xC8, ".#... ..#.. ##### #.... ####. #.... #####"},   // latin capital letter e with grave
    {0xC9, "...#. ..#.. ##### #.... ####. #.... #####"},   // latin capital letter e with acute
    {0xCA, "..#.. .#.#. ##### #.... ####. #.... #####"},   // latin capital letter e with circumflex
    {0xCB, ".#.#. ..... ##### #.... ####. #.... #####"},   // latin capital letter e with diaeresis
    {0xCC, ".#... ..#.. .###. ..#.. ..#.. ..#.. .###."},   // latin capital letter i with grave
    {0xCD, "...#. ..#.. .###. ..#.. ..#.. ..#.. .###."},   // latin capital letter i with acute
    {0xCE, "..#.. .#.#. .###. ..#.. ..#.. ..#.. .###."},   // latin capital letter i with circumflex
    {0xCF, ".#.#. ..... .###. ..#.. ..#.. ..#.. .###."},   // latin capital letter i with diaeresis
    {0xD0, ".###. .#..# .#..# ###.# .#..# .#..# .###."},   // latin capital letter eth
    {0xD1, ".##.# #..#. #...# ##..# #.#.# #..## #...#"},   // latin capital letter n with tilde
    {0xD2, ".#... .###. #...# #...# #...# #...# .###."},   // latin capital letter o with grave
    {0xD3, "...#. .###. #...# #...# #...# #...# .###."},   // latin capital letter o with acute
    {0xD4, "..#.. .#.#. .###. #...# #...# #...# .###."},   // latin capital letter o with circumflex
    {0xD5, ".##.# #..#. .###. #...# #...# #...# .###."},   // latin capital letter o with tilde
    {0xD6, ".#.#. .###. #...# #...# #...# #...# .###."},   // latin capital letter o with diaeresis
    {0xD7, "..... #...# .#.#. ..#.. .#.#. #...# ....."},   // multiplication sign
    {0xD8, ".###. ..#.. .###. #.#.# .###. ..#.. .###."},   // greek capital letter phi
    {0xD9, ".#... ..#.. #...# #...# #...# #...# .###."},   // latin capital letter u with grave
    {0xDA, "...#. ..#.. #...# #...# #...# #...# .###."},   // latin capital letter u with acute
    {0xDB, "..#.. .#.#. #...# #...# #...# #...# .###."},   // latin capital letter u with circumflex
    {0xDC, ".#.#. ..... #...# #...# #...# #...# .###."},   // latin capital letter u with diaeresis
    {0xDD, "...#. ..#.. #...# .#.#. ..#.. ..#.. ..#.."},   // latin capital letter y with acute
    {0xDE, "##... .#... .###. .#..# .###. .#... ###.."},   // latin capital letter thorn
    {0xDF, "..##. .#..# .#..# .###. .#..# .#..# #.##."},   // latin small letter sharp s
    {0xE0, ".#... ..#.. .###. ....# .#### #...# .####"},   // latin small letter a with grave
    {0xE1, "...#. ..#.. .###. ....# .#### #...# .####"},   // latin small letter a with acute
    {0xE2, "..#.. .#.#. .###. ....# .#### #...# .####"},   // latin small letter a with circumflex
    {0xE3, ".##.# #..#. .###. ....# .#### #...# .####"},   // latin small letter a with tilde
    {0xE4, ".#.#. ..... .###. ....# .#### #...# .####"},   // latin small letter a with diaeresis
    {0xE5, "..#.. .#.#. ..#.. ....# .#### #...# .####"},   // latin small letter a with ring above
    {0xE6, "..... ##.#. ..#.# .#### #.#.. #.#.# .#.#."},   // latin small letter ae
    {0xE7, "..... .###. #.... #...# .###. ..#.. .##.."},   // latin small letter c with cedilla
    {0xE8, ".#... ..#.. .###. #...# ##### #.... .###."},   // latin small letter e with grave
    {0xE9, "...#. ..#.. .###. #...# ##### #.... .###."},   // latin small letter e with acute
    {0xEA, "..#.. .#.#. .###. #...# ##### #.... .###."},   // latin small letter e with circumflex
    {0xEB, ".#.#. ..... .###. #...# ##### #.... .###."},   // latin small letter e with diaeresis
    {0xEC, ".#... ..#.. ..... .##.. ..#.. ..#.. .###."},   // latin small letter i with grave
    {0xED, "...#. ..#.. ..... .##.. ..#.. ..#.. .###."},   // latin small letter i with acute
    {0xEE, "..#.. .#.#. ..... .##.. ..#.. ..#.. .###."},   // latin small letter i with circumflex
    {0xEF, ".#.#. ..... ..#.. .##.. ..#.. ..#.. .###."},   // latin small letter i with diaeresis
    {0xF0, "#.#.. .#... #.#.. ...#. .#### #...# .###."},   // latin small letter eth
    {0xF1, ".##.# #..#. #.##. ##..# #...# #...# #...#"},   // latin small letter n with tilde
    {0xF2, ".#... ..#.. .###. #...# #...# #...# .###."},   // latin small letter o with grave
    {0xF3, "...#. ..#.. .###. #...# #...# #...# .###."},   // latin small letter o with acute
    {0xF4, "..#.. .#.#. ..... .###. #...# #...# .###."},   // latin small letter o with circumflex
    {0xF5, ".##.# #..#. ..... .###. #...# #...# .###."},   // latin small letter o with tilde
    {0xF6, ".#.#. ..... .###. #...# #...# #...# .###."},   // latin small letter o with diaeresis
    {0xF7, "..... ..#.. ..... ##### ..... ..#.. ....."},   // division sign
    {0xF8, "...#. ..#.. .###. #.#.# .###. ..#.. .#..."},   // latin small letter o with stroke
    {0xF9, ".#... ..#.. #...# #...# #...# #..## .##.#"},   // latin small letter u with grave
    {0xFA, "...#. ..#.. #...# #...# #...# #..## .##.#"},   // latin small letter u with acute
    {0xFB, "..#.. .#.#. #...# #...# #...# #..## .##.#"},   // latin small letter u with circumflex
    {0xFC, ".#.#. ..... #...# #...# #...# #..## .##.#"},   // latin small letter u with diaeresis
    {0xFD, "...#. ..#.. #...# #...# .#### ....# .###."},   // latin small letter y with acute
    {0xFE, ".##.. ..#.. ..##. ..#.# ..##. ..#.. .###."},   // latin small letter thorn
    {0xFF, ".#.#. ..... #...# #...# .#### ....# .###."},   // latin small letter y with diaeresis
};

// Every pattern is 7 rows of 5 dots, a blank between rows.
constexpr bool Whole(const char* dots) {
  int n = 0;
  for (; dots[n] != 0; ++n)
    if (n % 6 == 5 ? dots[n] != ' ' : dots[n] != '#' && dots[n] != '.') return false;
  return n == 41;
}
template <size_t N>
constexpr bool AllWhole(const Pattern (&table)[N]) {
  for (const Pattern& p : table)
    if (!Whole(p.dots)) return false;
  return true;
}
static_assert(AllWhole(kPatterns));
static_assert(AllWhole(kA02Patterns));

// Codes A00 leaves empty: a blank cell. A02 has none.
bool Empty(uint8_t code) { return (code >= 0x10 && code <= 0x1F) || (code >= 0x80 && code <= 0xA0) || code == 0xFE; }

template <size_t N>
const Pattern* Find(const Pattern (&table)[N], uint8_t code) {
  for (const Pattern& p : table)
    if (p.code == code) return &p;
  return nullptr;
}

}  // namespace

bool Hd44780FontRowsOf(Hd44780Rom rom, uint8_t code, uint8_t rows[8]) {
  std::memset(rows, 0, 8);
  if (code < 0x10) return false;
  const Pattern* p = nullptr;
  if (rom == kHd44780RomA02) {
    p = Find(kA02Patterns, code);
    if (p == nullptr && code >= 0x20 && code < 0x80) p = Find(kPatterns, code);
  } else {
    if (Empty(code)) return true;
    p = Find(kPatterns, code);
  }
  if (p == nullptr) return false;
  // "##### " per row: 5 dots and a blank between rows.
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c)
      if (p->dots[r * 6 + c] == '#') rows[r] = uint8_t(rows[r] | (0x10 >> c));
  return true;
}

bool Hd44780FontRows(uint8_t code, uint8_t rows[8]) { return Hd44780FontRowsOf(Hd44780RomInUse(), code, rows); }
