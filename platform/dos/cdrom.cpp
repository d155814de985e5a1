// The CD-ROM extension: the CD drives of the machine settings, their trays,
// and the device requests a DOS program sends them through interrupt 2Fh.
#include "platform/dos/cdrom.h"

#include "platform/machine/drive_table.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/host/host_cdio.h"
#include "platform/host/host_fs.h"
#include "platform/machine/machine_settings.h"

namespace {

constexpr uint16_t kVersion = 0x0217;   // MSCDEX 2.23
constexpr size_t kRequestsKept = 64;

struct CdDrive {
  bool used = false;
  bool real = false;        // a host drive or disc image (dev:) rather than a folder
  bool image = false;       // dev: names a disc image: no tray of its own to move
  std::string source;       // the folder (absolute), the host device or the image
  bool trayOpen = false;
};

struct Extension {
  bool started = false;
  bool answersCheck = true;
  CdDrive drive[26];
  std::vector<CdromRequestSeen> seen;
};
Extension gCd;


void EnsureStarted() {
  if (!gCd.started) CdromDriverStart();
}

bool Installed() {
  EnsureStarted();
  for (const CdDrive& d : gCd.drive)
    if (d.used) return true;
  return false;
}

// The table of contents as one line, to know the disc its tracks came from.
std::string TocText(const std::vector<CdTocTrack>& toc) {
  std::string text;
  for (const CdTocTrack& t : toc)
    text += std::to_string(t.number) + (t.audio ? "a" : "d") + std::to_string(t.firstLsn) + "+" +
            std::to_string(t.sectors) + " ";
  return text;
}

// What a real drive's letter shows now: the files of a data disc where the
// host mounted it, else its audio tracks as TRACKnn.CDW; "" without a disc.
std::string RealDiscFolder(int drive, const std::string& device, bool image) {
  std::vector<CdTocTrack> toc;
  if (!HostCdReadToc(device, toc)) return "";
  std::string disc = TocText(toc);
  // An image of the same layout may hold other sound: its files' facts tell.
  if (image) disc += HostCdImageStamp(device);
  std::string mounted;
  if (HostCdMountPoint(device, mounted)) return mounted;
  const std::vector<CdTrackFile> files = CdTrackFiles(toc);
  if (files.empty()) return "";
  std::string folder;
  if (!HostCdTrackFolder(char('A' + drive), folder)) return "";
  // The tracks stay read out while the same disc comes back.
  const std::string tocFile = folder + "/.toc";
  std::string before;
  if (HostReadWholeFile(tocFile, before) && before == disc) return folder;
  // A new disc: the old one's tracks go.
  const int dir = HostFsOpenFolder(folder);
  std::vector<HostDirEntry> entries;
  if (dir >= 0 && HostFsListDir(dir, entries))
    for (const HostDirEntry& e : entries)
      if (e.kind == HostEntryKind::kFile) HostFsUnlinkAt(dir, e.name);
  if (dir >= 0) HostFsClose(dir);
  bool whole = true;
  for (const CdTrackFile& f : files) whole = HostCdRipTrack(device, f, folder + "/" + f.name) && whole;
  if (whole) HostWriteWholeFile(tocFile, disc);
  return folder;
}

// Maps the drive's letter to what the drive holds now.
void ShowDisc(int drive) {
  const CdDrive& d = gCd.drive[drive];
  std::string folder;
  if (!d.trayOpen) folder = d.real ? RealDiscFolder(drive, d.source, d.image) : d.source;
  DosMapDrive(uint8_t(drive), folder);
}

void Finish(uint8_t* status, uint16_t value) {
  std::memcpy(status, &value, sizeof value);
}

void IoctlOutput(int drive, uint8_t* raw, CdromRequestSeen& seen) {
  CdIoctlRequest req;
  std::memcpy(&req, raw, sizeof req);
  const uint8_t* control = MemAt(FarPtr{req.TransferSegment, req.TransferOffset}, 1);
  seen.control = control ? *control : -1;
  CdDrive& d = gCd.drive[drive];
  if (control && *control == kCdControlEject) {
    if (d.real && !d.image) HostCdEject(d.source);
    d.trayOpen = true;
    ShowDisc(drive);
  } else if (control && *control == kCdControlCloseTray) {
    if (d.real && !d.image) HostCdCloseTray(d.source);
    d.trayOpen = false;
    ShowDisc(drive);
  } else {
    return Finish(raw + offsetof(CdRequestHeader, Status), kCdStatusError | kCdStatusDone | kCdErrorUnknownCommand);
  }
  Finish(raw + offsetof(CdRequestHeader, Status), kCdStatusDone);
}

void Request(CdromRegs& r) {
  const uint8_t drive = uint8_t(r.cx);
  if (r.cx >= 26 || !gCd.drive[drive].used) {
    r.ax = 0x000F;
    r.carry = true;
    return;
  }
  r.carry = false;
  uint8_t* raw = MemAt(FarPtr{r.es, r.bx}, sizeof(CdRequestHeader));
  if (!raw) return;
  CdromRequestSeen seen;
  seen.drive = drive;
  const uint8_t command = raw[offsetof(CdRequestHeader, Command)];
  uint8_t* ioctl = command == kCdCommandIoctlOutput ? MemAt(FarPtr{r.es, r.bx}, sizeof(CdIoctlRequest)) : nullptr;
  seen.length = uint8_t(ioctl ? sizeof(CdIoctlRequest) : sizeof(CdRequestHeader));
  std::memcpy(seen.bytes, raw, seen.length);
  if (ioctl) {
    IoctlOutput(drive, ioctl, seen);
  } else if (command == kCdCommandStopAudio) {
    if (gCd.drive[drive].real && !gCd.drive[drive].image) HostCdStopAudio(gCd.drive[drive].source);
    Finish(raw + offsetof(CdRequestHeader, Status), kCdStatusDone);
  } else {
    Finish(raw + offsetof(CdRequestHeader, Status), kCdStatusError | kCdStatusDone | kCdErrorUnknownCommand);
  }
  // The last requests only: a long run ejects many times.
  if (gCd.seen.size() >= kRequestsKept) gCd.seen.erase(gCd.seen.begin());
  gCd.seen.push_back(seen);
}

}  // namespace

