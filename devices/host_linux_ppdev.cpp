// Linux back end of the pass-through parallel port: /dev/parportN through
// the ppdev ioctls PPCLAIM, PPRELEASE, PPWDATA, PPWCONTROL and PPRSTATUS.
#include "devices/host_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int HostPpdevOpen(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) error = path + ": " + std::strerror(errno);
  return fd;
}

void HostPpdevClose(int handle) {
  if (handle >= 0) close(handle);
}

// The kernel refuses the data, control and status calls below on a handle that has not claimed the
// port, so callers wrap each access in this and HostPpdevRelease.
bool HostPpdevClaim(int handle, std::string& error) {
  if (ioctl(handle, PPCLAIM) == 0) return true;
  error = std::string("cannot claim the parallel port: ") + std::strerror(errno);
  return false;
}

bool HostPpdevRelease(int handle) { return ioctl(handle, PPRELEASE) == 0; }

bool HostPpdevWriteData(int handle, uint8_t value) {
  // PPWDATA takes the address of an unsigned char, not the value itself.
  unsigned char v = value;
  return ioctl(handle, PPWDATA, &v) == 0;
}

bool HostPpdevWriteControl(int handle, uint8_t value) {
  unsigned char v = value;
  return ioctl(handle, PPWCONTROL, &v) == 0;
}

bool HostPpdevReadStatus(int handle, uint8_t& value) {
  unsigned char v = 0;
  // The caller's value is written only on success, so a preset such as the FFh in PpdevStatus
  // survives a failed read.
  if (ioctl(handle, PPRSTATUS, &v) != 0) return false;
  value = v;
  return true;
}
