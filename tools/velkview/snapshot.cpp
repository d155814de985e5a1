// The glass drawn dot for dot and encoded as a PNG in memory; the caller
// writes the file whole.
#include "tools/velkview/snapshot.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "devices/displays/hd44780_font.h"

namespace {

// A code without a known ROM pattern: an outlined box, so that it shows as
// something the table lacks rather than as a blank.
void UnknownRows(uint8_t rows[8]) {
  // Bit 4 is the leftmost dot of a row and bit 0 the rightmost: 0x1F is a full edge, 0x11 the two
  // sides. The eighth row stays dark, so an underline cursor still shows below the box.
  rows[0] = rows[6] = 0x1F;
  for (int r = 1; r < 6; ++r) rows[r] = 0x11;
  rows[7] = 0;
}

// libpng calls this with each piece of encoded output; the io pointer is the string SnapshotPng
// registered.
void PngAppend(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// The bytes go straight into the string, so there is nothing to flush.
void PngFlush(png_structp) {}

}  // namespace

// Line and column are used as indexes unchecked, so the caller keeps them from 1 and within the
// glass arrays.
void SnapshotCellRows(const GlassRecord& glass, int line, int column, uint8_t rows[8]) {
  const uint8_t code = glass.codes[line - 1][column - 1];
  // Codes 8 to 15 repeat the custom characters 0 to 7: 0x0A & 7 gives character 2.
  if (code < 0x10) {
    const uint8_t(*custom)[8] = glass.custom[glass.secondSet && line >= 3 ? 1 : 0];
    for (int r = 0; r < 8; ++r) rows[r] = uint8_t(custom[code & 7][r] & 0x1F);
  } else if (!Hd44780FontRows(code, rows)) {
    UnknownRows(rows);
  }
  // Cells count from 1, so a cursor line of 0 matches no cell.
  if (line != glass.cursorLine || column != glass.cursorColumn) return;
  // The lit blink phase covers the underline; in the dark phase the underline is still drawn if it
  // is on.
  if (glass.blinkOn && glass.blinkPhase) {
    for (int r = 0; r < 8; ++r) rows[r] = 0x1F;
  } else if (glass.cursorOn) {
    rows[7] = 0x1F;
  }
}

SnapshotImage SnapshotDraw(const GlassRecord& glass, int scale) {
  const int lines = std::clamp<int>(glass.lines, 1, kGlassMaxLines);
  const int columns = std::clamp<int>(glass.columns, 1, kGlassMaxColumns);
  scale = std::clamp(scale, 1, 16);
  // No gap follows the last cell, hence the one taken off. A 16x2 glass is 4 + 16 * 6 - 1 = 99
  // dots wide and 4 + 2 * 9 - 1 = 21 high; at scale 3, 297 x 63 pixels.
  const int dotsW = 2 * kSnapshotMargin + columns * (kSnapshotCellW + kSnapshotGap) - kSnapshotGap;
  const int dotsH = 2 * kSnapshotMargin + lines * (kSnapshotCellH + kSnapshotGap) - kSnapshotGap;
  SnapshotImage image;
  image.width = dotsW * scale;
  image.height = dotsH * scale;
  // Filling with the panel colour first leaves only the cells to draw; margins and gaps are then
  // done.
  image.pixels.assign(size_t(image.width) * size_t(image.height), kSnapshotPanel);
  auto dot = [&](int x, int y, SnapshotRgb colour) {
    for (int dy = 0; dy < scale; ++dy)
      for (int dx = 0; dx < scale; ++dx)
        image.pixels[size_t(y * scale + dy) * size_t(image.width) + size_t(x * scale + dx)] = colour;
  };
  for (int line = 1; line <= lines; ++line) {
    for (int column = 1; column <= columns; ++column) {
      uint8_t rows[8];
      SnapshotCellRows(glass, line, column, rows);
      const int x0 = kSnapshotMargin + (column - 1) * (kSnapshotCellW + kSnapshotGap);
      const int y0 = kSnapshotMargin + (line - 1) * (kSnapshotCellH + kSnapshotGap);
      for (int r = 0; r < kSnapshotCellH; ++r)
        for (int c = 0; c < kSnapshotCellW; ++c)
          dot(x0 + c, y0 + r, (rows[r] & (0x10 >> c)) ? kSnapshotDotOn : kSnapshotDotOff);
    }
  }
  return image;
}

SnapshotImage SnapshotStack(const std::vector<SnapshotImage>& images, int scale) {
  // The same clamp as in SnapshotDraw, so the band matches the pictures' dots.
  const int band = kSnapshotMargin * std::clamp(scale, 1, 16);
  SnapshotImage out;
  for (const SnapshotImage& image : images) {
    out.width = std::max(out.width, image.width);
    out.height += image.height;
  }
  // Two pictures 63 pixels high at scale 3 give 63 + 6 + 63 = 132.
  if (images.size() > 1) out.height += band * int(images.size() - 1);
  out.pixels.assign(size_t(out.width) * size_t(out.height), kSnapshotBezel);
  int top = 0;
  for (const SnapshotImage& image : images) {
    // Each row is copied at its own width; the bezel colour remains to the right of a narrower
    // picture.
    for (int y = 0; y < image.height; ++y)
      std::copy_n(image.pixels.begin() + ptrdiff_t(y) * image.width, image.width,
                  out.pixels.begin() + ptrdiff_t(top + y) * out.width);
    top += image.height + band;
  }
  return out;
}

bool SnapshotPng(const SnapshotImage& image, std::string& png, std::string& error) {
  png.clear();
  // The row loop below trusts width and height, so a pixel count that disagrees is refused, as is
  // the empty stack of no pictures.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    error = "no picture to write";
    return false;
  }
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = writer ? png_create_info_struct(writer) : nullptr;
  if (!writer || !info) {
    png_destroy_write_struct(&writer, nullptr);
    error = "libpng could not start";
    return false;
  }
  // libpng reports its errors by a long jump back here; nothing on the way
  // owns memory that the jump would leak.
  if (setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    // Part of the file may already have been appended.
    png.clear();
    error = "libpng could not encode the picture";
    return false;
  }
  png_set_write_fn(writer, &png, PngAppend, PngFlush);
  png_set_IHDR(writer, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer, info);
  // Rows go to libpng as raw bytes, three a pixel; padding in the struct would shift the colours.
  static_assert(sizeof(SnapshotRgb) == 3);
  for (int y = 0; y < image.height; ++y) {
    const SnapshotRgb* row = &image.pixels[size_t(y) * size_t(image.width)];
    png_write_row(writer, reinterpret_cast<png_const_bytep>(row));
  }
  // This writes the closing chunk; until then the string is not a complete PNG.
  png_write_end(writer, nullptr);
  png_destroy_write_struct(&writer, &info);
  return true;
}
