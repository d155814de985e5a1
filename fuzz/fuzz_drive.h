// Drive C: of the small PC's DOS services alone, for the fuzz targets that
// need no front end: a fresh host folder, removed with all it holds when the
// fuzzer ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dos/dos.h"
#include "platform/machine/machine_settings.h"

// A fresh folder under /tmp, removed at exit; its host path.
inline std::string FuzzTempFolder() {
  static std::string made[4];
  static int count = 0;
  char folder[] = "/tmp/velk-fuzz-XXXXXX";
  if (count == 4 || mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  made[count++] = folder;
  if (count == 1) {
    std::atexit([] {
      std::error_code ec;
      for (int i = 0; i < count; ++i) std::filesystem::remove_all(made[i], ec);
    });
  }
  return made[count - 1];
}

// Drive C: on a fresh folder (FuzzTempFolder); its host path.
inline std::string FuzzDriveC() {
  const std::string host = FuzzTempFolder();
  MachineSettings().drives = "C=" + host;
  DosReset();
  return host;
}
