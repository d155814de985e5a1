// The receiver: the infrared receiver's handshake, the X10 start, the code of
// a press, and the decoder that runs inside the receive interrupt. The
// decoder takes no memory and calls nothing of the host: it reads the ring,
// walks the map and stores a keystroke through interrupt 16h function 05h.
#include "remote/receiver.h"

#include <string>

#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"

namespace {

bool gDecoding = false;   // the decode guard

// The receive interrupt's test after every stored byte.
void Received(UartPortState& s) {
  if (IrActive && s.head >= IrBytesPerCode) IrDecode();
}

void IrHandshake() {
  // Keeps IrDecode off the port while the reply is awaited; otherwise the interrupt could take the
  // answer as a press.
  IrBusy = true;
  UartSetDtr(IrUart, IrPort, false);
  UartSetRts(IrUart, IrPort, false);
  Delay(100);
  UartSetDtr(IrUart, IrPort, true);
  UartSetRts(IrUart, IrPort, true);
  Delay(100);
  UartFlush(IrUart, IrPort);
  Delay(50);
  UartSend(IrUart, IrPort, 'I');
  Delay(1);
  UartSend(IrUart, IrPort, 'R');
  Delay(10);
  if (UartDataReady(IrUart, IrPort)) {
    uint8_t first = 0, second = 0;
    const bool gotFirst = UartRead(IrUart, IrPort, first);
    const bool gotSecond = UartRead(IrUart, IrPort, second);
    // Only "OK" turns decoding on. IrSearchDevice has cleared IrActive before, so silence or
    // another answer leaves it false with the port still open.
    if (gotFirst && gotSecond && first == 'O' && second == 'K') IrActive = true;
  }
  Delay(5);
  UartFlush(IrUart, IrPort);
  IrBusy = false;
}

}  // namespace

VELK_UART_LAYER(IrUart, Received);

uint8_t IrPort = 0;
uint8_t IrBytesPerCode = 6;
volatile bool IrActive = false;
volatile bool IrBusy = false;
bool IrEchoCodes = false;
uint16_t IrRepeatDelay = 0;
uint16_t IrLastCode = 0;
uint16_t IrLastTime = 0;
ButtonMapEntry ButtonMap[kButtonMapSize + 1] = {};
uint8_t ButtonCount = 0;

uint16_t IrTicks() { return uint16_t(PeekD(kBiosSeg, kBdaTicks) / 2); }

void IrSetPort(uint8_t port) { IrPort = port; }
void IrSetDelay(uint16_t delay) { IrRepeatDelay = delay; }

void IrSearchDevice() {
  IrActive = false;
  IrBytesPerCode = 6;
  // Both start routines clear the echo, so a caller that wants it sets it after the start, as
  // remchk does.
  IrEchoCodes = false;
  if (IrPort == 0) return;
  ConWriteLine("Searching for IR device on comport " + std::to_string(unsigned(IrPort)));
  UartSetFormat(IrUart, IrPort, 9600, 0, 8, 1);
  UartOpen(IrUart, IrPort, 100, 0);
  IrHandshake();
  IrBusy = false;
}

void IrInitX10() {
  IrActive = false;
  IrBytesPerCode = 3;
  IrEchoCodes = false;
  if (IrPort == 0) return;
  ConWriteLine("Initializing X10 device on comport " + std::to_string(unsigned(IrPort)));
  UartSetFormat(IrUart, IrPort, 1200, 0, 7, 1);
  UartOpen(IrUart, IrPort, 100, 0);
  UartFlush(IrUart, IrPort);
  // No reply is asked for here, so true means only that the port was set up. The flush comes first
  // so that earlier bytes are not decoded.
  IrActive = true;
  IrBusy = false;
}

void IrShutOff() {
  // Stays true after the shut-off; the next start clears it.
  IrBusy = true;
  IrActive = false;
  if (IrPort != 0) UartClose(IrUart, IrPort);
  ConWriteLine("IR device shut off.");
}

uint16_t IrReadCode() {
  uint16_t code = 0;
  for (uint8_t i = 0; i < IrBytesPerCode; ++i) {
    uint8_t byte = 0;
    if (!UartRead(IrUart, IrPort, byte)) break;
    // Zero bytes are skipped and the 16-bit result keeps the last two others: 12 34 00 56 00 00
    // (hex) gives 3456.
    if (byte != 0) code = uint16_t((code << 8) + byte);
  }
  UartFlush(IrUart, IrPort);
  if (IrEchoCodes) ConWriteLine(std::to_string(unsigned(code)));
  return code;
}

void IrDecode() {
  if (IrBusy || gDecoding) return;
  gDecoding = true;
  if (!UartDataReady(IrUart, IrPort)) {
    gDecoding = false;
    return;
  }
  const uint16_t code = IrReadCode();
  // The search ends at the first entry with code 0, whatever ButtonCount says, so entries behind
  // such a gap are not reached. Of duplicate codes the first wins.
  for (uint8_t i = 1; i <= kButtonMapSize && ButtonMap[i].code != 0; ++i) {
    const ButtonMapEntry& e = ButtonMap[i];
    if (e.code != code) continue;
    const uint16_t now = IrTicks();
    if (code == IrLastCode) {
      // The 16-bit difference survives the counter's wrap: from 65530 to 5 is 11. IrLastTime moves
      // only when a key is passed on, so a held button repeats: with a delay of 7 and a key at
      // 100, 107 is dropped and 108 passes.
      if (uint16_t(now - IrLastTime) > IrRepeatDelay) {
        IrPushKey(e.scanCode, e.asciiCode);
        IrLastTime = now;
      }
    } else {
      // Another mapped button passes at once, without the delay. An unmapped code leaves
      // IrLastCode alone.
      IrPushKey(e.scanCode, e.asciiCode);
      IrLastCode = code;
      IrLastTime = now;
    }
    break;
  }
  UartFlush(IrUart, IrPort);
  gDecoding = false;
}

void IrMapClear() {
  // ButtonCount bounds this loop, so it is zeroed afterwards.
  for (uint8_t i = 1; i <= ButtonCount && i <= kButtonMapSize; ++i) ButtonMap[i] = ButtonMapEntry{0, 255, 0};
  ButtonCount = 0;
}

// The result is dropped: a key that finds the BIOS buffer full is lost.
void IrPushKey(uint8_t scanCode, uint8_t asciiCode) { (void)BiosStoreKey(scanCode, asciiCode); }

void IrReset() {
  // A port left open by a run is forgotten with its ring.
  for (UartPortState& s : IrUart.port) {
    // The ring is freed before the assignment below overwrites its pointer.
    delete[] s.buffer;
    s = UartPortState{};
  }
  gDecoding = false;
  IrPort = 0;
  IrBytesPerCode = 6;
  IrActive = false;
  IrBusy = false;
  IrEchoCodes = false;
  IrRepeatDelay = 0;
  IrLastCode = 0;
  IrLastTime = 0;
  for (ButtonMapEntry& e : ButtonMap) e = ButtonMapEntry{};
  ButtonCount = 0;
}
