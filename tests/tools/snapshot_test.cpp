// Pictures of the glass: a known glass (text, custom characters, the
// cursor) drawn and encoded, decoded again with libpng and compared with the
// pixels the test computes on its own from the characters' dot rows as the
// HD44780 data sheet draws them.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/machine_settings.h"
#include "tools/velkview/snapshot.h"

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Uses libpng's simplified read interface, which needs the control structure zeroed and its
// version set before the first call. Returns false when the header or the pixel data cannot be
// read.
bool DecodePng(const std::string& png, Decoded& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  // The format must be chosen before PNG_IMAGE_SIZE is used, since the buffer size depends on it;
  // libpng converts whatever the file stores to 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Rows of dots as the data sheet draws them, top to bottom.
std::vector<uint8_t> Rows(std::initializer_list<const char*> art) {
  // Art of seven strings gets a blank eighth row, and an empty list gives eight blank rows.
  std::vector<uint8_t> rows;
  for (const char* r : art) {
    uint8_t bits = 0;
    // The leftmost dot is bit 4: "#...#" becomes 0x11 and "..#.." becomes 0x04.
    for (int c = 0; c < 5; ++c)
      if (r[c] == '#') bits = uint8_t(bits | (0x10 >> c));
    rows.push_back(bits);
  }
  while (rows.size() < 8) rows.push_back(0);
  return rows;
}

const std::vector<uint8_t> kH = Rows({"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"});
const std::vector<uint8_t> kI = Rows({"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."});
const std::vector<uint8_t> kYen = Rows({"#...#", ".#.#.", "#####", "..#..", "#####", "..#..", "..#.."});
const std::vector<uint8_t> kBlank = Rows({});
const std::vector<uint8_t> kHeart = Rows({".....", ".#.#.", "#####", "#####", ".###.", "..#..", ".....", "#...#"});
const std::vector<uint8_t> kBar = Rows({"#####", "#####", "#####", "#####", "#####", "#####", "#####", "#####"});

// The test's own geometry: 2 dots of margin, cells of 5x8 dots, one dot
// between cells and between lines; each dot scale x scale pixels.
struct Expect {
  int lines, columns, scale;
  std::vector<std::vector<std::vector<uint8_t>>> cells;   // [line][column] -> 8 rows
  // Each column takes 5 dots plus a gap, less the gap after the last, plus 4 dots of margin: 4
  // columns give 4 + 24 - 1 = 27 dots, and 2 lines give 4 + 18 - 1 = 21.
  int Width() const { return (4 + columns * 6 - 1) * scale; }
  int Height() const { return (4 + lines * 9 - 1) * scale; }
  SnapshotRgb At(int x, int y) const {
    const int dx = x / scale - 2, dy = y / scale - 2;
    // Remainder 5 across or 8 down is a gap between cells. With 4 columns, dx 24 lies in the right
    // margin, since 24 / 6 = 4 is no column.
    if (dx < 0 || dy < 0 || dx % 6 == 5 || dy % 9 == 8 || dx / 6 >= columns || dy / 9 >= lines) return kSnapshotPanel;
    const uint8_t row = cells[size_t(dy / 9)][size_t(dx / 6)][size_t(dy % 9)];
    return (row & (0x10 >> (dx % 6))) ? kSnapshotDotOn : kSnapshotDotOff;
  }
};

// An ASSERT here leaves only this helper, not the test that called it.
void ExpectPicture(const GlassRecord& glass, const Expect& want) {
  std::string png, error;
  ASSERT_TRUE(SnapshotPng(SnapshotDraw(glass, want.scale), png, error)) << error;
  Decoded got;
  ASSERT_TRUE(DecodePng(png, got));
  ASSERT_EQ(got.width, want.Width());
  ASSERT_EQ(got.height, want.Height());
  int wrong = 0;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const SnapshotRgb w = want.At(x, y);
      const uint8_t* p = &got.rgb[size_t(y * got.width + x) * 3];
      if (p[0] != w.r || p[1] != w.g || p[2] != w.b) {
        // At most five wrong pixels are listed; the check after the loops gives their total.
        if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The indices of custom are set, character and row. Code 5Ch is expected as the yen sign, not a
// backslash.
GlassRecord KnownGlass() {
  GlassRecord glass;
  glass.label = "HD44780 2x4";
  glass.lines = 2;
  glass.columns = 4;
  const uint8_t line1[4] = {'H', 'i', 0x01, 0x5C};
  const uint8_t line2[4] = {0x09, ' ', 'i', 0x02};
  std::memcpy(glass.codes[0], line1, 4);
  std::memcpy(glass.codes[1], line2, 4);
  for (int r = 0; r < 8; ++r) {
    glass.custom[0][1][r] = kHeart[size_t(r)];
    glass.custom[0][2][r] = uint8_t(0xE0 | kBar[size_t(r)]);   // bits above the five dots are no dots
  }
  return glass;
}

TEST(SnapshotTest, TextCustomCharactersAndTheUnderlineCursor) {
  GlassRecord glass = KnownGlass();
  glass.cursorLine = 2;
  glass.cursorColumn = 3;
  glass.cursorOn = true;
  std::vector<uint8_t> iCursor = kI;
  iCursor[7] = 0x1F;
  // 09h is the twin of custom character 1.
  const Expect want{2, 4, 1, {{kH, kI, kHeart, kYen}, {kHeart, kBlank, iCursor, kBar}}};
  ExpectPicture(glass, want);
}

TEST(SnapshotTest, EachDotIsAScaleSizedSquare) {
  const Expect want{2, 4, 3, {{kH, kI, kHeart, kYen}, {kHeart, kBlank, kI, kBar}}};
  ExpectPicture(KnownGlass(), want);
}

TEST(SnapshotTest, TheBlinkingCursorLitFillsItsCellAndDarkShowsTheCharacter) {
  GlassRecord glass = KnownGlass();
  glass.cursorLine = 1;
  glass.cursorColumn = 1;
  glass.blinkOn = true;
  glass.blinkPhase = true;
  // The lit phase hides the H completely; the dark phase below must give the same picture as no
  // cursor.
  ExpectPicture(glass, Expect{2, 4, 1, {{kBar, kI, kHeart, kYen}, {kHeart, kBlank, kI, kBar}}});
  glass.blinkPhase = false;
  ExpectPicture(glass, Expect{2, 4, 1, {{kH, kI, kHeart, kYen}, {kHeart, kBlank, kI, kBar}}});
}

TEST(SnapshotTest, LinesThreeAndFourOfATwoControllerGlassTakeTheSecondSet) {
  GlassRecord glass;
  glass.lines = 4;
  glass.columns = 1;
  glass.secondSet = true;
  for (int line = 0; line < 4; ++line) glass.codes[line][0] = 0x00;
  for (int r = 0; r < 8; ++r) {
    glass.custom[0][0][r] = kHeart[size_t(r)];
    glass.custom[1][0][r] = kBar[size_t(r)];
  }
  ExpectPicture(glass, Expect{4, 1, 1, {{kHeart}, {kHeart}, {kBar}, {kBar}}});
}

// Every code either ROM has is drawn from its pattern: no cell of a glass
// full of them is the outlined box of a code without one.
TEST(SnapshotTest, NoCodeOfEitherRomIsAnOutlinedBox) {
  const std::vector<uint8_t> box = Rows({"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"});
  const std::string kept = MachineSettings().lcdRom;
  for (const char* rom : {"A00", "A02"}) {
    MachineSettings().lcdRom = rom;
    GlassRecord glass;
    glass.lines = 4;
    glass.columns = 60;
    for (int code = 0x10; code < 0x100; ++code) glass.codes[(code - 0x10) / 60][(code - 0x10) % 60] = uint8_t(code);
    for (int code = 0x10; code < 0x100; ++code) {
      uint8_t rows[8];
      SnapshotCellRows(glass, (code - 0x10) / 60 + 1, (code - 0x10) % 60 + 1, rows);
      EXPECT_NE(std::vector<uint8_t>(rows, rows + 8), box) << rom << " " << code;
    }
  }
  MachineSettings().lcdRom = kept;
}

// What the snapshot draws for the A00 and A02 bytes of "ß ö é" follows
// VELK_LCD_ROM: the ROM's letters, and on the wrong ROM the wrong signs.
TEST(SnapshotTest, TheGlassIsDrawnThroughTheRomOfVelkLcdRom) {
  const std::vector<uint8_t> oUmlaut = Rows({".#.#.", ".....", ".###.", "#...#", "#...#", "#...#", ".###."});
  const std::vector<uint8_t> beta = Rows({".....", ".###.", "#...#", "####.", "#...#", "####.", "#...."});
  const std::vector<uint8_t> sharpS = Rows({"..##.", ".#..#", ".#..#", ".###.", ".#..#", ".#..#", "#.##."});
  const std::vector<uint8_t> eAcute = Rows({"...#.", "..#..", ".###.", "#...#", "#####", "#....", ".###."});
  const std::vector<uint8_t> e = Rows({".....", ".....", ".###.", "#...#", "#####", "#....", ".###."});
  const std::vector<uint8_t> sigma = Rows({"#####", "#....", ".#...", "..#..", ".#...", "#....", "#####"});
  const std::string kept = MachineSettings().lcdRom;
  GlassRecord glass;
  glass.lines = 2;
  glass.columns = 3;
  const uint8_t a00[3] = {0xE2, 0xEF, 'e'};   // the A00 table's bytes for "ß ö é"
  const uint8_t a02[3] = {0xDF, 0xF6, 0xE9};   // the A02 table's
  std::memcpy(glass.codes[0], a00, 3);
  std::memcpy(glass.codes[1], a02, 3);
  MachineSettings().lcdRom = "A00";
  ExpectPicture(glass, Expect{2, 3, 1, {{beta, oUmlaut, e}, {Rows({"###..", "#.#..", "###.."}), sigma,
                                                            Rows({".....", "...#.", "##.#.", "...#."})}}});
  MachineSettings().lcdRom = "A02";
  ExpectPicture(glass, Expect{2, 3, 1, {{Rows({"..#..", ".#.#.", ".###.", "....#", ".####", "#...#", ".####"}),
                                         Rows({".#.#.", ".....", "..#..", ".##..", "..#..", "..#..", ".###."}), e},
                                        {sharpS, oUmlaut, eAcute}}});
  MachineSettings().lcdRom = kept;
}

}  // namespace
