// The attachment table and what goes through it: the port settings check
// and the glass dumps.
#include "devices/board/attachment.h"

#include <cstdio>

#include "devices/board/device_area.h"
#include "platform/dos/ini_scan.h"
#include "platform/machine/machine_settings.h"

namespace {

// In machine-block order: a record's index is what a port keeps, so a new
// record goes at the end.
const Attachment* const kTable[] = {&kAttachNone, &kAttachHd44780, &kAttachPpdev, &kAttachIrman, &kAttachX10,
                                    &kAttachTty,  &kAttachLirc, &kAttachSerpar, &kAttachVfd, &kAttachGameboy,
                                    &kAttachLcdSerial};
constexpr uint8_t kTableSize = sizeof kTable / sizeof kTable[0];


// "hd44780, ppdev:DEVICE or none" for the records a port of `portKind` takes.
std::string Forms(uint8_t portKind) {
  std::string forms[kTableSize];
  uint8_t n = 0;
  for (const Attachment* a : kTable)
    if (a->ports & portKind) forms[n++] = a->form;
  std::string text;
  for (uint8_t i = 0; i < n; ++i) {
    if (i > 0) text += i + 1 == n ? " or " : ", ";
    text += forms[i];
  }
  return text;
}

// The records on LPT1-LPT3 as the machine block keeps them. Their glass is
// shown first: a shared machine file may still hold the glass of a display
// that an earlier run had on a port, and the one there now is what a user
// sees.
struct PortRecords {
  const Attachment* at[3];
  const Attachment* const* begin() const { return at; }
  const Attachment* const* end() const { return at + 3; }
};
PortRecords OnParallelPorts() {
  PortRecords r{};
  for (uint8_t i = 0; i < 3; ++i) r.at[i] = AttachmentAt(Devices().lpt[i].attached);
  return r;
}

}  // namespace

const char* const kLptSetting[3] = {"VELK_LPT1", "VELK_LPT2", "VELK_LPT3"};
const char* const kComSetting[4] = {"VELK_COM1", "VELK_COM2", "VELK_COM3", "VELK_COM4"};

const Attachment kAttachNone = {
    .name = "none",
    .form = "none",
    .ports = kAttachParallel | kAttachSerial,
};

const Attachment* AttachmentAt(uint8_t index) { return index < kTableSize ? kTable[index] : nullptr; }

uint8_t AttachmentCount() { return kTableSize; }

uint8_t AttachmentIndex(const Attachment& a) {
  for (uint8_t i = 0; i < kTableSize; ++i)
    if (kTable[i] == &a) return i;
  return 0;
}

const Attachment& AttachmentNone() { return kAttachNone; }

const Attachment* AttachmentNamed(const std::string& name) {
  for (const Attachment* a : kTable)
    if (name == a->name) return a;
  return nullptr;
}

bool AttachmentParse(const char* setting, const std::string& value, uint8_t portKind, const Attachment*& which,
                     std::string& arg, std::string& error) {
  if (value.empty()) {
    which = &kAttachNone;
    arg.clear();
    return true;
  }
  const size_t colon = value.find(':');
  const std::string name = value.substr(0, colon);
  arg = colon == std::string::npos ? std::string() : value.substr(colon + 1);
  const Attachment* a = AttachmentNamed(name);
  if (a == nullptr || !(a->ports & portKind)) {
    error = std::string(setting) + " must be " + Forms(portKind) + ", not '" + value + "'";
    return false;
  }
  std::string expected;
  // A record that takes no value of its own refuses one.
  if (a->parse ? !a->parse(arg, expected) : colon != std::string::npos) {
    if (expected.empty()) expected = a->form;
    error = std::string(setting) + " must be " + expected + ", not '" + value + "'";
    return false;
  }
  which = a;
  return true;
}

bool AttachmentCheckSettings(std::string& error) {
  const MachineSettingsRecord& s = MachineSettings();
  const Attachment* placed[3] = {nullptr, nullptr, nullptr};
  for (uint8_t i = 0; i < 3; ++i) {
    std::string arg;
    if (!AttachmentParse(kLptSetting[i], s.lpt[i], kAttachParallel, placed[i], arg, error)) return false;
    for (uint8_t j = 0; j < i; ++j) {
      if (placed[i]->single && placed[j] == placed[i]) {
        error = std::string(kLptSetting[i]) + ": only one " + placed[i]->name + " can be attached, and " +
                kLptSetting[j] + " has it already";
        return false;
      }
    }
  }
  for (uint8_t i = 0; i < 4; ++i) {
    const Attachment* a = nullptr;
    std::string arg;
    if (!AttachmentParse(kComSetting[i], s.com[i], kAttachSerial, a, arg, error)) return false;
  }
  for (const Attachment* a : kTable)
    if (a->checkSettings && !a->checkSettings(error)) return false;
  return true;
}

void AttachmentDumpGlass(std::string& bytes, std::string& utf8) {
  bytes.clear();
  utf8.clear();
  for (const Attachment* a : OnParallelPorts())
    if (a && a->dumpGlass && a->dumpGlass(bytes, utf8)) return;
  for (const Attachment* a : kTable)
    if (a->dumpGlass && a->dumpGlass(bytes, utf8)) return;
}

bool AttachmentFillGlass(GlassRecord& glass, uint64_t nowMs) {
  for (const Attachment* a : OnParallelPorts())
    if (a && a->fillGlass && a->fillGlass(glass, nowMs)) return true;
  for (const Attachment* a : kTable)
    if (a->fillGlass && a->fillGlass(glass, nowMs)) return true;
  return false;
}

void AttachmentGlassSize(const IniScanFile* file, uint8_t& lines, uint8_t& length) {
  lines = 4;
  length = 20;
  if (file != nullptr) {
    const int l = IniScanInt(*file, "LCD Settings", "lcdlines");
    const int n = IniScanInt(*file, "LCD Settings", "lcdlength");
    if (l >= 1 && l <= 4 && n >= 1 && n <= 40) {
      lines = uint8_t(l);
      length = uint8_t(n);
    }
  }
  unsigned l = 0, n = 0;
  char x = 0, extra = 0;
  const std::string& g = MachineSettings().lcdGeometry;
  if (std::sscanf(g.c_str(), "%u%c%u%c", &l, &x, &n, &extra) == 3 && (x == 'x' || x == 'X') && l >= 1 && l <= 4 &&
      n >= 1 && n <= 40) {
    lines = uint8_t(l);
    length = uint8_t(n);
  }
}
