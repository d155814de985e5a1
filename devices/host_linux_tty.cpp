// Linux back end of the pass-through serial port: termios for the speed and
// frame, TIOCMBIS/TIOCMBIC for DTR and RTS, non-blocking reads and writes.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devices/host_tty.h"

namespace {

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
    // B0 marks a rate outside the table, such as 14400. HostTtySetLine tests for it and never
    // passes it on, because B0 as a line speed means hang up.
    default: return B0;
  }
}

}  // namespace

int HostTtyOpen(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  termios t;
  if (tcgetattr(fd, &t) != 0) {
    error = path + " is no serial line: " + std::strerror(errno);
    close(fd);
    return -1;
  }
  cfmakeraw(&t);
  // CLOCAL makes the line ignore the carrier signal, so a device that does not raise it still
  // works; CREAD turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    error = path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

void HostTtyClose(int handle) {
  if (handle >= 0) close(handle);
}

bool HostTtySetLine(int handle, uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  // The present modes are read first and only the speed and frame bits changed, so the raw mode
  // set by HostTtyOpen stays.
  termios t;
  if (tcgetattr(handle, &t) != 0) return false;
  const speed_t speed = SpeedOf(baud);
  if (speed != B0 && (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0)) return false;
  // The size is a field of several bits, so the old one must be cleared before the new one is ORed
  // in.
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB);
  t.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
  if (parity & 1) t.c_cflag |= PARENB;
  // Bit 0 of parity turns it on and bit 1 picks even: 1 gives odd, 3 gives even, 0 and 2 give
  // none.
  if ((parity & 1) && !(parity & 2)) t.c_cflag |= PARODD;
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  return tcsetattr(handle, TCSANOW, &t) == 0;
}

bool HostTtySetModem(int handle, bool dtr, bool rts) {
  // Each line lands in exactly one of the two masks: dtr true with rts false gives on = TIOCM_DTR
  // and off = TIOCM_RTS.
  int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  bool ok = true;
  if (on != 0) ok = ioctl(handle, TIOCMBIS, &on) == 0;
  // The ioctl stands before ok, so the lines to drop are dropped even when raising the others
  // failed.
  if (off != 0) ok = ioctl(handle, TIOCMBIC, &off) == 0 && ok;
  return ok;
}

bool HostTtyWrite(int handle, uint8_t byte) {
  for (;;) {
    const ssize_t n = write(handle, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;  // a full line or a gone device loses the byte
  }
}

long HostTtyRead(int handle, uint8_t* buf, size_t n) {
  for (;;) {
    const ssize_t got = read(handle, buf, n);
    if (got > 0) return long(got);
    if (got == 0) return -1;  // the other end is gone
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;  // EIO: the device was pulled
  }
}
