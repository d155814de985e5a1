// The pass-through serial port (VELK_COMn=tty:DEVICE): a real serial line
// on the host. The UART's divisor and line control become the line's speed
// and frame (applied when the program next uses the line), DTR and RTS the
// modem lines, and bytes that arrive raise the port's IRQ through the UART.
// Each open line is an interrupt source of its own that sleeps on the
// device; a device that goes away (a USB adapter pulled) is closed with one
// console line, and the program goes on without it.
#include "devices/serial/attach_tty.h"

#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/host/host_tty.h"
#include "devices/serial/serial_host.h"
#include "devices/serial/serial_queue.h"
#include "platform/bios/console.h"
#include "platform/machine/interrupts.h"

namespace {

struct TtyState {
  int fd = -1;
  std::string path;
  uint8_t appliedDll = 0, appliedDlm = 0, appliedLcr = 0;
  bool applied = false;
  uint8_t modemLines = 0;
  uint32_t modemCalls = 0;
  SerialQueue line;
};
TtyState gTty[4];

bool Valid(uint8_t n) { return n >= 1 && n <= 4; }

// The UART's format, on the line when it changed.
void ApplyFormat(uint8_t n) {
  TtyState& s = gTty[n - 1];
  const UartRegs& r = Devices().com[n - 1];
  if (s.fd < 0 || (s.applied && r.dll == s.appliedDll && r.dlm == s.appliedDlm && r.lcr == s.appliedLcr)) return;
  const uint32_t divisor = uint32_t(r.dlm) << 8 | r.dll;
  if (divisor == 0) return;
  HostTtySetLine(s.fd, 115200 / divisor, uint8_t((r.lcr & 3) + 5), uint8_t((r.lcr >> 3) & 7),
                 (r.lcr & 4) ? 2 : 1);
  s.appliedDll = r.dll;
  s.appliedDlm = r.dlm;
  s.appliedLcr = r.lcr;
  s.applied = true;
}

void Gone(uint8_t n) {
  TtyState& s = gTty[n - 1];
  HostTtyClose(s.fd);
  s.fd = -1;
  ConWriteLine("COM" + std::to_string(unsigned(n)) + ": " + s.path + " is gone; the serial line is closed.");
}

bool Parse(const std::string& arg, std::string& expected) {
  return SerialHostPathParse(
      arg, "tty:DEVICE with the host serial device after the colon, such as tty:/dev/ttyS0 or tty:/dev/ttyUSB0",
      expected);
}

bool Attach(uint8_t n, const std::string& path, std::string& error) {
  if (!Valid(n)) {
    error = "tty hangs on COM1-COM4 only";
    return false;
  }
  const int fd = HostTtyOpen(path, error);
  if (fd < 0) return false;
  HostTtyClose(gTty[n - 1].fd);
  gTty[n - 1] = TtyState{};
  gTty[n - 1].fd = fd;
  gTty[n - 1].path = path;
  TtyAddSource(n);
  return true;
}

void Detach(uint8_t n) {
  if (!Valid(n)) return;
  HostTtyClose(gTty[n - 1].fd);
  gTty[n - 1] = TtyState{};
}

void Write(uint8_t n, uint8_t byte) {
  if (!Valid(n) || gTty[n - 1].fd < 0) return;
  ApplyFormat(n);
  HostTtyWrite(gTty[n - 1].fd, byte);
}

void ModemControl(uint8_t n, uint8_t lines) {
  if (!Valid(n) || gTty[n - 1].fd < 0) return;
  ApplyFormat(n);
  TtyState& s = gTty[n - 1];
  s.modemLines = lines;
  ++s.modemCalls;
  // A line without modem lines (a pseudo-terminal) has nothing to switch.
  HostTtySetModem(s.fd, lines & 1, lines & 2);
}

bool Read(uint8_t n, uint8_t& byte) { return Valid(n) && gTty[n - 1].line.Take(byte); }

// ---- The port's interrupt source ------------------------------------------------

int Fd(uint8_t n) { return gTty[n - 1].fd; }

void Deliver(uint8_t n) {
  TtyState& s = gTty[n - 1];
  if (s.fd < 0) return;
  ApplyFormat(n);
  uint8_t buf[64];
  const size_t room = sizeof s.line.bytes - s.line.count;
  const long got = room == 0 ? 0 : HostTtyRead(s.fd, buf, room < sizeof buf ? room : sizeof buf);
  if (got < 0) {
    Gone(n);
    return;
  }
  for (long i = 0; i < got; ++i) s.line.Put(buf[i]);
  UartDeviceReady(n);
  UartPoll();
}

int WaitFd(uint8_t n) {
  // A full queue waits for the program before the line is read again.
  const TtyState& s = gTty[n - 1];
  return s.line.count < sizeof s.line.bytes ? s.fd : -1;
}

constexpr SerialHostHooks kHooks = {"serial line", Fd, WaitFd, Deliver};

}  // namespace

void TtyAddSource(uint8_t n) { SerialHostSourceAdd<kHooks>(n); }

uint8_t TtyModemLines(uint8_t n) { return Valid(n) ? gTty[n - 1].modemLines : 0; }
uint32_t TtyModemCalls(uint8_t n) { return Valid(n) ? gTty[n - 1].modemCalls : 0; }
bool TtyOpen(uint8_t n) { return Valid(n) && gTty[n - 1].fd >= 0; }

const Attachment kAttachTty = {
    .name = "tty",
    .form = "tty:DEVICE",
    .ports = kAttachSerial,
    .parse = Parse,
    .attach = Attach,
    .detach = Detach,
    .serialWrite = Write,
    .serialModemControl = ModemControl,
    .serialRead = Read,
};
