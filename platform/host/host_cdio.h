// Host back end of real CD drives (libcdio with its paranoia layer): the
// tray, audio stop, the disc's table of contents, where the host mounted a
// data disc, and audio tracks read out as raw CD audio files. A disc image
// stands for a drive with its disc: a plain file that libcdio's image
// drivers read (.cue with its .bin, a .bin beside its .cue, .nrg, .toc).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One track of a disc's table of contents.
struct CdTocTrack {
  uint8_t number = 0;
  bool audio = false;
  uint32_t firstLsn = 0;   // first sector
  uint32_t sectors = 0;
};
// One audio track as a file of the drive's root: TRACKnn.CDW, raw CD audio
// (44.1 kHz, 16-bit, stereo; 2352 bytes a sector).
struct CdTrackFile {
  std::string name;
  uint8_t track = 0;
  uint32_t firstLsn = 0;
  uint32_t sectors = 0;
  uint64_t bytes = 0;
};
constexpr uint32_t kCdAudioSectorBytes = 2352;

// Whether `source` is a disc image rather than a drive: a plain file whose
// name ends in .cue, .bin, .nrg, .toc (or .iso, which libcdio refuses).
bool HostCdIsImage(const std::string& source);
// Whether libcdio opens the image by the driver of its name's ending and
// finds tracks in it; false with the reason (libcdio's own words when it
// gave any) in `why`.
bool HostCdCheckImage(const std::string& image, std::string& why);
// What tells one state of an image from another: the facts (size, time,
// inode) of its file and of the data file a sheet names, as one line.
std::string HostCdImageStamp(const std::string& image);

// Tray and audio of the drive at `device` (such as /dev/sr0); false when the
// drive refused or cannot be opened, and for an image, which has neither. A
// drive without the mechanism simply does not move.
bool HostCdEject(const std::string& device);
bool HostCdCloseTray(const std::string& device);
bool HostCdStopAudio(const std::string& device);
// The disc's tracks; false without a readable disc.
bool HostCdReadToc(const std::string& device, std::vector<CdTocTrack>& toc);
// The folder where the host has mounted the drive's disc; false when it has
// not, and for an image.
bool HostCdMountPoint(const std::string& device, std::string& folder);
// The host folder of this user for the audio tracks of drive `letter`, made
// when missing (mode 0700); false when the name is taken by anything but a
// folder of this user's own (such as a link another user left in /tmp).
bool HostCdTrackFolder(char letter, std::string& folder);
// Reads the track's sectors as raw CD audio into `hostFile` (written under
// a temporary name and put in place only when whole); false on a read error.
// An image's sectors are copied as the image holds them.
bool HostCdRipTrack(const std::string& device, const CdTrackFile& track, const std::string& hostFile);
