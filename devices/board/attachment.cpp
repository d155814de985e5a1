// The attachment table and what goes through it: the port settings check
// and the glass dumps.
#include "devices/board/attachment.h"

#include <atomic>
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

// The glass order: the records on LPT1-LPT3 as the machine block keeps
// them, then the table's, each once. The ports come first: a shared machine
// file may still hold the glass of a display that an earlier run had on a
// port, and the one there now is what a user sees when neither is written.
struct GlassOrder {
  const Attachment* at[3 + kTableSize];
  uint8_t count = 0;
  void Add(const Attachment* a) {
    if (a == nullptr) return;
    for (uint8_t i = 0; i < count; ++i)
      if (at[i] == a) return;
    at[count++] = a;
  }
};
GlassOrder InGlassOrder() {
  GlassOrder order;
  for (uint8_t i = 0; i < 3; ++i) order.Add(AttachmentAt(Devices().lpt[i].attached));
  for (const Attachment* a : kTable) order.Add(a);
  return order;
}

// Whether a display shows a glass now: its dump gives one (the live view's
// glass of each display shows exactly when its dump does).
bool Shows(const Attachment& a) {
  std::string bytes, utf8;
  return a.dumpGlass && a.dumpGlass(bytes, utf8);
}

// The display whose glass is shown: the one written last, else the first;
// null when none shows.
const Attachment* Shown() {
  const GlassOrder order = InGlassOrder();
  const Attachment* first = nullptr;
  const Attachment* latest = nullptr;
  uint64_t latestStamp = 0;
  for (uint8_t i = 0; i < order.count; ++i) {
    const Attachment* a = order.at[i];
    if (!Shows(*a)) continue;
    if (first == nullptr) first = a;
    const uint64_t stamp = AttachmentGlassStamp(*a);
    if (stamp > latestStamp) {
      latest = a;
      latestStamp = stamp;
    }
  }
  return latest ? latest : first;
}

// Glass `n` of those that show one; null past the last.
const Attachment* NthShowing(uint8_t n) {
  const GlassOrder order = InGlassOrder();
  for (uint8_t i = 0; i < order.count; ++i)
    if (Shows(*order.at[i]) && n-- == 0) return order.at[i];
  return nullptr;
}

static_assert(kTableSize <= kGlassWriteSlots, "every record needs its slot of the glass stamps");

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

void AttachmentGlassWritten(const Attachment& a) {
  GlassWrites& w = Devices().glassWrites;
  uint64_t& mine = w.stamp[AttachmentIndex(a)];
  // Several programs of a shared machine may write: the count goes on
  // atomically. A display written again while it is the last one keeps its
  // stamp, so a write costs one comparison.
  std::atomic_ref<uint64_t> serial(w.serial);
  if (mine != 0 && mine == serial.load(std::memory_order_relaxed)) return;
  mine = serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint64_t AttachmentGlassStamp(const Attachment& a) { return Devices().glassWrites.stamp[AttachmentIndex(a)]; }

void AttachmentDumpGlass(std::string& bytes, std::string& utf8) {
  bytes.clear();
  utf8.clear();
  const Attachment* a = Shown();
  if (a != nullptr) a->dumpGlass(bytes, utf8);
}

bool AttachmentFillGlass(GlassRecord& glass, uint64_t nowMs) {
  const Attachment* a = Shown();
  return a != nullptr && a->fillGlass && a->fillGlass(glass, nowMs);
}

bool AttachmentDumpGlassAt(uint8_t n, std::string& bytes, std::string& utf8) {
  bytes.clear();
  utf8.clear();
  const Attachment* a = NthShowing(n);
  return a != nullptr && a->dumpGlass(bytes, utf8);
}

bool AttachmentFillGlassAt(uint8_t n, GlassRecord& glass, uint64_t nowMs) {
  const Attachment* a = NthShowing(n);
  return a != nullptr && a->fillGlass && a->fillGlass(glass, nowMs);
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
