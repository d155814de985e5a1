// Machine settings from the host environment, each checked where it is read:
// a setting that is malformed or names nothing stops the program with one
// line that names the setting and what it must be.
#include "platform/machine/machine_settings.h"

#include "platform/machine/drive_table.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/host/host.h"
#include "platform/host/host_fs.h"
#include "platform/host/host_lock.h"
#include "platform/machine/machine.h"

namespace {

MachineSettingsRecord gSettings;

std::string Env(const char* name) {
  std::string v;
  HostGetEnv(name, v);
  return v;
}

bool ParseTime(const std::string& text, uint32_t& seconds) {
  unsigned h = 0, m = 0, s = 0;
  int fields = 0;
  unsigned* parts[3] = {&h, &m, &s};
  size_t i = 0;
  while (fields < 3) {
    size_t start = i;
    unsigned v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 2)
      v = v * 10 + unsigned(text[i++] - '0');
    if (i == start) return false;
    *parts[fields++] = v;
    if (i == text.size()) break;
    if (text[i++] != ':') return false;
  }
  if (i != text.size() || fields < 2 || h > 23 || m > 59 || s > 59) return false;
  seconds = h * 3600 + m * 60 + s;
  return true;
}

bool ParseUnsigned(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + uint32_t(c - '0');
  }
  value = v;
  return true;
}

// "HOST:PORT" ("[::1]:13666" for an IPv6 address); "" is no host at all.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  host.clear();
  port = 0;
  if (text.empty()) return true;
  const size_t colon = text.rfind(':');
  uint32_t p = 0;
  if (colon == std::string::npos || !ParseUnsigned(text.substr(colon + 1), p) || p == 0 || p > 65535) return false;
  std::string h = text.substr(0, colon);
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || h.find_first_of(" \t[]") != std::string::npos) return false;
  host = h;
  port = uint16_t(p);
  return true;
}

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// Why the last host file call failed, for a message.
const char* Reason() {
  switch (HostFsLastError()) {
    case HostFsError::kNotFound: return "no such file or folder";
    case HostFsError::kNotFolder: return "a part of the path is not a folder";
    case HostFsError::kDenied: return "permission denied";
    case HostFsError::kExists: return "it exists";
    case HostFsError::kTooMany: return "too many open files";
    case HostFsError::kNoSpace: return "no space left";
    default: return "the host refused";
  }
}

bool CheckKeysFile(const std::string& path, std::string& error) {
  HostFileInfo info;
  int fd = -1;
  if (HostFsStat(path, info) && info.isDir) {
    error = "VELK_KEYS must name a file of keystrokes, and " + path + " is a folder";
    return false;
  }
  fd = HostFsOpen(path, HostOpenHow::kRead);
  if (fd < 0) {
    error = "VELK_KEYS must name a readable file of keystrokes: " + path + ": " + Reason();
    return false;
  }
  HostFsClose(fd);
  return true;
}

}  // namespace

MachineSettingsRecord& MachineSettings() { return gSettings; }

bool MachineSettingsCheckDrives(const std::string& table, char lastDrive, std::string& error) {
  bool seen[26] = {};
  int highest = 2;  // an empty table maps C to the current folder
  std::string bad;
  const bool formed = ForEachDriveEntry(table, bad, [&](int drive, const std::string& folder) {
    const char letter = char('A' + drive);
    if (seen[drive]) {
      error = std::string("VELK_DRIVES names drive ") + letter + " twice";
      return false;
    }
    seen[drive] = true;
    HostFileInfo info;
    if (!HostFsStat(folder, info)) {
      error = std::string("VELK_DRIVES: the folder of drive ") + letter + ", " + folder + ", cannot be used: " + Reason();
      return false;
    }
    if (!info.isDir) {
      error = std::string("VELK_DRIVES: the folder of drive ") + letter + ", " + folder + ", is not a folder";
      return false;
    }
    return true;
  });
  if (!formed) {
    if (error.empty())
      error = "VELK_DRIVES must be LETTER=FOLDER entries joined by ';', such as C=/srv/jukebox;D=/media/music, "
              "not '" + bad + "'";
    return false;
  }
  bool any = false;
  for (int k = 0; k < 26; ++k) {
    any = any || seen[k];
    if (seen[k]) highest = k;
  }
  if (any && !seen[2]) {
    error = "VELK_DRIVES must map drive C (the jukebox folder), such as C=/srv/jukebox, not '" + table + "'";
    return false;
  }
  if (lastDrive != 0 && Upper(lastDrive) - 'A' < highest) {
    error = std::string("VELK_LASTDRIVE must be ") + char('A' + highest) + " or later: VELK_DRIVES maps drive " +
            char('A' + highest) + ", not '" + lastDrive + "'";
    return false;
  }
  return true;
}

