// The pass-through parallel port: every data and control write goes to a
// real port through Linux ppdev, raw as written, and the status register
// reads the real status lines. The host port is claimed for each access
// only, so that the programs of one machine (and other users of the host
// port) can take turns on it. The open device is this program's own.
#include "devices/board/attachment.h"
#include "devices/host/host_ppdev.h"

namespace {

int gFd[3] = {-1, -1, -1};

int FdOf(uint8_t lpt) { return lpt >= 1 && lpt <= 3 ? gFd[lpt - 1] : -1; }

// One ppdev access inside a claim of the host port. A failed access loses the
// write (or reads an empty bus), as an unplugged port would.
void Write(uint8_t lpt, bool control, uint8_t value) {
  int fd = FdOf(lpt);
  std::string error;
  if (fd < 0 || !HostPpdevClaim(fd, error)) return;
  if (control) HostPpdevWriteControl(fd, value);
  else HostPpdevWriteData(fd, value);
  HostPpdevRelease(fd);
}

void WriteData(uint8_t lpt, uint8_t value) { Write(lpt, false, value); }
void WriteControl(uint8_t lpt, uint8_t value) { Write(lpt, true, value); }

uint8_t ReadStatus(uint8_t lpt, uint8_t) {
  int fd = FdOf(lpt);
  std::string error;
  uint8_t status = 0xFF;
  if (fd < 0 || !HostPpdevClaim(fd, error)) return 0xFF;
  if (!HostPpdevReadStatus(fd, status)) status = 0xFF;
  HostPpdevRelease(fd);
  return status;
}

bool Parse(const std::string& arg, std::string& expected) {
  if (!arg.empty()) return true;
  expected = "ppdev:DEVICE with the host device after the colon, such as ppdev:/dev/parport0";
  return false;
}

bool Attach(uint8_t lpt, const std::string& device, std::string& error) {
  if (lpt < 1 || lpt > 3) {
    error = "ppdev hangs on LPT1-LPT3 only";
    return false;
  }
  int fd = HostPpdevOpen(device, error);
  if (fd < 0) return false;
  // Claim once now, so that a port the kernel will not hand over is
  // reported at start rather than silently losing every write.
  if (!HostPpdevClaim(fd, error)) {
    error = device + ": " + error;
    HostPpdevClose(fd);
    return false;
  }
  HostPpdevRelease(fd);
  HostPpdevClose(gFd[lpt - 1]);
  gFd[lpt - 1] = fd;
  return true;
}

void Detach(uint8_t lpt) {
  if (lpt < 1 || lpt > 3) return;
  HostPpdevClose(gFd[lpt - 1]);
  gFd[lpt - 1] = -1;
}

}  // namespace

const Attachment kAttachPpdev = {
    .name = "ppdev",
    .form = "ppdev:DEVICE",
    .ports = kAttachParallel,
    .parse = Parse,
    .attach = Attach,
    .detach = Detach,
    .writeData = WriteData,
    .writeControl = WriteControl,
    .readStatus = ReadStatus,
};
