// A picture of the character display's glass, dot for dot: every character
// cell 5x8 dots (text from the HD44780 ROM A00 patterns, custom characters
// from their CGRAM rows), one dark dot's width between cells and between
// lines, a margin of two around them, lit dots dark on a green panel with
// the unlit dots faintly shown, as on a real module. The underline cursor
// lights the cell's eighth row; the blinking cursor, in its lit phase, the
// whole cell. Written as a PNG (libpng), each dot `scale` x `scale` pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/displays/glass_view.h"

struct SnapshotRgb {
  uint8_t r, g, b;
};

constexpr SnapshotRgb kSnapshotPanel = {0x6B, 0x8E, 0x23};   // the panel between cells
constexpr SnapshotRgb kSnapshotDotOff = {0x7C, 0xA0, 0x2C};  // an unlit dot
constexpr SnapshotRgb kSnapshotDotOn = {0x1A, 0x2A, 0x0E};   // a lit dot

constexpr int kSnapshotMargin = 2;    // dots around the cells
constexpr int kSnapshotCellW = 5, kSnapshotCellH = 8;
constexpr int kSnapshotGap = 1;       // dots between cells and between lines

struct SnapshotImage {
  int width = 0, height = 0;          // in pixels
  std::vector<SnapshotRgb> pixels;    // rows top to bottom
};

// The eight dot rows of one cell of the glass (line and column from 1), as
// the glass shows them: the character's rows with the cursor on them.
void SnapshotCellRows(const GlassRecord& glass, int line, int column, uint8_t rows[8]);

// The picture of the glass.
SnapshotImage SnapshotDraw(const GlassRecord& glass, int scale);

// Pictures of several glasses, one under the other from the left, a band of
// the bezel colour `kSnapshotMargin` dots high (at `scale`) between them and
// beside a narrower one (velkview --snapshot --all).
constexpr SnapshotRgb kSnapshotBezel = {0x20, 0x20, 0x20};
SnapshotImage SnapshotStack(const std::vector<SnapshotImage>& images, int scale);

// The picture as a PNG file's bytes; false with a message.
bool SnapshotPng(const SnapshotImage& image, std::string& png, std::string& error);
