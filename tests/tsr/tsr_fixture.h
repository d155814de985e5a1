// The resident program on the simulated PC: velklcd.cfg and velktsr.cfg
// written, the program installed through TsrInstall (StayResident hands
// control back as exit code 0, with its vectors hooked), then refresh steps
// run by calling the timer vector as the PC's timer would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "display/lcd.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "tests/support/display_fixture.h"
#include "tests/support/player_screen.h"
#include "tests/support/sim_pc.h"
#include "tsr/tsr.h"

class TsrTest : public ::testing::Test {
 protected:
  // Writes the files, starts the PC and installs the program; the exit code.
  int Install(const std::string& tsrConfig, int lines = 2, int length = 16) {
    LcdPanelConfig panel;
    panel.lines = lines;
    panel.length = length;
    pc.WriteFile("velklcd.cfg", LcdConfigText(panel));
    if (!tsrConfig.empty()) pc.WriteFile("velktsr.cfg", tsrConfig);
    pc.Start();
    return ExitCodeOf([] { TsrInstall(); });
  }
  // Installs with the drawn screen's positions and the given other sections.
  void InstallWith(const std::string& sections, int lines = 2, int length = 16) {
    ASSERT_EQ(Install(sections + PlayerScreenSettings(), lines, length), 0);
  }
  // `n` timer ticks through vector 1Ch.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) GetIntVec(0x1C)();
  }
  std::string Line(int line) const { return pc.DisplayLine(uint8_t(line)); }
  static void SetNumLock(bool on) {
    PokeB(kBiosSeg, kBdaShiftFlags, uint8_t(on ? 0x20 : 0x00));
  }
  SimPc pc;
};

inline std::string Text(const TsrText& t) { return std::string(t.ch, t.len); }
