// An emulated Gameboy display on a parallel port: the clocked bits, the
// byte protocol and its screen.
#include "devices/displays/gameboy.h"

#include "devices/board/device_area.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/glass_view.h"
#include "platform/machine/clock.h"

namespace {

constexpr uint8_t kNoMessage = 0xFF;
constexpr uint8_t kMsgClear = 0, kMsgLine = 1, kMsgString = 2, kMsgGoto = 3, kMsgChar = 4;
constexpr uint64_t kByteGapUs = 20000;
constexpr uint8_t kFirstRow = 5;

GameboyScreen& Screen() { return Devices().gameboy; }

// Row and column are read once: every program of the machine can write them
// at any moment, and the tile drawn must be the one checked.
void Draw(GameboyScreen& g, uint8_t ch) {
  const uint8_t row = g.row, column = g.column;
  if (row < kGameboyRows && column < kGameboyColumns) g.tiles[row][column] = ch < 0x20 ? ' ' : ch;
  if (column < 0xFF) g.column = uint8_t(column + 1);
}

void Start(GameboyScreen& g, uint8_t code) {
  g.message = kNoMessage;
  g.argIndex = 0;
  switch (code) {
    case kMsgClear:
      for (auto& row : g.tiles)
        for (uint8_t& t : row) t = ' ';
      g.row = kFirstRow;
      g.column = 0;
      break;
    case kMsgLine:
    case kMsgString:
    case kMsgGoto:
    case kMsgChar:
      g.message = code;
      break;
    default:
      break;  // a stray byte outside a message
  }
}

void Received(GameboyScreen& g, uint8_t b) {
  switch (g.message) {
    case kMsgLine:
      g.row = b;
      g.column = 0;
      g.message = kNoMessage;
      return;
    case kMsgString:
      if (b <= kMsgChar) break;
      Draw(g, b);
      return;
    case kMsgGoto:
      if (g.argIndex++ == 0) {
        g.argColumn = b;
        return;
      }
      g.column = g.argColumn;
      g.row = b;
      g.message = kNoMessage;
      return;
    case kMsgChar:
      Draw(g, b);
      g.message = kNoMessage;
      return;
    default:
      break;
  }
  Start(g, b);
}

}  // namespace

void GameboyAttach(uint8_t lpt) {
  GameboyScreen& g = Screen();
  if (g.present && g.lpt == lpt) return;
  g = GameboyScreen{};
  g.present = 1;
  g.lpt = lpt;
  g.message = kNoMessage;
  g.row = kFirstRow;
  for (auto& row : g.tiles)
    for (uint8_t& t : row) t = ' ';
  g.lastClock = ParallelPinLevel(lpt, 3);
}

bool GameboyPresent() { return Screen().present != 0; }

void GameboySampleData(uint8_t lpt) {
  GameboyScreen& g = Screen();
  if (!g.present || g.lpt != lpt) return;
  const uint8_t clock = ParallelPinLevel(lpt, 3);
  if (clock && !g.lastClock) {
    const uint64_t now = ClockNowUs();
    if (g.bits > 0 && now - g.lastEdgeUs > kByteGapUs) g.bits = 0;
    g.lastEdgeUs = now;
    g.shift = uint8_t((g.shift << 1) | ParallelPinLevel(lpt, 2));
    if (++g.bits == 8) {
      g.bits = 0;
      Received(g, g.shift);
    }
  }
  g.lastClock = clock;
}

std::string GameboyRowText(uint8_t row) {
  const GameboyScreen& g = Screen();
  if (!g.present || row >= kGameboyRows) return "";
  return std::string(reinterpret_cast<const char*>(g.tiles[row]), kGameboyColumns);
}

std::string GameboyLineText(uint8_t line) {
  if (line < 1 || line > 4) return "";
  return GameboyRowText(kGameboyGlassRows[line - 1]);
}

bool GameboyGlass(GlassRecord& glass, uint64_t) {
  if (!GameboyPresent()) return false;
  glass = GlassRecord();
  glass.label = "Gameboy rows 5-11";
  glass.lines = 4;
  glass.columns = kGameboyColumns;
  for (uint8_t line = 1; line <= 4; ++line) {
    const std::string text = GameboyLineText(line);
    for (size_t col = 0; col < text.size(); ++col) glass.codes[line - 1][col] = uint8_t(text[col]);
  }
  return true;
}

// ---- A shared machine file's Gameboy ------------------------------------------

namespace {

// What the emulation indexes by must be in range before a program of the
// machine uses a Gameboy that another one left in the shared file.
bool ScreenAreaValid(const MachineBlock& block, std::string& why) {
  const GameboyScreen& g = reinterpret_cast<const DeviceArea*>(block.devices)->gameboy;
  if (g.present == 0) return true;
  if (g.present != 1 || g.lpt < 1 || g.lpt > 3 || g.bits > 7) {
    why = "Gameboy state out of range";
    return false;
  }
  return true;
}

[[maybe_unused]] const bool kScreenCheckAdded = (MachineAddBlockCheck(ScreenAreaValid), true);

}  // namespace
