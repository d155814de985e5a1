// Any remote that Linux supports, as an infrared receiver on a serial port
// (VELK_COMn=lirc:/run/lirc/lircd): devices/attach_lirc.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "devices/board/attachment.h"

extern const Attachment kAttachLirc;

// The six bytes a button of a remote sends: a stable code of the remote's
// and the button's names (two non-zero bytes at the end), so learnt maps
// keep working.
void LircPressBytes(const std::string& remote, const std::string& button, uint8_t (&bytes)[6]);
