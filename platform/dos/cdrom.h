// The CD-ROM extension of the small PC: the CD drives as MSCDEX shows them to
// a DOS program, with the device requests of the CD-ROM device drivers.
//
// Protocol (MSCDEX 2.x, through the multiplex interrupt 2Fh):
//   AX = 1100h with the word DADAh on top of the stack: installation check;
//     AL = FFh and the stack word ADADh when the extension is there;
//   AX = 1500h, BX = 0: BX = number of CD drive letters, CX = the first one
//     (0 = A); BX stays 0 without the extension;
//   AX = 150Ch: BX = the extension's version (major in BH, minor in BL);
//   AX = 150Dh: one drive number (0 = A) for each CD drive at ES:BX;
//   AX = 1510h, CX = drive number, ES:BX = a device request header: the
//     request goes to that drive's driver, which sets the status word; a CX
//     that is not a CD drive sets the carry flag with AX = 000Fh.
// Requests the drivers carry out: stop audio (85h) and IOCTL output (0Ch)
// with the control block byte 00h (eject) or 05h (close tray); any other is
// answered "unknown command".
//
// CD drives are a machine setting, VELK_CDROM=E=FOLDER;F=dev:/dev/sr0. A
// host folder stands for a disc in a drive whose tray the extension keeps: an
// eject leaves the drive empty until the tray is closed again. A "dev:" drive
// is a real drive on the host (host_cdio.h): its tray moves, and its disc
// shows as the host presents it. A "dev:" disc image (F=dev:/srv/disc.cue)
// is a drive with that disc in it, read through libcdio's image drivers: its
// audio tracks show as a real disc's do, and, as it has no tray to move, an
// eject empties the drive until the tray is closed again, as for a folder.
// Each CD drive is a DOS drive letter; without VELK_CDROM there is no
// extension.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_cdio.h"
#include "platform/machine/machine.h"

// The registers interrupt 2Fh reads and writes here, the word on top of the
// caller's stack (the 1100h check) and the carry flag.
struct CdromRegs {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t es = 0;
  uint16_t stackWord = 0;
  bool carry = false;
};

// A DOS device request header as every request starts, packed, little-endian.
#pragma pack(push, 1)
struct CdRequestHeader {
  uint8_t Length;       // bytes of the whole request
  uint8_t SubUnit;
  uint8_t Command;      // offset 2: the command code
  uint16_t Status;      // offset 3: set by the driver
  uint8_t Reserved[8];
};
// The IOCTL request (commands 03h input, 0Ch output): the header, then the
// transfer address of the control block at offset 0Eh.
struct CdIoctlRequest {
  CdRequestHeader Header;
  uint8_t MediaDescriptor;
  uint16_t TransferOffset;   // offset 0Eh: far pointer, offset word first
  uint16_t TransferSegment;
  uint16_t TransferCount;
  uint16_t StartSector;
  uint32_t VolumeId;
};
#pragma pack(pop)
static_assert(sizeof(CdRequestHeader) == 13, "a device request header is 13 bytes");
static_assert(offsetof(CdRequestHeader, Command) == 2 && offsetof(CdRequestHeader, Status) == 3);
static_assert(sizeof(CdIoctlRequest) == 26, "an IOCTL request is 26 bytes");
static_assert(offsetof(CdIoctlRequest, TransferOffset) == 0x0E && offsetof(CdIoctlRequest, TransferSegment) == 0x10);
static_assert(std::endian::native == std::endian::little, "requests are read in place");

// Command codes and IOCTL output control codes the drivers carry out.
enum : uint8_t {
  kCdCommandIoctlOutput = 0x0C,
  kCdCommandStopAudio = 0x85,
  kCdControlEject = 0x00,
  kCdControlCloseTray = 0x05,
};

// Status word bits and error codes, as device drivers set them.
enum : uint16_t {
  kCdStatusError = 0x8000,
  kCdStatusDone = 0x0100,
  kCdErrorUnknownUnit = 0x01,
  kCdErrorUnknownCommand = 0x03,
};

// Interrupt 2Fh as far as the CD-ROM extension answers it (1100h with
// DADAh, 15xxh); other calls leave the registers as they were.
void CdromInt2F(CdromRegs& r);

// (Re)starts the extension from the machine settings: every tray closed, and
// each CD drive letter mapped to what its drive holds. DOS calls this when it
// sets its drive table up.
void CdromDriverStart();

// Whether the drive number (0 = A) is a CD drive of the extension.
bool CdromIsDrive(uint8_t drive);

// For tests and tools: the last requests (up to 64) as the drivers received them.
struct CdromRequestSeen {
  uint8_t drive = 0;
  uint8_t bytes[sizeof(CdIoctlRequest)] = {};  // the request's bytes (13 for a plain header)
  uint8_t length = 0;                          // how many of them
  int16_t control = -1;                        // the IOCTL control block's first byte, -1 without one
};
const std::vector<CdromRequestSeen>& CdromRequestsSeen();
// For tests and tools: whether the drive's tray is open.
bool CdromTrayOpen(uint8_t drive);
// For tests: whether the 1100h check is answered (true from the start); an
// extension that does not answer it is one a program finds by 1500h alone.
void CdromAnswerInstallCheck(bool answer);

// ---- Real drives: the table of contents and the files it shows ----------------

// The audio tracks of a table of contents as the files the drive's root
// shows, in track order; data tracks show none.
std::vector<CdTrackFile> CdTrackFiles(const std::vector<CdTocTrack>& toc);
