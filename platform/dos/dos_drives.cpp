// The drive table of the DOS services: drives mapped to host folders from the
// machine settings, the current drive and folder of each, the last error,
// the environment, and the reset that puts it all back.
#include <algorithm>

#include "platform/dos/cdrom.h"
#include "platform/dos/dos_internal.h"
#include "platform/host/host.h"
#include "platform/machine/machine_settings.h"

namespace dos_internal {

uint16_t gError = kDosOk;
DriveTable gDrives;

namespace {
// Set by DosReset and not cleared again here, so EnsureReady starts the reset once at most.
bool gReady = false;
}  // namespace

void EnsureReady() {
  if (!gReady) DosReset();
}

// Reads the host's last error, so call it straight after the host call that failed, before another
// one can replace it.
uint16_t FromHostError(uint16_t fallback) {
  switch (HostFsLastError()) {
    case HostFsError::kNotFound: return kDosFileNotFound;
    case HostFsError::kNotFolder: return kDosPathNotFound;
    case HostFsError::kDenied:
    case HostFsError::kIsLink:
    case HostFsError::kExists: return kDosAccessDenied;
    case HostFsError::kTooMany: return kDosTooManyFiles;
    default: return fallback;
  }
}

// Only an empty real path is resolved. A failure leaves it empty, so the next call tries again.
bool DriveReal(Drive& d) {
  if (d.real.empty() && !HostFsRealPath(d.host, d.real)) d.real.clear();
  return !d.real.empty();
}

}  // namespace dos_internal

using namespace dos_internal;

uint16_t DosLastError() { return gError; }

uint8_t DosGetDrive() {
  EnsureReady();
  gError = kDosOk;
  return gDrives.current;
}

// Drives count from 0, so 2 is C. The drive count comes back even when the drive is refused; only
// DosLastError tells the two apart.
uint8_t DosSelectDisk(uint8_t drive) {
  EnsureReady();
  if (DosDriveMapped(drive)) {
    gDrives.current = drive;
    gError = kDosOk;
  } else {
    gError = kDosInvalidDrive;
  }
  return gDrives.count;
}

void DosMapDrive(uint8_t drive, std::string_view hostFolder) {
  if (drive >= kDriveCount) return;
  Drive& d = gDrives.drive[drive];
  // A fresh entry puts the drive back at its root and clears the old real path, which DriveReal
  // would otherwise keep.
  d = Drive();
  d.mapped = true;
  d.host = hostFolder;
  if (!d.host.empty()) DriveReal(d);
  // What was seen through the drive was the disc it held before.
  ForgetListings();
  ForgetFacts();
}

bool DosDriveMapped(uint8_t drive) {
  EnsureReady();
  return drive < kDriveCount && gDrives.drive[drive].mapped;
}

// Sets the folder of the drive the path names and leaves the current drive alone. The folder is
// stored only after the walk succeeds, so a refused path changes nothing.
bool DosChDir(std::string_view path) {
  EnsureReady();
  uint8_t drive;
  std::vector<std::string> parts;
  FolderWay way;
  if (path.empty() || !ParseDosPath(path, drive, parts) || !WalkFolders(drive, parts, parts.size(), way)) {
    return Refuse(kDosPathNotFound);
  }
  gDrives.drive[drive].cwd = way.names;
  return Succeed();
}

std::string DosGetCurDir(uint8_t drive) {
  EnsureReady();
  // Here 0 means the current drive and 1 means A, so 3 gives index 2, C.
  const uint8_t d = drive == 0 ? gDrives.current : uint8_t(drive - 1);
  if (!DosDriveMapped(d)) {
    Fail(kDosInvalidDrive);
    return {};
  }
  // The result has no drive letter or leading backslash. A root gives "" with kDosOk, an unmapped
  // drive "" with kDosInvalidDrive.
  std::string out;
  for (const std::string& part : gDrives.drive[d].cwd) {
    if (!out.empty()) out.push_back('\\');
    out += part;
  }
  gError = kDosOk;
  return out;
}

std::string DosGetEnv(std::string_view name) {
  std::string value;
  if (!HostGetEnv(std::string(name).c_str(), value)) value.clear();
  gError = kDosOk;
  return value;
}

void DosReset() {
  // Set before the work, so a service called during the reset does not start another one through
  // EnsureReady.
  gReady = true;
  CloseAllFiles();
  CloseAllSearches();
  ForgetListings();
  CloseFolderFds();
  ForgetFacts();

  for (Drive& d : gDrives.drive) d = Drive();
  std::string here;
  if (!HostFsRealPath(".", here)) here.assign(1, '.');
  const std::string& table = MachineSettings().drives;
  size_t i = 0;
  while (i < table.size()) {
    // With "C=/games;D=cd" the first ';' is at 8, giving "C=/games"; the next entry starts at 9
    // and "cd" is joined to the working folder. A repeated letter takes its last folder.
    size_t j = table.find(';', i);
    if (j == std::string::npos) j = table.size();
    const std::string_view entry = std::string_view(table).substr(i, j - i);
    i = j + 1;
    // "L=folder"; an entry of another form names no drive.
    if (entry.size() < 3 || entry[1] != '=') continue;
    const char letter = DosUpper(entry[0]);
    if (letter < 'A' || letter > 'Z') continue;
    Drive& d = gDrives.drive[letter - 'A'];
    d.mapped = true;
    d.host = entry[2] == '/' ? std::string(entry.substr(2)) : JoinHost(here, entry.substr(2));
    while (d.host.size() > 1 && d.host.back() == '/') d.host.pop_back();
  }
  bool any = false;
  for (const Drive& d : gDrives.drive) any = any || d.mapped;
  if (!any) {
    gDrives.drive[2].mapped = true;
    gDrives.drive[2].host = here;
  }
  // Must come before the count below, so that letters mapped here can raise it.
  CdromDriverStart();   // the CD drives' letters

  int highest = 0;
  for (int k = 0; k < kDriveCount; ++k) {
    if (gDrives.drive[k].mapped) highest = k;
  }
  const char last = DosUpper(MachineSettings().lastDrive);
  // With no valid LASTDRIVE and only C mapped, highest is 2 and the count is max(3, 5) = 5, A to
  // E. LASTDRIVE H gives 8.
  gDrives.count = (last >= 'A' && last <= 'Z') ? uint8_t(last - 'A' + 1) : uint8_t(std::max(highest + 1, 5));
  // Drives past LASTDRIVE do not exist for DOS.
  for (int k = gDrives.count; k < kDriveCount; ++k) gDrives.drive[k] = Drive();

  gDrives.current = 2;
  if (!gDrives.drive[2].mapped) {
    for (int k = 0; k < gDrives.count; ++k) {
      if (gDrives.drive[k].mapped) {
        gDrives.current = uint8_t(k);
        break;
      }
    }
  }
  for (Drive& d : gDrives.drive) {
    if (d.mapped) DriveReal(d);
  }
  gError = kDosOk;
}

uint32_t DosFolderReads() { return FolderReads(); }

void DosHoldListings(bool hold) { HoldListings(hold); }