namespace {

// What is wrong with a machine file that is there, in the words both
// messages share; `kind` picks the advice that goes with it.
enum class FileFault { kNone, kFolder, kLink, kNotPlain, kForeign, kUnreadable, kNotOurs, kVersion, kSize };

FileFault MachineFileFault(const std::string& path, std::string& what) {
  HostFileInfo info;
  // Looked at itself, never through a link: a link is not the file.
  if (!HostFsLstat(path, info)) return FileFault::kNone;  // a new machine: the file is made at start
  if (info.isLink) {
    what = "is a link";
    return FileFault::kLink;
  }
  if (info.isDir) {
    what = "is a folder";
    return FileFault::kFolder;
  }
  if (!info.isRegular) {
    what = "is not a plain file (a named pipe, a device or a socket)";
    return FileFault::kNotPlain;
  }
  // This user's alone, as the jukebox's own machine file in the runtime
  // folder: another user's file (planted in a folder others may write), or
  // one others may open, would let them read the screen and stop the
  // programs.
  if (!HostFileIsOwnOnly(path, what)) return FileFault::kForeign;
  if (info.size == 0) return FileFault::kNone;
  uint32_t head[2] = {0, 0};
  const int fd = HostFsOpen(path, HostOpenHow::kRead);
  if (fd < 0) {
    what = std::string("cannot be read: ") + Reason();
    return FileFault::kUnreadable;
  }
  const long got = HostFsReadAt(fd, head, sizeof head, 0);
  HostFsClose(fd);
  const bool laidOut = got == long(sizeof head) && head[0] == kMachineMagic;
  // A file of the right size not laid out yet: its first program ended (or
  // is just starting) before writing the layout; it is laid out at start.
  if (!laidOut && info.size == sizeof(MachineBlock) && got == long(sizeof head) && head[0] == 0)
    return FileFault::kNone;
  if (!laidOut) {
    what = "is not a machine file of these programs";
    return FileFault::kNotOurs;
  }
  if (head[1] != kMachineVersion) {
    what = "is a machine file of layout version " + std::to_string(head[1]) + " and these programs need version " +
           std::to_string(kMachineVersion);
    return FileFault::kVersion;
  }
  if (info.size != sizeof(MachineBlock)) {
    what = "is a machine file of " + std::to_string(info.size) + " bytes and these programs need " +
           std::to_string(sizeof(MachineBlock)) + " (it was cut short or grown)";
    return FileFault::kSize;
  }
  return FileFault::kNone;
}

// The same check for the jukebox's own machine file (VELK_MACHINE not set).
bool CheckDefaultMachineFile(const std::string& path, std::string& error) {
  std::string what;
  const FileFault fault = MachineFileFault(path, what);
  if (fault == FileFault::kNone) return true;
  // "its mode ... lets other users in" reads as the reason it is refused;
  // the others say what the file is.
  const std::string why = fault == FileFault::kForeign ? what : "it " + what;
  error = "VELK_MACHINE is not set, and the machine file of this jukebox, " + path + ", is refused: " + why +
          "; remove it, or set VELK_MACHINE to a machine file or to private";
  return false;
}

}  // namespace

