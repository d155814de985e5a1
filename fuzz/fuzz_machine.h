// The small PC for the fuzz targets that need the whole front end: a
// temporary drive C: (removed at exit), the virtual clock, the XMS song
// store, and program ends (a message box that ran out of keys) that unwind
// back into the target instead of ending the fuzzer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/settings.h"
#include "fuzz/fuzz_drive.h"
#include "devices/setup/machine_setup.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"

struct FuzzProgramExit {
  int code;
};

[[noreturn]] inline void FuzzThrowExit(int code) { throw FuzzProgramExit{code}; }

inline void FuzzMachineStart() {
  const std::string folder = FuzzTempFolder();
  MachineSettingsRecord s;
  s.virtualClock = true;
  s.drives = std::string("C=") + folder;
  s.lpt[0] = "none";
  MachineSettings() = s;
  std::string error;
  if (!MachineStartFromRecord(error)) {
    std::fprintf(stderr, "machine: %s\n", error.c_str());
    std::abort();
  }
  SetExitFinal(FuzzThrowExit);
  Settings.EnterChar = 13;
  Settings.ExitChar = '-';
  Settings.UpChar = '8';
  Settings.DownChar = '2';
  Settings.ChoiceOK = "OK";
  Settings.Songs = "songs";
  Settings.Loading = "Loading";
  Settings.DatabaseDir = "C:\\";
  Settings.PlaylistDir = "C:\\";
  XmsReset();
  SongStoreInit();
}

// Writes `size` bytes as the DOS file `path`.
inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  const DosHandle h = DosCreate(path);
  if (h == kNoFile) std::abort();
  if (size > 0 && DosWrite(h, data, uint32_t(size)) != int32_t(size)) std::abort();
  DosClose(h);
}

// Runs `body` with enough Enter keys for any message box it shows.
template <typename Body>
void FuzzRun(Body&& body) {
  SetKeyScript(std::string(32, '\r'));
  try {
    body();
  } catch (const FuzzProgramExit&) {
  }
}
