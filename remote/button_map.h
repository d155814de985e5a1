// Button learning and button maps: which keystroke each remote button
// gives, kept in small text files (one line "SCAN,ASCII=CODE" per entry,
// ";" starts a comment), learnt from the keyboard and the remote, and the
// receiver's status text.
#pragma once

#include <cstdint>
#include <string>

#include "remote/receiver.h"

// (IrMapClear is the receiver's: remote/receiver.h.)
// Loads the map file; an empty name does nothing, a file that cannot be
// opened leaves ButtonCount 0. At most 40 entries are taken.
void IrMapLoad(const std::string& fileName);
// Writes entries 1..ButtonCount into a temporary file and puts it in the
// place of the old map in one step. An empty name does nothing (true);
// false when the map could not be written (the old file is kept).
bool IrMapSave(const std::string& fileName);
// Learns one button into entry `index`; true when it was added.
bool IrLearnButton(uint8_t index);
// The learning dialogue.
void IrLearnButtons();
// The status text, and the status shown in a message box.
std::string IrStatusText();
void IrShowStatus();
// Menu command 94: the chosen map saved, or the failure shown.
void IrMapSaveCommand(const std::string& fileName);
