// Linux back end of the pass-through parallel port: /dev/parportN through
// the ppdev ioctls PPCLAIM, PPRELEASE, PPWDATA, PPWCONTROL and PPRSTATUS.
#include "devices/host/host_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include "platform/host/host_sys.h"

// Drives a parallel port with one ioctl per operation on the descriptor that opening returns. The
// port must be claimed before the data, control and status calls, because ppdev refuses register
// access from a descriptor without the claim.
int HostPpdevOpen(const std::string& path, std::string& error) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_RDWR);
  if (fd < 0) error = path + ": " + SysLastErrorText();
  return fd;
}

void HostPpdevClose(int handle) {
  if (handle >= 0) SysClose(handle);
}

bool HostPpdevClaim(int handle, std::string& error) {
  // PPCLAIM can sleep while another driver holds the port.
  if (SysIoctl(handle, PPCLAIM, nullptr)) return true;
  error = "cannot claim the parallel port: " + SysLastErrorText();
  return false;
}

bool HostPpdevRelease(int handle) { return SysIoctl(handle, PPRELEASE, nullptr); }

bool HostPpdevWriteData(int handle, uint8_t value) {
  unsigned char v = value;
  return SysIoctl(handle, PPWDATA, &v);
}

bool HostPpdevWriteControl(int handle, uint8_t value) {
  unsigned char v = value;
  return SysIoctl(handle, PPWCONTROL, &v);
}

bool HostPpdevReadStatus(int handle, uint8_t& value) {
  unsigned char v = 0;
  if (!SysIoctl(handle, PPRSTATUS, &v)) return false;
  // Set only on success, so after a failed read the caller's value keeps what it held.
  value = v;
  return true;
}
