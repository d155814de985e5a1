// The simulated PC for tests: a temporary folder as drive C:, the virtual
// clock, a private machine block, an emulated HD44780 on LPT1, and program
// ends that unwind back into the test instead of ending the process. Each
// one starts with the records of every folder of the programs as at program start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine_settings.h"

// Thrown where a program run would end (PlatformExit), after the exit hooks.
struct ProgramExit {
  int code;
};

class SimPc {
 public:
  SimPc();
  ~SimPc();
  SimPc(const SimPc&) = delete;
  SimPc& operator=(const SimPc&) = delete;

  // Settings to change before Start(); drives default to C = Folder().
  MachineSettingsRecord& Settings();
  // Puts the machine together. Files the devices read at power-on (such as
  // velklcd.cfg) must be written before.
  void Start();

  // The host folder of drive C:, and files in it (paths relative to it).
  const std::string& Folder() const { return folder_; }
  std::string HostPath(std::string_view relative) const;
  void WriteFile(std::string_view relative, std::string_view content) const;
  std::string ReadFile(std::string_view relative) const;
  bool FileExists(std::string_view relative) const;

  // Keys the keyboard will give, one byte a keystroke ('\n' is Enter).
  void Keys(std::string_view bytes);

  // What the user sees: a line of the emulated display, a row of the screen.
  std::string DisplayLine(uint8_t line) const;
  std::string ScreenRow(uint8_t row) const;

 private:
  std::string folder_;
};

// Runs `body` and returns the exit code it ended with through PlatformExit,
// or -1 when it returned normally.
template <typename Body>
int ExitCodeOf(Body&& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}
