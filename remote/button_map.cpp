// Button maps: clearing, loading and saving map files, learning buttons
// from a key and two presses of the remote, and the receiver's status text.
#include "remote/button_map.h"

#include "config/settings.h"
#include "display/lcd.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"
#include "remote/receiver.h"
#include "ui/widgets.h"

namespace {

// A decimal number as the map file holds it, modulo `modulus`; anything but
// digits (an empty text included) reads as 0.
uint32_t MapNumber(const std::string& text, uint32_t modulus) {
  if (text.empty()) return 0;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = (v * 10 + uint32_t(c - '0')) % modulus;
  }
  return v;
}

// Drops the keys waiting in the BIOS buffer (a key script's next keys are
// not waiting yet and stay).
void DropKeys() {
  while (PeekW(kBiosSeg, kBdaKbdHead) != PeekW(kBiosSeg, kBdaKbdTail)) (void)BiosReadKey();
}

// One step of a learning wait: the pause, then the spinner on line 2. A
// pause of 0 still sleeps a little, so the wait never spins.
void WaitStep() {
  Delay(Settings.ScrollDelay > 0 ? uint32_t(Settings.ScrollDelay) : 10);
  ActivityStep(2);
}

// Waits for exactly one press in the receive ring, or a key (cancel).
void WaitForPress(bool& cancelled) {
  const UartPortState* s = UartState(IrUart, IrPort);
  for (;;) {
    uint16_t key = 0;
    if (BiosCheckKey(key)) {
      cancelled = true;
      return;
    }
    if (s && s->inUse && s->head == IrBytesPerCode) return;
    WaitStep();
  }
}

// The temporary file beside `fileName`: its name with the extension $$$.
std::string TempNameOf(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("\\:");
  const size_t dot = fileName.rfind('.');
  const size_t stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : fileName.size();
  return fileName.substr(0, stem) + ".$$$";
}

}  // namespace

void IrMapLoad(const std::string& fileName) {
  if (fileName.empty()) return;
  const DosHandle h = DosOpen(fileName, kOpenRead);
  if (h == kNoFile) {
    ButtonCount = 0;
    return;
  }
  uint8_t n = 0;
  std::string line;
  // Lines beyond the 40th entry have no place in the map and are skipped.
  while (n < kButtonMapSize && DosReadLine(h, line)) {
    if (!line.empty() && line[0] == ';') continue;
    ++n;
    const size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
    const size_t comma = key.find(',');
    const std::string first = comma == std::string::npos ? std::string() : key.substr(0, comma);
    const std::string second = comma == std::string::npos ? key : key.substr(comma + 1);
    ButtonMapEntry& e = ButtonMap[n];
    const uint32_t firstValue = MapNumber(first, 256);
    if (firstValue != 0) {
      e.scanCode = uint8_t(firstValue);
      e.asciiCode = uint8_t(MapNumber(second, 256));
    } else {
      e.scanCode = uint8_t(MapNumber(second, 256));
      e.asciiCode = 0;
    }
    e.code = MapNumber(eq == std::string::npos ? line : line.substr(eq + 1), 65536);
  }
  DosClose(h);
  ButtonCount = n;
}

bool IrMapSave(const std::string& fileName) {
  if (fileName.empty()) return true;
  const std::string temp = TempNameOf(fileName);
  const DosHandle h = DosCreate(temp);
  if (h == kNoFile) return false;
  bool ok = true;
  for (uint8_t i = 1; i <= ButtonCount && i <= kButtonMapSize; ++i) {
    const ButtonMapEntry& e = ButtonMap[i];
    ok = DosWriteLine(h, std::to_string(unsigned(e.scanCode)) + "," + std::to_string(unsigned(e.asciiCode)) + "=" +
                             std::to_string(e.code)) &&
         ok;
  }
  ok = DosClose(h) && ok;
  if (ok) ok = DosReplaceFile(temp, fileName);
  if (!ok) DosDelete(temp);
  return ok;
}

void IrMapSaveCommand(const std::string& fileName) {
  if (IrMapSave(fileName)) return;
  LcdClear();
  LcdWriteLine(1, "Map not saved!");
  LcdWriteLine(2, "Old map kept.");
  Delay(1500);
}

bool IrLearnButton(uint8_t index) {
  bool cancelled = false;
  bool added = false;
  LcdClear();
  LcdWriteLine(1, "Press the key.");
  uint16_t key = 0;
  while (!BiosCheckKey(key)) WaitStep();
  key = BiosReadKey();
  const uint8_t scan = uint8_t(key >> 8);
  const uint8_t ascii = uint8_t(key & 0xFF);
  UartFlush(IrUart, IrPort);
  DropKeys();

  LcdClear();
  LcdWriteLine(1, "Press button.");
  uint16_t code1 = 0, code2 = 0;
  WaitForPress(cancelled);
  if (!cancelled) code1 = IrReadCode();
  UartFlush(IrUart, IrPort);
  Delay(200);

  LcdClear();
  LcdWriteLine(1, "Press again.");
  WaitForPress(cancelled);
  if (!cancelled) code2 = IrReadCode();
  UartFlush(IrUart, IrPort);

  if (cancelled || code1 == 0 || code1 != code2 || index < 1 || index > kButtonMapSize) {
    LcdClear();
    LcdWriteLine(1, "Not Added!");
    Delay(500);
  } else {
    LcdClear();
    ButtonMap[index] = ButtonMapEntry{scan, ascii, code1};
    LcdWriteLine(1, CentreText("Button Added!"));
    Delay(500);
    added = true;
  }
  DropKeys();
  return added;
}

void IrLearnButtons() {
  for (;;) {
    IrBusy = true;
    LcdClear();
    if (ButtonCount >= kButtonMapSize) {
      // The map has no room for another button.
      LcdWriteLine(1, "Map Full!");
      LcdWriteLine(2, "40 buttons.");
      Delay(1500);
      break;
    }
    ButtonCount = uint8_t(ButtonCount + 1);
    if (!IrLearnButton(ButtonCount)) ButtonCount = uint8_t(ButtonCount - 1);
    IrBusy = false;
    UartFlush(IrUart, IrPort);
    LcdClear();
    LcdWriteLine(1, CentreText("Add Another Key?"));
    if (!AskYesNo(2)) break;
  }
  UartFlush(IrUart, IrPort);
  IrBusy = false;
}

std::string IrStatusText() {
  if (!IrActive) return "IR not active.";
  return "IR active on com" + std::to_string(unsigned(IrPort)) + ". " + Settings.OBRI + " holds " +
         std::to_string(unsigned(ButtonCount)) + " button codes.";
}

void IrShowStatus() {
  LcdClear();
  MessageBox(IrStatusText(), LcdLines);
}
