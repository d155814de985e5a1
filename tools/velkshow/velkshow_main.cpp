// velkshow: what the display and the text screen of a running jukebox show
// now, read from its shared machine file, in the format of the dumps
// (display.utf8.txt, then screen.utf8.txt; with --bytes the bytes as they
// are, as display.txt and screen.txt). Tests and users look at a live
// jukebox with it from another terminal.
//
//   velkshow [--bytes] [--all] [machine file]
//
// The display is the one the dumps show: of the attached displays the one
// written last (attachment.h). With --all every display that shows a glass,
// each followed by a blank line, in the glass order, then the screen.
//
// The machine file is the one named, else VELK_MACHINE, else the jukebox's
// own in the user's runtime folder, found from VELK_DRIVES or the current
// folder as every program of the jukebox finds it. It is only read: a file
// that is not there is not made.
#include <cstdio>
#include <string>

#include "devices/board/attachment.h"
#include "platform/bios/console.h"
#include "platform/bios/screen_view.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "tools/machine_file.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: velkshow [--bytes] [--all] [machine file]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool bytes = false, all = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bytes") {
      bytes = true;
    } else if (arg == "--all") {
      all = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (path.empty()) {
      path = arg;
    } else {
      return Usage();
    }
  }
  std::string error;
  if (!ToolMachineFile(path, path, error) || !ToolOpenMachine(path, error)) {
    std::fprintf(stderr, "velkshow: %s\n", error.c_str());
    return 1;
  }
  std::string out;
  std::string display, displayUtf8;
  if (all) {
    for (uint8_t n = 0; AttachmentDumpGlassAt(n, display, displayUtf8); ++n) out += (bytes ? display : displayUtf8) + "\n";
    if (out.empty()) out = "\n";
  } else {
    AttachmentDumpGlass(display, displayUtf8);
    out = (bytes ? display : displayUtf8) + "\n";
  }
  for (uint8_t row = 1; row <= kConRows; ++row) {
    const std::string text = ScreenRowText(row);
    if (bytes) {
      out += text;
    } else {
      for (char ch : text) out += Cp437ToUtf8(static_cast<unsigned char>(ch));
    }
    out += "\n";
  }
  HostWrite(1, out.data(), out.size());
  return 0;
}
