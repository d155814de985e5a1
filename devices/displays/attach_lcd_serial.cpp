// The emulated serial character module as an attachment of a serial port
// (VELK_COMn=lcd-serial). Its geometry and command bytes come from the
// display configuration of the current folder (velklcd.cfg: [LCD Settings]
// and, for a serial display, LCDType=2, the driver section it names), so it
// obeys the bytes the user's driver settings make the driver send; without
// such a section it is a module of the usual command set (prefix FEh).
#include <string>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/displays/display_attach.h"
#include "devices/displays/lcd_serial.h"
#include "devices/displays/serial_commands.h"
#include "platform/dos/ini_scan.h"
#include "platform/machine/machine_settings.h"

namespace {

// Powers the module as the display configuration describes it.
void PowerOnFromDisplayConfig(uint8_t com) {
  uint8_t lines = 4, length = 20;
  uint16_t baud = 19200;
  SerialCommandSet c;
  IniScanFile f;
  if (IniScanLoad("velklcd.cfg", f)) {
    const int l = IniScanInt(f, "LCD Settings", "lcdlines");
    const int n = IniScanInt(f, "LCD Settings", "lcdlength");
    if (l >= 1 && l <= 4 && n >= 1 && n <= 80) {
      lines = uint8_t(l);
      length = uint8_t(n);
    }
    std::string section;
    if (DisplayDriverSection(f, 2, section)) {
      baud = uint16_t(IniScanInt(f, section, "BaudRate"));
      SerialCommandsRead(f, section, c);
      c.useNormalCustom = IniScanBool(f, section, "UseNormalCustom") ? 1 : 0;
    }
  }
  LcdSerialPowerOn(com, lines, length, baud, c);
}

// The module hears a byte only at its own speed and with 8 data bits.
bool LineOk(uint8_t com) {
  const SerialLcdModule& m = LcdSerialModule();
  const UartRegs& r = Devices().com[com - 1];
  if ((r.lcr & 0x03) != 0x03) return false;
  // Read once: another program of the machine may write it between a check and a use.
  const uint16_t baud = m.baud;
  if (baud == 0) return true;
  const uint32_t divisor = uint32_t(r.dlm) << 8 | r.dll;
  return divisor == 115200u / baud;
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
  PowerOnFromDisplayConfig(com);
  return true;
}

void Write(uint8_t com, uint8_t byte) {
  if (!LcdSerialPresent() || LcdSerialModule().com != com) return;
  AttachmentGlassWritten(kAttachLcdSerial);
  LcdSerialReceive(byte, LineOk(com));
}

bool DumpGlass(std::string& bytes, std::string& utf8) { return DisplayDumpLines(LcdSerialLineText, bytes, utf8); }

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