void CdromDriverStart() {
  gCd = Extension();
  gCd.started = true;
  std::string here;
  if (!HostFsRealPath(".", here)) here = ".";
  std::string bad;
  // The table was checked with the settings; an entry of another form names no drive.
  ForEachCdromEntry(MachineSettings().cdrom, bad, [&](int drive, const std::string& source, bool real) {
    CdDrive& d = gCd.drive[drive];
    d.used = true;
    d.real = real;
    d.image = real && HostCdIsImage(source);
    // A folder or image is found from any program's folder; a device by its name.
    d.source = (real && !d.image) || source[0] == '/' ? source : here + "/" + source;
    return true;
  });
  for (int k = 0; k < 26; ++k)
    if (gCd.drive[k].used) ShowDisc(k);
}

bool CdromIsDrive(uint8_t drive) {
  EnsureStarted();
  return drive < 26 && gCd.drive[drive].used;
}

void CdromInt2F(CdromRegs& r) {
  if (!Installed()) return;
  if (r.ax == 0x1100) {
    if (r.stackWord == 0xDADA && gCd.answersCheck) {
      r.ax = 0x11FF;
      r.stackWord = 0xADAD;
    }
    return;
  }
  if ((r.ax >> 8) != 0x15) return;
  switch (r.ax & 0xFF) {
    case 0x00: {
      uint16_t count = 0;
      int first = -1;
      for (int k = 0; k < 26; ++k) {
        if (!gCd.drive[k].used) continue;
        if (first < 0) first = k;
        ++count;
      }
      r.bx = count;
      r.cx = uint16_t(first);
      return;
    }
    case 0x0C:
      r.bx = kVersion;
      return;
    case 0x0D: {
      uint16_t at = r.bx;
      for (int k = 0; k < 26; ++k) {
        if (!gCd.drive[k].used) continue;
        uint8_t* b = MemAt(FarPtr{r.es, at}, 1);
        if (!b) return;
        *b = uint8_t(k);
        ++at;
      }
      return;
    }
    case 0x10:
      return Request(r);
    default:
      return;
  }
}

const std::vector<CdromRequestSeen>& CdromRequestsSeen() { return gCd.seen; }

bool CdromTrayOpen(uint8_t drive) {
  EnsureStarted();
  return drive < 26 && gCd.drive[drive].trayOpen;
}

void CdromAnswerInstallCheck(bool answer) {
  EnsureStarted();
  gCd.answersCheck = answer;
}

std::vector<CdTrackFile> CdTrackFiles(const std::vector<CdTocTrack>& toc) {
  std::vector<CdTrackFile> files;
  for (const CdTocTrack& t : toc) {
    if (!t.audio || t.number == 0 || t.number > 99 || t.sectors == 0) continue;
    CdTrackFile f;
    f.track = t.number;
    f.name = std::string("TRACK") + char('0' + t.number / 10) + char('0' + t.number % 10) + ".CDW";
    f.firstLsn = t.firstLsn;
    f.sectors = t.sectors;
    f.bytes = uint64_t(t.sectors) * kCdAudioSectorBytes;
    files.push_back(f);
  }
  return files;
}
