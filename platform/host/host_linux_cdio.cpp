// Host back end of real CD drives through libcdio: tray and audio commands,
// the table of contents, the host's mount of a data disc (/proc/mounts), and
// audio tracks read through the paranoia layer (which re-reads and matches
// overlapping reads, so that scratches and jitter do not become clicks).
#include "platform/host/host_cdio.h"
#include "platform/host/host_sys.h"

#include <cdio/cdio.h>
#include <cdio/audio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform/host/host.h"
#include "platform/host/host_fs.h"

namespace {

// An open drive, closed when it goes out of scope.
struct Drive {
  CdIo_t* cdio = nullptr;
  explicit Drive(const std::string& device) { cdio = cdio_open(device.c_str(), DRIVER_DEVICE); }
  ~Drive() {
    if (cdio) cdio_destroy(cdio);
  }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;
};

// Undoes the escapes of /proc/mounts (\040 for a blank and so on).
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(char(std::stoi(oct, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

bool HostCdEject(const std::string& device) {
  return cdio_eject_media_drive(device.c_str()) == DRIVER_OP_SUCCESS;
}

bool HostCdCloseTray(const std::string& device) {
  driver_id_t driver = DRIVER_DEVICE;
  return cdio_close_tray(device.c_str(), &driver) == DRIVER_OP_SUCCESS;
}

bool HostCdStopAudio(const std::string& device) {
  Drive d(device);
  return d.cdio && cdio_audio_stop(d.cdio) == DRIVER_OP_SUCCESS;
}

bool HostCdReadToc(const std::string& device, std::vector<CdTocTrack>& toc) {
  toc.clear();
  Drive d(device);
  if (!d.cdio) return false;
  const track_t first = cdio_get_first_track_num(d.cdio);
  const track_t count = cdio_get_num_tracks(d.cdio);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return false;
  for (track_t t = first; t < first + count; ++t) {
    const lsn_t start = cdio_get_track_lsn(d.cdio, t);
    const lsn_t last = cdio_get_track_last_lsn(d.cdio, t);
    if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start) continue;
    CdTocTrack track;
    track.number = uint8_t(t);
    track.audio = cdio_get_track_format(d.cdio, t) == TRACK_FORMAT_AUDIO;
    track.firstLsn = uint32_t(start);
    track.sectors = uint32_t(last - start + 1);
    toc.push_back(track);
  }
  return !toc.empty();
}

bool HostCdMountPoint(const std::string& device, std::string& folder) {
  std::string want;
  if (!HostFsRealPath(device, want)) return false;
  std::string mounts;
  if (!HostReadWholeFile("/proc/mounts", mounts)) return false;
  std::istringstream lines(mounts);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string source, target;
    if (!(fields >> source >> target)) continue;
    std::string real;
    if (HostFsRealPath(Unescape(source), real) && real == want) {
      folder = Unescape(target);
      return true;
    }
  }
  return false;
}

bool HostCdTrackFolder(char letter, std::string& folder) {
  std::string base;
  if (!HostGetEnv("XDG_RUNTIME_DIR", base) || base.empty()) {
    if (!HostGetEnv("TMPDIR", base) || base.empty()) base = "/tmp";
  }
  const uid_t user = getuid();
  folder = base + "/velk-cd-" + std::to_string(user) + "-" + letter;
  if (!SysMkdirAt(AT_FDCWD, folder.c_str(), 0700) && SysLastErrno() != EEXIST) return false;
  struct stat st;
  if (!SysFstatAt(AT_FDCWD, folder.c_str(), st, AT_SYMLINK_NOFOLLOW)) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 077) == 0;
}

bool HostCdRipTrack(const std::string& device, const CdTrackFile& track, const std::string& hostFile) {
  Drive d(device);
  if (!d.cdio) return false;
  cdrom_drive_t* cdda = cdio_cddap_identify_cdio(d.cdio, CDDA_MESSAGE_FORGETIT, nullptr);
  if (!cdda) return false;
  if (cdio_cddap_open(cdda) != 0) {
    cdio_cddap_close_no_free_cdio(cdda);
    return false;
  }
  cdrom_paranoia_t* paranoia = cdio_paranoia_init(cdda);
  cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  cdio_paranoia_seek(paranoia, int32_t(track.firstLsn), SEEK_SET);
  const std::string temp = hostFile + ".part";
  SysUnlinkAt(AT_FDCWD, temp.c_str(), 0);   // a leftover of a run that was cut short
  const int fd = SysOpenAt(AT_FDCWD, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  bool ok = fd >= 0;
  for (uint32_t s = 0; ok && s < track.sectors; ++s) {
    const int16_t* samples = cdio_paranoia_read(paranoia, nullptr);
    ok = samples != nullptr && SysWrite(fd, samples, kCdAudioSectorBytes) == long(kCdAudioSectorBytes);
  }
  if (fd >= 0) ok = SysClose(fd) && ok;
  cdio_paranoia_free(paranoia);
  cdio_cddap_close_no_free_cdio(cdda);
  ok = ok && SysRenameAt(AT_FDCWD, temp.c_str(), AT_FDCWD, hostFile.c_str());
  if (!ok) SysUnlinkAt(AT_FDCWD, temp.c_str(), 0);
  return ok;
}