bool MachineSettingsCheckMachineFile(const std::string& path, std::string& error) {
  std::string what;
  // The folder first: in a folder others may write in (and not sticky),
  // anybody could put a file of theirs in the place of the machine file or
  // of the files beside it, or take away the ones it has.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (!HostFolderKeepsFiles(folder, what)) {
    error = "VELK_MACHINE: " + path + " is refused: its folder " + folder + " is not safe: " + what +
            "; keep the machine file in a folder of your own or in a sticky one such as /tmp";
    return false;
  }
  switch (MachineFileFault(path, what)) {
    case FileFault::kNone:
      return true;
    case FileFault::kFolder:
    case FileFault::kNotPlain:
      error = "VELK_MACHINE must name a machine file, and " + path + " " + what;
      return false;
    case FileFault::kLink:
      error = "VELK_MACHINE: " + path + " is refused: it is a link; name the machine file itself";
      return false;
    case FileFault::kForeign:
      error = "VELK_MACHINE: " + path + " is refused: " + what +
              "; name a file of this user's alone (mode 0600), or a new file (it is made at start)";
      return false;
    case FileFault::kUnreadable:
      error = "VELK_MACHINE: " + path + " " + what;
      return false;
    case FileFault::kNotOurs:
      error = "VELK_MACHINE: " + path + " " + what +
              "; name a new file (it is made at start) or one that these programs made";
      return false;
    case FileFault::kVersion:
    case FileFault::kSize:
      error = "VELK_MACHINE: " + path + " " + what +
              ": end the programs that use it and remove it, or name a new file";
      return false;
  }
  return false;
}

namespace {

// Makes one folder whose parent exists, relative to that parent.
bool MakeFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int dir = HostFsOpenFolder(parent);
  if (dir < 0) return false;
  const bool made = HostFsMkDirAt(dir, path.substr(slash == std::string::npos ? 0 : slash + 1));
  HostFsClose(dir);
  return made;
}

}  // namespace

bool MachineSettingsMakeDumpFolder(const std::string& path, std::string& error) {
  // Every level of the path, from the first, that is not there yet.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    HostFileInfo info;
    if (!part.empty() && !HostFsStat(part, info)) {
      // Made meanwhile by another program of the machine: as good.
      if (!MakeFolder(part) && HostFsLastError() != HostFsError::kExists) {
        error = "VELK_DUMP must name a folder for the dumps: " + part + " cannot be made: " + Reason();
        return false;
      }
    } else if (!part.empty() && !info.isDir) {
      error = "VELK_DUMP must name a folder for the dumps, and " + part + " is not a folder";
      return false;
    }
    if (end == std::string::npos) break;
  }
  return true;
}

bool MachineSettingsCheckAudio(const std::string& value, std::string& error) {
  const bool ok = value.empty() || value == "alsa" || value == "null" ||
                  (value.rfind("alsa:", 0) == 0 && value.size() > 5) || (value.rfind("wav:", 0) == 0 && value.size() > 4);
  if (!ok) error = "VELK_AUDIO must be alsa, alsa:DEVICE, wav:FILE or null, not '" + value + "'";
  return ok;
}

