// The ports of the small PC put together from the machine settings: what
// VELK_LPT1-VELK_LPT3 and VELK_COM1-VELK_COM4 name, attached through the
// attachment table, then the emulated remote's presses (VELK_REMOTE and the
// press box of a shared machine).
#pragma once

#include <string>

// Attaches what the port settings name; false with a message naming the
// setting. Run after AttachmentCheckSettings.
bool AttachmentAttachAll(std::string& error);
// Detaches every port.
void AttachmentDetachAll();
