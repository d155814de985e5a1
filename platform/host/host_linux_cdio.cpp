// Host back end of real CD drives through libcdio: tray and audio commands,
// the table of contents, the host's mount of a data disc (/proc/mounts), and
// audio tracks read through the paranoia layer (which re-reads and matches
// overlapping reads, so that scratches and jitter do not become clicks).
// A disc image (.cue, .bin, .nrg, .toc) is opened by libcdio's image driver
// of its kind and read straight: a file has no jitter to match out.
#include "platform/host/host_cdio.h"
#include "platform/host/host_sys.h"

#include <cdio/cdio.h>
#include <cdio/audio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_fs.h"

namespace {

// libcdio's own messages would go to stderr, over the screen: the first
// warning or error is kept instead (later ones such as "init failed"
// follow from it), to say why an image does not open.
std::string gFirstCdioMessage;
void KeepCdioMessage(cdio_log_level_t level, const char message[]) {
  if (level >= CDIO_LOG_WARN && message != nullptr && gFirstCdioMessage.empty()) gFirstCdioMessage = message;
}

// What a file name ends in after its last dot, in lower case.
std::string Ending(const std::string& path) {
  const size_t dot = path.rfind('.');
  std::string ending = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  for (char& c : ending) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending;
}

// The image driver for an image's name ending, DRIVER_UNKNOWN for none.
driver_id_t ImageDriver(const std::string& image) {
  const std::string ending = Ending(image);
  if (ending == "cue" || ending == "bin") return DRIVER_BINCUE;
  if (ending == "nrg") return DRIVER_NRG;
  if (ending == "toc") return DRIVER_CDRDAO;
  return DRIVER_UNKNOWN;
}

// An open drive or image, closed when it goes out of scope.
struct Drive {
  CdIo_t* cdio = nullptr;
  bool image = false;
  explicit Drive(const std::string& source) {
    cdio_log_set_handler(KeepCdioMessage);
    gFirstCdioMessage.clear();
    image = HostCdIsImage(source);
    if (!image) {
      cdio = cdio_open(source.c_str(), DRIVER_DEVICE);
    } else if (ImageDriver(source) != DRIVER_UNKNOWN) {
      cdio = cdio_open(source.c_str(), ImageDriver(source));
    }
  }
  ~Drive() {
    if (cdio) cdio_destroy(cdio);
  }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;
};

// Reads the track's sectors as the image stores them into `fd`.
bool CopyImageTrack(CdIo_t* cdio, const CdTrackFile& track, int fd) {
  constexpr uint32_t kChunk = 75;   // a second of audio a read
  std::vector<uint8_t> buffer(size_t(kChunk) * kCdAudioSectorBytes);
  for (uint32_t s = 0; s < track.sectors; s += kChunk) {
    const uint32_t n = std::min(kChunk, track.sectors - s);
    const size_t bytes = size_t(n) * kCdAudioSectorBytes;
    if (cdio_read_audio_sectors(cdio, buffer.data(), lsn_t(track.firstLsn + s), n) != DRIVER_OP_SUCCESS) return false;
    if (SysWrite(fd, buffer.data(), bytes) != long(bytes)) return false;
  }
  return true;
}

// Reads the track through the paranoia layer into `fd`.
bool CopyDiscTrack(CdIo_t* cdio, const CdTrackFile& track, int fd) {
  cdrom_drive_t* cdda = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
  if (!cdda) return false;
  if (cdio_cddap_open(cdda) != 0) {
    cdio_cddap_close_no_free_cdio(cdda);
    return false;
  }
  cdrom_paranoia_t* paranoia = cdio_paranoia_init(cdda);
  cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  cdio_paranoia_seek(paranoia, int32_t(track.firstLsn), SEEK_SET);
  bool ok = true;
  for (uint32_t s = 0; ok && s < track.sectors; ++s) {
    const int16_t* samples = cdio_paranoia_read(paranoia, nullptr);
    ok = samples != nullptr && SysWrite(fd, samples, kCdAudioSectorBytes) == long(kCdAudioSectorBytes);
  }
  cdio_paranoia_free(paranoia);
  cdio_cddap_close_no_free_cdio(cdda);
  return ok;
}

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

bool HostCdIsImage(const std::string& source) {
  // An ISO image counts too, so that it is refused with the reason.
  if (ImageDriver(source) == DRIVER_UNKNOWN && Ending(source) != "iso") return false;
  HostFileInfo info;
  return HostFsStat(source, info) && info.isRegular;
}

bool HostCdCheckImage(const std::string& image, std::string& why) {
  if (ImageDriver(image) == DRIVER_UNKNOWN) {
    why = "libcdio reads images ending in .cue, .bin, .nrg or .toc (the data of an ISO image shows through a "
          "folder where it is mounted)";
    return false;
  }
  std::vector<CdTocTrack> toc;
  if (HostCdReadToc(image, toc)) return true;
  why = gFirstCdioMessage.empty() ? std::string("libcdio finds no disc with tracks in it")
                                 : "libcdio says: " + gFirstCdioMessage;
  return false;
}

namespace {
// Size, modification time and inode of a file, as one line.
std::string FileFacts(const std::string& path) {
  HostFileInfo info;
  if (!HostFsStat(path, info)) return path + " gone";
  return path + " " + std::to_string(info.size) + " " + std::to_string(info.mtimeSec) + "." +
         std::to_string(info.mtimeNsec) + " " + std::to_string(info.inode);
}
}  // namespace

std::string HostCdImageStamp(const std::string& image) {
  std::string stamp = FileFacts(image);
  // The data file of a sheet (libcdio puts the sheet's folder before it).
  Drive d(image);
  const char* data = d.cdio ? cdio_get_arg(d.cdio, "source") : nullptr;
  if (data != nullptr && image != data) stamp += "; " + FileFacts(data);
  return stamp;
}

// An image has no tray and no audio playing: only a drive is asked.
bool HostCdEject(const std::string& device) {
  return !HostCdIsImage(device) && cdio_eject_media_drive(device.c_str()) == DRIVER_OP_SUCCESS;
}

bool HostCdCloseTray(const std::string& device) {
  if (HostCdIsImage(device)) return false;
  driver_id_t driver = DRIVER_DEVICE;
  return cdio_close_tray(device.c_str(), &driver) == DRIVER_OP_SUCCESS;
}

bool HostCdStopAudio(const std::string& device) {
  if (HostCdIsImage(device)) return false;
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
  if (HostCdIsImage(device)) return false;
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
  const std::string temp = hostFile + ".part";
  SysUnlinkAt(AT_FDCWD, temp.c_str(), 0);   // a leftover of a run that was cut short
  const int fd = SysOpenAt(AT_FDCWD, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  bool ok = fd >= 0 && (d.image ? CopyImageTrack(d.cdio, track, fd) : CopyDiscTrack(d.cdio, track, fd));
  if (fd >= 0) ok = SysClose(fd) && ok;
  ok = ok && SysRenameAt(AT_FDCWD, temp.c_str(), AT_FDCWD, hostFile.c_str());
  if (!ok) SysUnlinkAt(AT_FDCWD, temp.c_str(), 0);
  return ok;
}
