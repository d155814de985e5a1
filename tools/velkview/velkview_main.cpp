// velkview: the character display of a running jukebox, live in another
// terminal, and pictures of its glass.
//
//   velkview [--all] [machine file]                  the live view
//   velkview --snapshot FILE.png [--scale N] [--all] [machine file]
//
// The glass is the one the dumps show: of the attached displays the one
// written last (attachment.h). With --all every display that shows a glass,
// one under the other in the glass order.
//
// The machine file is found as velkshow finds it (ToolMachineFile). The live
// view is the jukebox's own terminal view: the PC text screen (80x25, in
// colour) with the display's glass beside it when the terminal is wide
// enough, drawn by the same code (the screen view, GlassRender, GlassFit),
// and under the glass the keys that press the emulated remote's buttons and
// what the last press did. It wakes when a key comes, on a resize or a stop,
// and every 50 ms to look for a change of the screen or the display's
// registers. It runs no timer of the machine (its tick counter stays the
// jukebox's own); the screen and the devices it only reads. q or Esc leaves and gives the
// terminal back as it was.
//
// --snapshot writes the glass as it is now as a PNG (tools/velkview/
// snapshot.h), also from a machine file a program left behind; each dot is
// N x N pixels (default 1).
#include <algorithm>
#include <string>
#include <vector>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/displays/glass_view.h"
#include "devices/host/host_press.h"
#include "devices/serial/remote_presses.h"
#include "devices/setup/machine_setup.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/screen_view.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "tools/machine_file.h"
#include "tools/velkview/snapshot.h"
#include "tools/velkview/view_keys.h"

