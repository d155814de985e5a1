// libFuzzer target for the machine settings: the input's lines are the
// values of the VELK_ variables in a fixed order (a missing line leaves the
// variable unset), read by MachineSettingsLoad and, when accepted, put
// together by MachineStartFromRecord (without the parts that reach outside:
// no shared file, key file, dumps or pass-through port). An accepted record
// holds only values in range; a refusal says why; a started panel has a
// geometry the emulated glass supports.
//
// Loading the settings makes the dump folder VELK_DUMP names, so the target
// runs in a scratch folder of its own and a value that names a folder from
// the root is taken below it: no run makes folders anywhere else.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "devices/board/attachment.h"
#include "devices/displays/hd44780.h"
#include "fuzz/fuzz_machine.h"
#include "platform/bios/keyboard.h"

namespace {

const char* const kNames[] = {"VELK_CLOCK",    "VELK_TIME",  "VELK_LOOP_NS", "VELK_DRIVES",   "VELK_LASTDRIVE",
                              "VELK_LPT1",     "VELK_LPT2",  "VELK_LPT3",    "VELK_LCD",      "VELK_LCD_PINS",
                              "VELK_XMS",      "VELK_XMS_KB", "VELK_MACHINE", "VELK_KEYS",    "VELK_DUMP"};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "machine_settings_fuzz: %s: [%s]\n", what, detail.c_str());
  std::abort();
}

// A value the attachment table took: a known kind, its own value after a colon.
bool LptValid(const std::string& a) {
  const std::string kind = a.substr(0, a.find(':'));
  return kind.empty() || kind == "none" || kind == "hd44780" || kind == "ppdev" || kind == "serpar" || kind == "vfd" ||
         kind == "gameboy";
}

std::string gScratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachineStart();
  gScratch = FuzzTempFolder();
  if (chdir(gScratch.c_str()) != 0) {
    std::perror("scratch folder");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (const char* name : kNames) {
    if (at > input.size()) {
      unsetenv(name);
      continue;
    }
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string value = input.substr(at, end - at);
    if (std::string(name) == "VELK_DUMP" && !value.empty() && value[0] == '/') value = gScratch + value;
    setenv(name, value.c_str(), 1);
    at = end + 1;
  }
  std::string error;
  const bool ok = MachineSettingsLoad(error);
  if (!ok) {
    if (error.empty()) Fail("a refusal without a reason", "");
    return 0;
  }
  // The device settings are the attachment table's to check.
  if (!AttachmentCheckSettings(error)) {
    if (error.empty()) Fail("a device setting refused without a reason", "");
    return 0;
  }
  MachineSettingsRecord& s = MachineSettings();
  if (s.startTimeSec >= 86400) Fail("a time of day past midnight", std::to_string(s.startTimeSec));
  if (s.xmsKb > 65535) Fail("more extended memory than XMS can name", std::to_string(s.xmsKb));
  if (s.lastDrive != 0 && (s.lastDrive < 'A' || s.lastDrive > 'Z')) Fail("a last drive that is no letter", "");
  for (const std::string& lpt : s.lpt)
    if (!LptValid(lpt)) Fail("a parallel port of no known kind", lpt);
  // Nothing that reaches outside this test: the shared file, key files and
  // dumps have targets of their own or none, and no host port is opened.
  s.machineFile.clear();
  s.keysFile.clear();
  s.dumpDir.clear();
  s.terminalIn = s.terminalOut = false;
  for (std::string& lpt : s.lpt)
    if (lpt.rfind("ppdev:", 0) == 0) lpt = "none";
  const std::string drives = s.drives;
  if (MachineStartFromRecord(error)) {
    if (Hd44780Present()) {
      const Hd44780Config c = Hd44780Wiring();
      if (!(c.lines == 1 || c.lines == 2 || c.lines == 4) || c.length < 1 || c.length > 40)
        Fail("a panel of a geometry the glass does not have", s.lcdGeometry);
      for (uint8_t line = 1; line <= c.lines; ++line)
        if (Hd44780LineText(line).size() != c.length) Fail("a line of another length", s.lcdGeometry);
    }
  } else if (error.empty()) {
    Fail("a failed start without a reason", drives);
  }
  SetKeyScript("");
  return 0;
}
