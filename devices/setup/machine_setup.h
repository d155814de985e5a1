// Puts the small PC together for one program run: reads the machine
// settings, maps the machine block, starts the clock, the keyboard, the
// screen and the drives, and attaches the devices the settings name. Also
// writes the dumps (VELK_DUMP) when the program ends.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bios/screen_view.h"

// For programs: from the host environment. On a malformed setting it prints
// one line naming the setting and ends the program with exit code 1.
// `claim`, when given, runs once the settings are read and before the
// machine is opened; its refusal is printed as it is, exit code 1 (velk:
// MachineClaimFrontEnd, one velk a machine).
using MachineClaim = bool (*)(std::string& error);
void MachineStart(MachineClaim claim = nullptr);

// For tests: from the MachineSettings() record as the caller filled it;
// false with a message when a device setting is malformed or a device could
// not be attached.
bool MachineStartFromRecord(std::string& error);

// For the programs that own the display (velk, velktsr): mirrors its glass
// to LCDd when VELK_LCDD names one. Run after MachineStart.
void MachineMirrorDisplay();

// Writes display.txt and screen.txt (the bytes as they are) and beside them
// display.utf8.txt (through the display's own character set) and
// screen.utf8.txt (code page 437) into `dir`; false when one could not be
// written.
bool MachineWriteDumps(const std::string& dir);

// The live view's panel: the attached display's glass, framed, and where it
// and the PC screen go on a terminal of `columns` x `rows`. False when no
// display shows anything.
bool MachineGlassPanel(uint16_t columns, uint16_t rows, uint64_t nowUs, ScreenPanel& panel);
