// The DOS console on the text screen at B800:0000.
#include "platform/bios/console.h"

#include "platform/bios/keyboard.h"
#include "platform/host/host.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"

namespace {

// Keeps a text console in the machine's text memory, with the cursor position held in the BIOS
// data area and read back from there for each step. The write calls feed their text byte by byte
// to PutByte, which fills cells, moves the cursor and scrolls. Alongside the screen, PutByte
// gathers the same text as a pending line; a line feed sends that line to stdout or, without echo,
// into a small ring that ConUnechoedLines reads.
uint8_t gAttr = 0x07;
bool gStdoutEcho = false;
std::string gPendingLine;   // text of the console line being written
bool gScreenOnly = false;   // writing screen content, not a console line
// The last console lines not echoed, a ring: gKept[(gKeptFirst + i) % n].
std::string gKept[kConLinesKept];
int gKeptFirst = 0, gKeptCount = 0;

// Once the ring is full, the oldest slot is overwritten and the start moves on. With 16 slots and
// gKeptFirst 3, the new line lands in slot 3 and slot 4 becomes the oldest.
void KeepLine(const std::string& line) {
  if (gKeptCount < kConLinesKept) {
    gKept[(gKeptFirst + gKeptCount++) % kConLinesKept] = line;
  } else {
    gKept[gKeptFirst] = line;
    gKeptFirst = (gKeptFirst + 1) % kConLinesKept;
  }
}

uint8_t Col() { return PeekB(kBiosSeg, kBdaCursorPos); }
uint8_t Row() { return PeekB(kBiosSeg, kBdaCursorPos + 1); }
void SetCursor(uint8_t col, uint8_t row) {
  PokeB(kBiosSeg, kBdaCursorPos, col);
  PokeB(kBiosSeg, kBdaCursorPos + 1, row);
}

// Row and column count from 0 and are not checked here, so callers must pass them in range. Row 1,
// column 2 is byte (80 + 2) * 2 = 164.
uint8_t* Cell(int row, int col) {
  return Machine().text + (row * kTextCols + col) * 2;
}

void ScrollUp() {
  uint8_t* text = Machine().text;
  const int rowBytes = kTextCols * 2;
  // Rows are copied from the top down, so each is read before it is overwritten.
  for (int r = 1; r < kConRows; ++r)
    for (int i = 0; i < rowBytes; ++i) text[(r - 1) * rowBytes + i] = text[r * rowBytes + i];
  for (int c = 0; c < kTextCols; ++c) {
    Cell(kConRows - 1, c)[0] = ' ';
    Cell(kConRows - 1, c)[1] = gAttr;
  }
}

void LineFeed() {
  uint8_t row = Row();
  if (row + 1 >= kConRows) {
    ScrollUp();
  } else {
    ++row;
  }
  // The column stays as it is; only a carriage return sets it to 0.
  SetCursor(Col(), row);
}

void FlushLine() {
  if (gStdoutEcho) {
    gPendingLine.push_back('\n');
    HostWrite(1, gPendingLine.data(), gPendingLine.size());
  } else {
    KeepLine(gPendingLine);
  }
  gPendingLine.clear();
}

void PutByte(uint8_t b) {
  switch (b) {
    case '\r': SetCursor(0, Row()); return;
    case '\n': LineFeed(); FlushLine(); return;
    case 7: return;
    case 8:
      if (Col() > 0) SetCursor(uint8_t(Col() - 1), Row());
      if (!gPendingLine.empty()) gPendingLine.pop_back();
      return;
    case '\t':
      // Writes at least one blank: from column 8 it runs on to 16. Near the right edge the wrap to
      // column 0 ends the loop.
      do PutByte(' ');
      while (Col() % 8 != 0);
      return;
    default: break;
  }
  uint8_t col = Col();
  uint8_t* cell = Cell(Row(), col);
  cell[0] = b;
  cell[1] = gAttr;
  // Control bytes (ESC, BEL in a tag) would act on a terminal that shows
  // stdout later: the echo shows them as "?"; the screen keeps the byte.
  if (!gScreenOnly) gPendingLine.push_back(b < 0x20 ? '?' : char(b));
  // A wrap moves the cursor only. The pending line goes on, so text longer than a row is still one
  // console line.
  if (++col >= kTextCols) {
    SetCursor(0, Row());
    LineFeed();
  } else {
    SetCursor(col, Row());
  }
}

}  // namespace

void ConSetStdoutEcho(bool on) { gStdoutEcho = on; }

std::vector<std::string> ConUnechoedLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < gKeptCount; ++i) lines.push_back(gKept[(gKeptFirst + i) % kConLinesKept]);
  if (!gStdoutEcho && !gPendingLine.empty()) lines.push_back(gPendingLine);
  return lines;
}

void ConClear() {
  for (int r = 0; r < kConRows; ++r)
    for (int c = 0; c < kTextCols; ++c) {
      Cell(r, c)[0] = ' ';
      Cell(r, c)[1] = gAttr;
    }
  SetCursor(0, 0);
  gPendingLine.clear();
  gKeptFirst = gKeptCount = 0;
  InterruptPoint();
}

void ConGotoXY(uint8_t column, uint8_t row) {
  if (column < 1 || column > kTextCols || row < 1 || row > kConRows) return;
  SetCursor(uint8_t(column - 1), uint8_t(row - 1));
  // Text pending before the jump is dropped, neither echoed nor kept.
  gPendingLine.clear();
}

uint8_t ConWhereX() { return uint8_t(Col() + 1); }
uint8_t ConWhereY() { return uint8_t(Row() + 1); }
void ConSetAttr(uint8_t attr) { gAttr = attr; }

void ConWrite(std::string_view text) {
  for (char c : text) PutByte(uint8_t(c));
  InterruptPoint();
}

void ConWriteOutput(std::string_view text) {
  for (char c : text) PutByte(uint8_t(c));
}

void ConWriteScreen(std::string_view text) {
  gScreenOnly = true;
  for (char c : text) PutByte(uint8_t(c));
  gScreenOnly = false;
  InterruptPoint();
}

void ConWriteLine(std::string_view text) {
  ConWrite(text);
  PutByte('\r');
  PutByte('\n');
  InterruptPoint();
}

std::string ConReadLine(size_t max) {
  std::string line;
  for (;;) {
    uint16_t key = BiosReadKey();
    uint8_t ch = uint8_t(key);
    if (ch == 13) break;
    if (ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Backspace only moves the cursor, so a blank wipes the character and a second backspace
        // returns to its place.
        ConWrite("\b \b");
      }
      continue;
    }
    // Enter and Backspace are handled above, so they still work when the line is full.
    if (ch == 0 || ch == 27 || line.size() >= max) continue;
    line.push_back(char(ch));
    ConWrite(std::string_view(reinterpret_cast<const char*>(&ch), 1));
  }
  ConWriteLine();
  return line;
}

uint16_t ScreenCell(uint8_t row, uint8_t column) {
  if (row < 1 || row > kTextMaxRows || column < 1 || column > kTextCols) return 0;
  const uint8_t* cell = Cell(row - 1, column - 1);
  return uint16_t(cell[0] | (cell[1] << 8));
}

std::string ScreenRowText(uint8_t row) {
  std::string s;
  if (row < 1 || row > kTextMaxRows) return s;
  for (int c = 0; c < kTextCols; ++c) s.push_back(char(Cell(row - 1, c)[0]));
  return s;
}
