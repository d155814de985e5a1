// libFuzzer target for the shared machine file (VELK_MACHINE): the input is
// the file's contents (padded or cut to the machine block's size), with the
// right magic and version so that it is taken as a machine another program
// laid out, and its guard's lock unlocked. The machine is started on it with the emulated display, and the
// keyboard, the console, the display and the dumps are used on it. The
// platform must refuse the file or work on it without any fault; keys read
// from it run out.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "display/lcd.h"
#include "fuzz/fuzz_machine.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/program_end.h"

namespace {

std::string gFolder;
std::string gFile;
MachineBlock* gShared = nullptr;

const char kPanelConfig[] =
    "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Panel\r\n[Panel]\r\nLCDType=1\r\nLPTPort=888\r\n"
    "RS_Pin=16\r\nRW_Pin=14\r\nEnable_Pin=1\r\nEnable_Pin2=17\r\n4bit=0\r\nLine1Offset=0\r\nLine2Offset=64\r\n"
    "Line3Offset=20\r\nLine4Offset=84\r\n";

void WriteHost(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/velk-fuzz-machine-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  gFolder = folder;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
  });
  gFile = gFolder + "/machine";
  WriteHost(gFolder + "/velklcd.cfg", kPanelConfig, sizeof kPanelConfig - 1);
  SetExitFinal(FuzzThrowExit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each run maps the file afresh; the last run's mapping goes first.
  MachineOpenPrivate();
  MachineBlock* const own = &Machine();
  if (gShared) munmap(gShared, sizeof(MachineBlock));
  gShared = nullptr;
  std::vector<uint8_t> block(sizeof(MachineBlock), 0);
  std::memcpy(block.data(), data, size < block.size() ? size : block.size());
  const uint32_t head[2] = {kMachineMagic, kMachineVersion};
  std::memcpy(block.data(), head, sizeof head);
  // The guard's lock is left unlocked: a lock the file holds is waited for,
  // as a program of the machine that holds it is waited for, so every input
  // with a set lock word would only wait.
  std::memset(block.data() + offsetof(MachineBlock, hostLock), 0, sizeof(MachineBlock::hostLock));
  std::memset(block.data() + offsetof(MachineBlock, shared.panelLock), 0, sizeof(MachineShared::panelLock));
  std::memset(block.data() + offsetof(MachineBlock, shared.panelFree), 0, sizeof(MachineShared::panelFree));
  WriteHost(gFile, block.data(), block.size());

  MachineSettingsRecord s;
  s.virtualClock = true;
  s.machineFile = gFile;
  s.drives = "C=" + gFolder;
  s.keysFile = gFolder + "/velklcd.cfg";   // a few dozen keys, then the end
  MachineSettings() = s;
  std::string error;
  bool started = false;
  try {
    started = MachineStartFromRecord(error);
  } catch (const FuzzProgramExit&) {
  }
  if (&Machine() != own) gShared = &Machine();
  if (!started) return 0;
  try {
    for (int i = 0; i < 8; ++i) {
      uint16_t key = 0;
      BiosCheckKey(key);
      BiosStoreKey(0x1E, 'a');
      KeyboardHardwareKey(0x30, 'b');
    }
    ConWriteLine("A line on the console");
    ConGotoXY(1, 1);
    ConWrite("x");
    for (uint8_t row = 1; row <= kConRows; ++row) ScreenRowText(row);
    LcdLoadConfig();
    LcdInit();
    for (uint8_t line = 1; line <= 4; ++line) LcdWriteLine(line, "Line of the display");
    LcdClear();
    MachineWriteDumps(gFolder);
    // Keys until the script ends: the program ends, it does not spin.
    for (int i = 0; i < 10000; ++i) BiosReadKey();
    std::fprintf(stderr, "machine_file_fuzz: the keyboard never ran out of keys\n");
    std::abort();
  } catch (const FuzzProgramExit&) {
  }
  return 0;
}
