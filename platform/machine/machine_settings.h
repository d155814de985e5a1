// The machine settings: how the small PC is put together on this host. They
// come from environment variables (VELK_...), and every one has a default, so
// that a user with no settings gets a working jukebox in the current folder
// with an emulated display. Tests fill the record directly.
#pragma once

#include <cstdint>
#include <string>

// The character set of ID3v1 tags (VELK_ID3V1_CHARSET). kId3v1Auto reads a
// tag whose text fields are valid UTF-8 with at least one non-ASCII sequence
// as UTF-8 and any other as code page 437.
enum Id3v1Charset : uint8_t { kId3v1Cp437, kId3v1Latin1, kId3v1Cp1252, kId3v1Utf8, kId3v1Auto };

// What the terminal's cursor keys, Enter and Esc send (VELK_KEYMAP).
enum TerminalKeymap : uint8_t { kKeymapPc, kKeymapMenu };

struct MachineSettingsRecord {
  // VELK_MACHINE: the shared machine file; "" = a private machine
  // (VELK_MACHINE=private). Unset: the jukebox's own file in the user's
  // runtime folder (MachineSettingsDefaultMachineFile), which must be this
  // user's alone (machineFileOwnOnly).
  std::string machineFile;
  bool machineFileOwnOnly = false;
  bool virtualClock = false; // VELK_CLOCK=virtual
  uint32_t startTimeSec = 12 * 3600;  // VELK_TIME=HH:MM:SS (virtual clock)
  uint32_t loopNs = 1000;    // VELK_LOOP_NS: host time of one BusyLoop iteration
  std::string keysFile;      // VELK_KEYS: keystrokes from this file
  bool noKeyboard = false;   // VELK_KEYS=none: no keys but the remote's, never an end of input
  std::string drives;        // VELK_DRIVES: "C=/srv/jukebox;D=/media/music"
  std::string cdrom;         // VELK_CDROM: "E=/srv/cd;F=dev:/dev/sr0"
  char lastDrive = 0;        // VELK_LASTDRIVE: letter; 0 = highest mapped, at least E
  // VELK_LPT1..3: what hangs on each parallel port, as the attachment table
  // of the devices names it (hd44780, ppdev:DEVICE, none); the devices check it.
  std::string lpt[3] = {"hd44780", "", ""};
  // VELK_COM1..4: what hangs on each serial port (irman, x10, tty:DEVICE,
  // lirc:SOCKET, none), checked by the devices like the parallel ports.
  std::string com[4];
  std::string remoteFile;    // VELK_REMOTE: presses of the emulated receiver ("N HEX" lines)
  std::string lcdGeometry;   // VELK_LCD: "4x20"; "" = from velklcd.cfg
  std::string lcdWiring;     // VELK_LCD_PINS: "RS,RW,E,E2[,4]"; "" = from velklcd.cfg
  std::string lcdRom;        // VELK_LCD_ROM: character ROM of the emulated modules, A00 or A02; "" = A00
  std::string dumpDir;       // VELK_DUMP: write the dumps here at exit
  std::string lcddHost;      // VELK_LCDD=HOST:PORT: mirror the display to LCDd there
  uint16_t lcddPort = 0;     //   (0 = no mirror)
  bool terminalOut = false;  // stdout is a terminal: show the text screen live
  bool terminalIn = false;   // stdin is a terminal and no VELK_KEYS: raw key input
  bool xmsDriver = true;     // VELK_XMS=0 leaves the XMS driver out
  uint32_t xmsKb = 16384;    // VELK_XMS_KB: free extended memory, 0..65535 KB
  uint8_t id3v1Charset = kId3v1Auto;  // VELK_ID3V1_CHARSET: auto (unset), utf8, cp437, latin1, cp1252
  uint8_t keymap = kKeymapPc;  // VELK_KEYMAP: pc (their PC keys), menu (the front end's menu keys)
  // VELK_AUDIO: where the player's sound goes: "alsa" (also when unset),
  // "alsa:DEVICE", "wav:FILE" or "null".
  std::string audio;
};

MachineSettingsRecord& MachineSettings();

// Reads every VELK_ variable of the host environment into the record and
// checks what each names: the drive folders and the key file exist, a shared
// machine file is one of this layout, the dump folder exists (it is created
// when missing). Returns false with one line in `error` naming the setting
// and what was expected. The device settings (VELK_LPTn, VELK_LCD,
// VELK_LCD_PINS) are checked by the devices when the machine starts.
bool MachineSettingsLoad(std::string& error);

// Checks of single settings, for the load and for tests.
bool MachineSettingsCheckDrives(const std::string& table, char lastDrive, std::string& error);
bool MachineSettingsCheckMachineFile(const std::string& path, std::string& error);
bool MachineSettingsMakeDumpFolder(const std::string& path, std::string& error);
bool MachineSettingsCheckAudio(const std::string& value, std::string& error);

// The machine file of the jukebox whose drive table is `drives` (its drive
// C folder, the current folder when the table maps none): in the user's
// runtime folder (HostMachineFolder, made when missing with `make`), named
// "velk-" + the folder's last name + "-" + a hash of its real path +
// ".machine". False with one line when the folder cannot be used.
bool MachineSettingsDefaultMachineFile(const std::string& drives, bool make, std::string& path, std::string& error);
// The machine file of the running jukebox that a tool (velkshow, velkpress)
// looks at: the one VELK_MACHINE names, else the default one of VELK_DRIVES
// or the current folder. False with one line for VELK_MACHINE=private.
bool MachineSettingsJukeboxFile(std::string& path, std::string& error);

// When an allocation of `neededKb` from the XMS driver failed: the line that
// tells which setting made the driver too small ("" when the settings are
// not the reason).
std::string MachineSettingsXmsHint(uint32_t neededKb);
