// The serial module command set: read from a driver section, and decoded a
// byte at a time for a module's glass.
#include "devices/displays/serial_commands.h"

#include "platform/dos/ini_scan.h"

namespace {

// The "#"-prefixed numbers of the opening string, as the driver reads them:
// each modulo 256, one that is empty or not a number 0.
void Opening(const std::string& text, SerialCommandSet& s) {
  std::memset(s.customChar, 0, sizeof s.customChar);
  s.customCharLength = 0;
  size_t at = 0;
  while (at < text.size() && text[at] == '#' && s.customCharLength < sizeof s.customChar) {
    const size_t next = text.find('#', at + 1);
    const size_t end = next == std::string::npos ? text.size() : next;
    uint8_t v = 0;
    for (size_t i = at + 1; i < end; ++i) {
      if (text[i] < '0' || text[i] > '9') {
        v = 0;
        break;
      }
      v = uint8_t(v * 10 + (text[i] - '0'));
    }
    s.customChar[s.customCharLength++] = v;
    at = end;
  }
}

bool Linear(const SerialCommandSet& s) { return s.gotoXYOffset != 0; }

bool IsOpening(const SerialCommandSet& s, uint8_t b) {
  return !s.useNormalCustom && s.customCharLength > 0 && b == s.customChar[0];
}

// Without a prefix: whether a byte is a command by itself.
bool CommandByItself(const SerialCommandModule& mod, const SerialCommandSet& s, uint8_t b) {
  if (mod.startCommand != 0 && b == mod.startCommand) return true;
  if (b == 0) return mod.zeroIsCommand && (b == s.gotoXY || IsOpening(s, b));
  return b == s.clearScreen || b == s.gotoXY || b == s.showCursor || b == s.hideCursor || b == s.blinkOn ||
         b == s.blinkOff || IsOpening(s, b);
}

// A place off the glass leaves the cursor where it was (a glass of no lines
// or columns, which only a record out of range gives, has no place).
void Place(const SerialCommandModule& mod, const SerialCommandRecord& r, int line, int column) {
  if (line < 0 || line >= r.lines || column < 0 || column >= r.length) return;
  mod.place(uint8_t(line), uint8_t(column));
}

// One linear byte: the module counts from its first row and column (0 or
// 1), the whole glass line after line.
void PlaceLinear(const SerialCommandModule& mod, const SerialCommandSet& s, const SerialCommandRecord& r,
                 uint8_t byte) {
  const int fromRow = s.startRow == 0 ? 0 : 1;
  const int fromColumn = s.startColumn == 0 ? 0 : 1;
  const int index = uint8_t(byte - s.gotoXYOffset) - fromRow * r.length - fromColumn;
  if (index < 0 || r.length == 0) return;
  Place(mod, r, index / r.length, index % r.length);
}

void Command(const SerialCommandModule& mod, const SerialCommandSet& s, const SerialCommandRecord& r, uint8_t code) {
  r.step = kSerialStepText;
  const bool positionAfterPrefix = mod.positionAfterPrefix && Linear(s) && s.gotoXY == 0;
  if (mod.clearBeforeGoto && code == s.clearScreen) {
    mod.clear();
  } else if (code == s.gotoXY && !positionAfterPrefix) {
    r.step = Linear(s) ? kSerialStepLinear : kSerialStepColumn;
  } else if (code == s.clearScreen) {
    mod.clear();
  } else if (code == s.showCursor) {
    r.cursorOn = 1;
  } else if (code == s.hideCursor) {
    r.cursorOn = 0;
  } else if (code == s.blinkOn) {
    r.blinkOn = 1;
  } else if (code == s.blinkOff) {
    r.blinkOn = 0;
  } else if (s.useNormalCustom && (code & 0xC7) == 0x40) {
    r.step = kSerialStepCharNumber;
  } else if (IsOpening(s, code)) {
    r.index = 1;
    r.step = s.customCharLength > 1 ? kSerialStepOpening : kSerialStepCharNumber;
  } else if (positionAfterPrefix) {
    PlaceLinear(mod, s, r, code);
  }
  // Any other code is one the module does not know: it is ignored.
}

// A list of keys and where each goes.
struct KeyByte {
  const char* key;
  uint8_t SerialCommandSet::*byte;
};
using S = SerialCommandSet;
constexpr KeyByte kKeys[] = {
    {"CommandChar", &S::commandChar}, {"GotoXY", &S::gotoXY},           {"GotoXYOffset", &S::gotoXYOffset},
    {"StartRow", &S::startRow},       {"StartColumn", &S::startColumn}, {"ClearScreen", &S::clearScreen},
    {"ShowCursor", &S::showCursor},   {"HideCursor", &S::hideCursor},   {"blinkOn", &S::blinkOn},
    {"blinkoff", &S::blinkOff},       {"CustomCharStart", &S::customCharStart},
    {"CustomCharOffset1", &S::customCharOffset1}, {"CustomCharOffset2", &S::customCharOffset2},
};

}  // namespace

void SerialCommandsRead(const IniScanFile& f, const std::string& section, SerialCommandSet& s) {
  for (const KeyByte& k : kKeys) s.*k.byte = uint8_t(IniScanInt(f, section, k.key));
  std::string custom;
  IniScanFind(f, section, "CustomChar", custom);
  Opening("#" + custom.substr(0, 12), s);
}

void SerialCommandsTake(const SerialCommandModule& mod, const SerialCommandSet& s, const SerialCommandRecord& r,
                        uint8_t b) {
  switch (r.step) {
    case kSerialStepText:
      if (s.commandChar != 0 ? b == s.commandChar : CommandByItself(mod, s, b)) {
        if (s.commandChar != 0) r.step = kSerialStepCode;
        else Command(mod, s, r, b);
      } else {
        mod.draw(b);
      }
      return;
    case kSerialStepCode:
      Command(mod, s, r, b);
      return;
    case kSerialStepLinear:
      r.step = kSerialStepText;
      PlaceLinear(mod, s, r, b);
      return;
    case kSerialStepColumn:
      r.column = b;
      r.step = kSerialStepRow;
      return;
    case kSerialStepRow:
      r.step = kSerialStepText;
      Place(mod, r, int(b) - s.startRow, int(r.column) - s.startColumn);
      return;
    case kSerialStepOpening: {
      // The count of bytes taken is in the shared record: kept to the string.
      const uint8_t at = r.index;
      if (at < s.customCharLength && at < sizeof s.customChar && b == s.customChar[at]) {
        r.index = uint8_t(at + 1);
        if (r.index == s.customCharLength) r.step = kSerialStepCharNumber;
      } else {
        r.step = kSerialStepText;  // not a definition after all
      }
      return;
    }
    case kSerialStepCharNumber:
      r.defining = uint8_t((b - s.customCharOffset1) & 7);
      r.index = 0;
      r.step = kSerialStepCharRows;
      return;
    case kSerialStepCharRows: {
      const uint8_t row = r.index & 7;
      r.custom[r.defining & 7][row] = uint8_t((b - s.customCharOffset2) & 0x1F);
      r.index = uint8_t(row + 1);
      if (r.index == 8) r.step = kSerialStepText;
      return;
    }
    default:
      r.step = kSerialStepText;
      return;
  }
}
