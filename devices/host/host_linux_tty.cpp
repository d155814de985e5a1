// Linux back end of the pass-through serial port: termios for the speed and
// frame, TIOCMBIS/TIOCMBIC for DTR and RTS, non-blocking reads, and writes
// that wait for room on the line (the UART's transmitter is always empty to
// the program, so the line's own queue is where a byte waits its turn).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "devices/host/host_tty.h"
#include "platform/host/host_sys.h"

namespace {

// The longest a byte waits for room on the line: a line that takes nothing
// for this long (flow control held off, a module gone) loses it.
constexpr int64_t kWriteWaitNs = 2'000'000'000;

speed_t SpeedOf(uint32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

}  // namespace

int HostTtyOpen(const std::string& path, std::string& error) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(SysLastErrno());
    return -1;
  }
  termios t;
  if (!SysTerminalModes(fd, t)) {
    error = path + " is no serial line: " + std::strerror(SysLastErrno());
    SysClose(fd);
    return -1;
  }
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (!SysSetTerminalModes(fd, t)) {
    error = path + ": " + std::strerror(SysLastErrno());
    SysClose(fd);
    return -1;
  }
  return fd;
}

void HostTtyClose(int handle) {
  if (handle >= 0) SysClose(handle);
}

bool HostTtySetLine(int handle, uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  termios t;
  if (!SysTerminalModes(handle, t)) return false;
  const speed_t speed = SpeedOf(baud);
  if (speed != B0 && (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0)) return false;
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB);
  t.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
  if (parity & 1) t.c_cflag |= PARENB;
  if ((parity & 1) && !(parity & 2)) t.c_cflag |= PARODD;
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  return SysSetTerminalModes(handle, t);
}

bool HostTtySetModem(int handle, bool dtr, bool rts) {
  int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  bool ok = true;
  if (on != 0) ok = SysIoctl(handle, TIOCMBIS, &on);
  if (off != 0) ok = SysIoctl(handle, TIOCMBIC, &off) && ok;
  return ok;
}

bool HostTtyWrite(int handle, uint8_t byte) {
  int64_t start = 0, now = 0;
  if (!SysClockGetTime(CLOCK_MONOTONIC, start)) return false;
  for (;;) {
    if (SysWrite(handle, &byte, 1) == 1) return true;
    if (SysLastErrno() != EAGAIN && SysLastErrno() != EWOULDBLOCK) return false;  // a gone device
    // The line's queue is full: sleep until it takes bytes again (a signal
    // wakes the sleep early; it goes on until the deadline).
    if (!SysClockGetTime(CLOCK_MONOTONIC, now) || now - start >= kWriteWaitNs) return false;
    pollfd p{handle, POLLOUT, 0};
    if (SysPoll(&p, 1, kWriteWaitNs - (now - start)) < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
}

long HostTtyRead(int handle, uint8_t* buf, size_t n) {
  const long got = SysReadSome(handle, buf, n);
  if (got > 0) return got;
  if (got == 0) return -1;  // the other end is gone
  if (SysLastErrno() == EAGAIN || SysLastErrno() == EWOULDBLOCK) return 0;
  return -1;  // EIO: the device was pulled
}