namespace {

// FNV-1a, 64 bits: enough that two jukebox folders of one user never meet.
uint64_t PathHash(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

bool MachineSettingsDefaultMachineFile(const std::string& drives, bool make, std::string& path, std::string& error) {
  std::string folder = ".";
  std::string bad;
  ForEachDriveEntry(drives, bad, [&](int drive, const std::string& value) {
    if (drive == 2) folder = value;
    return true;
  });
  std::string real;
  if (!HostFsRealPath(folder, real)) {
    error = "VELK_MACHINE is not set, and the jukebox folder " + folder + " that names its machine file cannot be "
            "used: " + Reason();
    return false;
  }
  std::string runtime;
  if (!HostMachineFolder(make, runtime, error)) {
    error = "VELK_MACHINE is not set, and " + error + "; set VELK_MACHINE to a machine file or to private";
    return false;
  }
  // A readable part for the user who lists the folder: the jukebox folder's
  // last name, in letters, digits and . _ - only.
  std::string name = real.substr(real.rfind('/') + 1);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  if (name.size() > 32) name.resize(32);
  if (name.empty()) name = "root";
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(PathHash(real)));
  path = runtime + "/velk-" + name + "-" + hash + ".machine";
  return true;
}

bool MachineSettingsJukeboxFile(std::string& path, std::string& error) {
  if (HostGetEnv("VELK_MACHINE", path) && !path.empty()) {
    if (path != "private") return true;
    error = "VELK_MACHINE=private: a private machine has no machine file to look at";
    return false;
  }
  return MachineSettingsDefaultMachineFile(Env("VELK_DRIVES"), false, path, error);
}

std::string MachineSettingsXmsHint(uint32_t neededKb) {
  const MachineSettingsRecord& s = MachineSettings();
  if (!s.xmsDriver || s.xmsKb >= neededKb) return "";
  // One screen row (80 columns) for every value below what is needed.
  return "VELK_XMS_KB=" + std::to_string(s.xmsKb) + " is too small: the song store needs " +
         std::to_string(neededKb) + " KB of extended memory";
}

bool MachineSettingsLoad(std::string& error) {
  MachineSettingsRecord s;
  std::string machine;
  const bool named = HostGetEnv("VELK_MACHINE", machine) && !machine.empty();
  if (named && machine != "private") {
    s.machineFile = machine;
    // Checked as the jukebox's own file is, here and again on the opened file.
    s.machineFileOwnOnly = true;
    if (!MachineSettingsCheckMachineFile(s.machineFile, error)) return false;
  }
  std::string clock = Env("VELK_CLOCK");
  if (clock == "virtual") {
    s.virtualClock = true;
  } else if (!clock.empty() && clock != "real") {
    error = "VELK_CLOCK must be 'virtual' or 'real', not '" + clock + "'";
    return false;
  }
  std::string time = Env("VELK_TIME");
  if (!time.empty() && !ParseTime(time, s.startTimeSec)) {
    error = "VELK_TIME must be a time of day HH:MM:SS from 00:00:00 to 23:59:59, not '" + time + "'";
    return false;
  }
  std::string loop = Env("VELK_LOOP_NS");
  if (!loop.empty() && !ParseUnsigned(loop, s.loopNs)) {
    error = "VELK_LOOP_NS must be a whole number of nanoseconds from 0 to 999999999, not '" + loop + "'";
    return false;
  }
  s.keysFile = Env("VELK_KEYS");
  // A jukebox started at boot has no keyboard: its keys are the remote's,
  // and a key wait sleeps until one comes.
  s.noKeyboard = s.keysFile == "none";
  if (s.noKeyboard) s.keysFile.clear();
  if (!s.keysFile.empty() && !CheckKeysFile(s.keysFile, error)) return false;
  s.drives = Env("VELK_DRIVES");
  std::string last = Env("VELK_LASTDRIVE");
  if (!last.empty()) {
    char c = Upper(last[0]);
    if (last.size() != 1 || c < 'A' || c > 'Z') {
      error = "VELK_LASTDRIVE must be a drive letter from A to Z, not '" + last + "'";
      return false;
    }
    s.lastDrive = c;
  }
  if (!MachineSettingsCheckDrives(s.drives, s.lastDrive, error)) return false;
  // Every program started for this jukebox (the same drive C) finds the
  // same machine without a setting.
  if (!named) {
    if (!MachineSettingsDefaultMachineFile(s.drives, true, s.machineFile, error)) return false;
    s.machineFileOwnOnly = true;
    if (!CheckDefaultMachineFile(s.machineFile, error)) return false;
  }
  s.cdrom = Env("VELK_CDROM");
  if (!s.cdrom.empty() && !CdromCheckSetting(s.cdrom, s.drives, s.lastDrive, error)) return false;
  const char* lptNames[3] = {"VELK_LPT1", "VELK_LPT2", "VELK_LPT3"};
  for (int i = 0; i < 3; ++i) {
    std::string v;
    if (HostGetEnv(lptNames[i], v)) s.lpt[i] = v;
  }
  const char* comNames[4] = {"VELK_COM1", "VELK_COM2", "VELK_COM3", "VELK_COM4"};
  for (int i = 0; i < 4; ++i) s.com[i] = Env(comNames[i]);
  s.remoteFile = Env("VELK_REMOTE");
  if (!s.remoteFile.empty()) {
    const int fd = HostFsOpen(s.remoteFile, HostOpenHow::kRead);
    if (fd < 0) {
      error = "VELK_REMOTE must name a readable file of remote presses: " + s.remoteFile + ": " + Reason();
      return false;
    }
    HostFsClose(fd);
  }
  s.lcdGeometry = Env("VELK_LCD");
  s.lcdWiring = Env("VELK_LCD_PINS");
  s.lcdRom = Env("VELK_LCD_ROM");   // checked by the HD44780 attachment, as VELK_LCD is
  s.dumpDir = Env("VELK_DUMP");
  if (!s.dumpDir.empty() && !MachineSettingsMakeDumpFolder(s.dumpDir, error)) return false;
  if (!ParseHostPort(Env("VELK_LCDD"), s.lcddHost, s.lcddPort)) {
    error = "VELK_LCDD must be HOST:PORT of LCDd, such as localhost:13666, not '" + Env("VELK_LCDD") + "'";
    return false;
  }
  std::string xms = Env("VELK_XMS");
  if (xms == "0") {
    s.xmsDriver = false;
  } else if (!xms.empty() && xms != "1") {
    error = "VELK_XMS must be 0 or 1, not '" + xms + "'";
    return false;
  }
  std::string xmsKb = Env("VELK_XMS_KB");
  if (!xmsKb.empty() && (!ParseUnsigned(xmsKb, s.xmsKb) || s.xmsKb > 65535)) {
    error = "VELK_XMS_KB must be a number of kilobytes from 0 to 65535, not '" + xmsKb + "'";
    return false;
  }
  std::string charset = Env("VELK_ID3V1_CHARSET");
  for (char& c : charset) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (charset == "cp437") {
    s.id3v1Charset = kId3v1Cp437;
  } else if (charset == "latin1") {
    s.id3v1Charset = kId3v1Latin1;
  } else if (charset == "cp1252") {
    s.id3v1Charset = kId3v1Cp1252;
  } else if (charset == "utf8") {
    s.id3v1Charset = kId3v1Utf8;
  } else if (!charset.empty() && charset != "auto") {
    error = "VELK_ID3V1_CHARSET must be auto, utf8, cp437, latin1 or cp1252, not '" + Env("VELK_ID3V1_CHARSET") +
            "'";
    return false;
  }
  s.audio = Env("VELK_AUDIO");
  if (!MachineSettingsCheckAudio(s.audio, error)) return false;
  // A dumb terminal (an outside program's, which the jukebox copies into
  // its text screen) takes plain lines, not a drawn screen.
  s.terminalOut = HostIsTerminal(1) && Env("TERM") != "dumb";
  s.terminalIn = s.keysFile.empty() && !s.noKeyboard && HostIsTerminal(0);
  // A person at a terminal expects the arrow keys to move in the menus; a
  // key file or a pipe sends the PC's own keys unless told otherwise.
  std::string keymap = Env("VELK_KEYMAP");
  if (keymap == "menu" || (keymap.empty() && s.terminalIn)) {
    s.keymap = kKeymapMenu;
  } else if (!keymap.empty() && keymap != "scan" && keymap != "pc") {
    error = "VELK_KEYMAP must be menu or scan, not '" + keymap + "'";
    return false;
  }
  gSettings = s;
  return true;
}
