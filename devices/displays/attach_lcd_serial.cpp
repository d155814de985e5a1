// The emulated serial character module as an attachment of a serial port
// (VELK_COMn=lcd-serial). Its geometry and command bytes come from the
// display configuration of the current folder (velklcd.cfg: [LCD Settings]
// and, for a serial display, LCDType=2, the driver section it names), so it
// obeys the bytes the user's driver settings make the driver send; without
// such a section it is a module of the usual command set (prefix FEh).
#include <cstring>
#include <string>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/displays/hd44780_rom.h"
#include "devices/displays/lcd_serial.h"
#include "platform/dos/ini_scan.h"
#include "platform/machine/machine_settings.h"

namespace {

uint8_t Byte(const IniScanFile& f, const std::string& section, const char* key) {
  return uint8_t(IniScanInt(f, section, key));
}

// The "#"-prefixed numbers of a byte string (as the driver reads them).
uint8_t ByteString(const std::string& text, uint8_t* out, uint8_t room) {
  uint8_t n = 0;
  size_t at = 0;
  while (at < text.size() && text[at] == '#' && n < room) {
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
    out[n++] = v;
    at = end;
  }
  return n;
}

void CommandsFromDisplayConfig(SerialLcdModule& m) {
  LcdSerialDefaultCommands(m);
  m.lines = 4;
  m.length = 20;
  IniScanFile f;
  if (!IniScanLoad("velklcd.cfg", f)) return;
  const int lines = IniScanInt(f, "LCD Settings", "lcdlines");
  const int length = IniScanInt(f, "LCD Settings", "lcdlength");
  if (lines >= 1 && lines <= 4 && length >= 1 && length <= 80) {
    m.lines = uint8_t(lines);
    m.length = uint8_t(length);
  }
  std::string section;
  if (!IniScanFind(f, "LCD Settings", "LCD", section) || section.empty()) return;
  if (IniScanInt(f, section, "LCDType") != 2) return;
  m.baud = uint16_t(IniScanInt(f, section, "BaudRate"));
  m.commandChar = Byte(f, section, "CommandChar");
  m.clearScreen = Byte(f, section, "ClearScreen");
  m.gotoXY = Byte(f, section, "GotoXY");
  m.gotoXYOffset = Byte(f, section, "GotoXYOffset");
  m.startRow = Byte(f, section, "StartRow");
  m.startColumn = Byte(f, section, "StartColumn");
  m.showCursor = Byte(f, section, "ShowCursor");
  m.hideCursor = Byte(f, section, "HideCursor");
  m.blinkOnCode = Byte(f, section, "blinkOn");
  m.blinkOffCode = Byte(f, section, "blinkoff");
  m.useNormalCustom = IniScanBool(f, section, "UseNormalCustom") ? 1 : 0;
  std::string custom;
  IniScanFind(f, section, "CustomChar", custom);
  m.customCharLength = ByteString("#" + custom.substr(0, 12), m.customChar, sizeof m.customChar);
  m.customCharOffset1 = Byte(f, section, "CustomCharOffset1");
  m.customCharOffset2 = Byte(f, section, "CustomCharOffset2");
  m.customCharStart = Byte(f, section, "CustomCharStart");
}

// The module hears a byte only at its own speed and with 8 data bits.
bool LineOk(uint8_t com) {
  const SerialLcdModule& m = LcdSerialModule();
  const UartRegs& r = Devices().com[com - 1];
  if ((r.lcr & 0x03) != 0x03) return false;
  if (m.baud == 0) return true;
  const uint32_t divisor = uint32_t(r.dlm) << 8 | r.dll;
  return divisor == 115200u / m.baud;
}

bool Attach(uint8_t com, const std::string&, std::string& error) {
  if (com < 1 || com > 4) {
    error = "lcd-serial hangs on COM1-COM4 only";
    return false;
  }
  // Another program of a shared machine has the module going already: it
  // keeps what it shows.
  const bool shared = !MachineSettings().machineFile.empty();
  if (shared && LcdSerialPresent() && LcdSerialModule().com == com) return true;
  // One module on the machine: it has one glass.
  if (!shared && LcdSerialPresent() && LcdSerialModule().com != com) {
    error = "only one lcd-serial can be attached, and VELK_COM" + std::to_string(unsigned(LcdSerialModule().com)) +
            " has it already";
    return false;
  }
  SerialLcdModule m{};
  CommandsFromDisplayConfig(m);
  LcdSerialPowerOn(m, com);
  return true;
}

void Write(uint8_t com, uint8_t byte) {
  if (LcdSerialPresent() && LcdSerialModule().com == com) LcdSerialReceive(byte, LineOk(com));
}

bool DumpGlass(std::string& bytes, std::string& utf8) {
  if (!LcdSerialPresent()) return false;
  for (uint8_t line = 1; line <= LcdSerialModule().lines; ++line) {
    const std::string text = LcdSerialLineText(line);
    Hd44780RomDumpLine(text, bytes, utf8);
  }
  return true;
}

}  // namespace

const Attachment kAttachLcdSerial = {
    .name = "lcd-serial",
    .form = "lcd-serial",
    .ports = kAttachSerial,
    .single = true,
    .attach = Attach,
    .serialWrite = Write,
    .dumpGlass = DumpGlass,
    .fillGlass = LcdSerialGlass,
};