namespace {

constexpr uint64_t kWatchEveryUs = 50000;

std::string gMachine;
bool gAll = false;
bool gQuit = false;
std::string gKeyBytes;
std::string gStatus;
uint32_t gStatusSerial = 0;
uint64_t gNextWatchUs = 0;

void Say(const std::string& line) {
  const std::string text = "velkview: " + line + "\n";
  HostWrite(2, text.data(), text.size());
}

int Usage() {
  Say("usage: velkview [--snapshot FILE.png [--scale N]] [--all] [machine file]");
  return 2;
}

void SetStatus(const std::string& text) {
  gStatus = text;
  ++gStatusSerial;
}

void OnKey(uint8_t scan, uint8_t character) {
  if (gQuit) return;
  if (character == 'q' || character == 'Q' || scan == kScanEsc || character == 3) {
    gQuit = true;
    return;
  }
  const uint16_t code = ViewButtonOfKey(scan, character);
  if (code == 0) return;
  const size_t digits = ViewReceiverDigits();
  if (digits == 0) {
    SetStatus("No emulated remote on this machine");
    return;
  }
  const std::string hex = ViewPressHex(code, digits);
  std::string error;
  if (HostPressBoxSend(RemotePressBoxPath(gMachine), hex + "\n", error)) {
    SetStatus("Pressed " + hex);
  } else {
    SetStatus(error);
  }
}

// ---- The keys: the terminal's bytes, decoded as the jukebox decodes them ----

bool KeysPending(bool hostReady) { return hostReady && !gQuit; }

void KeysDeliver() {
  char buf[256];
  const long n = HostReadNow(0, buf, sizeof buf);
  if (n < 0) {
    gQuit = true;   // the terminal has gone
    return;
  }
  gKeyBytes.append(buf, size_t(n));
  // A lone ESC read by itself is the Esc key; a sequence comes whole.
  TerminalDecodeKeys(gKeyBytes, gKeyBytes == "\x1b", OnKey);
}

int KeysFd() { return gQuit ? -1 : 0; }

constexpr InterruptSource kKeySource = {"velkview keys", KeysPending, KeysDeliver, nullptr, KeysFd, true};

// ---- The look at the machine: a deadline every kWatchEveryUs, at which the
// screen view compares what it drew with the machine ----

bool WatchPending(bool) { return ClockNowUs() >= gNextWatchUs; }
void WatchDeliver() { gNextWatchUs = ClockNowUs() + kWatchEveryUs; }
uint64_t WatchDeadline() { return gNextWatchUs; }

constexpr InterruptSource kWatchSource = {"velkview watch", WatchPending, WatchDeliver, WatchDeadline, nullptr,
                                          true};

// ---- The panel beside the PC screen: the glass, the keys, the last press ----

// The glasses shown: the one the dumps show, or with --all every one.
std::vector<GlassRecord> GlassesShown(uint64_t nowMs) {
  std::vector<GlassRecord> glasses;
  GlassRecord glass;
  if (!gAll) {
    if (AttachmentFillGlass(glass, nowMs)) glasses.push_back(glass);
    return glasses;
  }
  for (uint8_t n = 0; AttachmentFillGlassAt(n, glass, nowMs); ++n) glasses.push_back(glass);
  return glasses;
}

bool ViewPanel(uint16_t columns, uint16_t rows, uint64_t nowUs, ScreenPanel& panel) {
  const std::vector<GlassRecord> glasses = GlassesShown(nowUs / 1000);
  std::vector<std::string> out;
  int width = 24;
  for (const GlassRecord& glass : glasses) width = std::max(width, glass.columns + 2);
  panel.nextChangeUs = kNoDeadline;
  // Rows of one width, so that a shorter row drawn over a longer one leaves
  // nothing of it behind: a narrower glass gets blanks after its frame (its
  // rows are UTF-8, each display character one terminal column).
  for (const GlassRecord& glass : glasses) {
    for (std::string row : GlassRender(glass)) out.push_back(row + std::string(size_t(width - glass.columns - 2), ' '));
    if (glass.blinkOn && glass.cursorLine != 0) panel.nextChangeUs = GlassNextBlinkUs(nowUs);
  }
  const size_t glassRows = out.size();
  if (glasses.empty()) {
    out.push_back("No display shows anything");
    width = std::max(width, int(out.back().size()));
  }
  for (const std::string& row : ViewHelpRows(width)) out.push_back(row);
  for (const std::string& row : ViewWrap(gStatus, width)) out.push_back(row);
  for (size_t k = glassRows; k < out.size(); ++k) out[k].resize(size_t(width), ' ');
  panel.rows = out;
  GlassFitPanel(columns, rows, uint16_t(width), panel);
  return true;
}

uint64_t ViewMark(uint64_t nowUs) { return MachineGlassMark(nowUs) ^ (uint64_t(gStatusSerial) << 32); }

int Live() {
  std::string term;
  HostGetEnv("TERM", term);
  if (!HostIsTerminal(1) || !HostIsTerminal(0) || term == "dumb") {
    Say("the live view needs a terminal (velkshow prints what the jukebox shows, --snapshot writes a picture)");
    return 1;
  }
  // The view keeps its own time on the host clock, whatever clock the
  // jukebox runs on.
  MachineSettingsRecord& s = MachineSettings();
  s.virtualClock = false;
  s.terminalOut = true;
  ClockStartLooking();
  ProgramEndStart();
  gNextWatchUs = ClockNowUs() + kWatchEveryUs;
  InterruptSourceAdd(&kKeySource);
  InterruptSourceAdd(&kWatchSource);
  ScreenViewSetPanel(ViewPanel, ViewMark);
  ScreenViewStart();
  while (!gQuit) PlatformWaitUntil(kNoDeadline);
  PlatformExit(0);
}

int Snapshot(const std::string& file, int scale) {
  // At time 0 a blinking cursor is in its lit phase: the picture shows it.
  const std::vector<GlassRecord> glasses = GlassesShown(0);
  if (glasses.empty()) {
    Say("no display shows anything on the machine " + gMachine);
    return 1;
  }
  std::vector<SnapshotImage> images;
  for (const GlassRecord& glass : glasses) images.push_back(SnapshotDraw(glass, scale));
  std::string png, error;
  if (!SnapshotPng(images.size() == 1 ? images[0] : SnapshotStack(images, scale), png, error)) {
    Say(error);
    return 1;
  }
  if (!HostWriteWholeFile(file, png)) {
    Say("cannot write " + file);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string snapshot, named;
  int scale = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--all") {
      gAll = true;
    } else if (arg == "--snapshot" && i + 1 < argc) {
      snapshot = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      const std::string value = argv[++i];
      if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos) return Usage();
      scale = std::stoi(value);
      if (scale < 1 || scale > 16) {
        Say("--scale takes 1 to 16 pixels a dot");
        return 2;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (named.empty()) {
      named = arg;
    } else {
      return Usage();
    }
  }
  std::string error;
  if (!ToolMachineFile(named, gMachine, error) || !ToolOpenMachine(gMachine, error)) {
    Say(error);
    return 1;
  }
  // The character ROM of the emulated HD44780, as the jukebox was told.
  HostGetEnv("VELK_LCD_ROM", MachineSettings().lcdRom);
  return snapshot.empty() ? Live() : Snapshot(snapshot, scale);
}
