// One full redraw of a 4x20 display (LcdClear and four LcdWriteLine of 20
// characters, what velk does for a menu) on each display kind, on its
// emulated device, in emulated time, beside the wire's own limit: the time
// the bytes that went over the wire must take by the kind's protocol. The
// ratio shows whether a driver waits anywhere beyond what its wire or its
// protocol needs (goal: at most 1.05).
//
// The floor is counted here on its own, from what went over the wire:
// - serial module (9600 baud, 8N1): the bytes the emulated module received
//   (through a counting copy of its attachment), 10 bits each: 1.0417 ms;
// - Gameboy: the bytes clocked out (8 rising clock edges each) at 56 ms a
//   byte (eight bits of 1 ms clock high and 1 ms clock low, then 40 ms);
// - HD44780 (8-bit, one controller): the bus cycles latched on the falling
//   edge of E; a data write pulses E for one CharDelay loop, a command for
//   one ControlDelay loop; clear (01h) adds one CharDelay loop and 2 ms, a
//   position (80h + address) adds 2 ms;
// - VFD: a data write one CharDelay loop, a command (the position byte
//   after 10h included) one ControlDelay loop, no other pause;
// - Serial-Parallel: every byte on the wire (a frame of the frame line)
//   takes 26 ControlDelay loops (1 before, 3 for each of the 8 bits, 1
//   after).
// A counting loop lasts its count times VELK_LOOP_NS (1000 ns by default).
// The parallel kinds are counted on a recorder of the port's register
// writes that takes the device's place for a second, identical redraw; the
// serial module's bytes on the emulated module itself.
//
// The emulated UART's transmitter is empty at once (it does not spend the
// line's time), so for the serial module the emulated time is only what the
// driver waits on its own; its redraw time is that plus the line's time.
//
// Emulated time is exact and the same run after run, so one run of each is
// enough: every figure is that one run's.
//
// Run: build-rel/bench/display_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "devices/board/uart.h"
#include "devices/setup/machine_setup.h"
#include "devices/setup/port_setup.h"
#include "display/gameboy_lcd.h"
#include "display/lcd.h"
#include "display/parallel_lcd.h"
#include "display/serial_lcd.h"
#include "display/serpar_lcd.h"
#include "display/uart_layer.h"
#include "display/vfd.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/ports.h"

namespace fs = std::filesystem;

namespace {

// The parallel kinds' counting loops: CharDelay 40 and ControlDelay 120
// iterations, a usual tuning for an HD44780 on a fast PC.
constexpr int kCharDelay = 40;
constexpr int kControlDelay = 120;
constexpr int kSerparDelay = 10;
constexpr int kBaud = 9600;
constexpr double kGoal = 1.05;

enum Kind { kHd44780, kSerial, kSerpar, kVfd, kGameboy, kKinds };

struct KindInfo {
  const char* name;
  const char* device;  // the attachment's name
  bool serial;
};
const KindInfo kInfo[kKinds] = {
    {"HD44780 parallel", "hd44780", false}, {"serial module 9600", "lcd-serial", true},
    {"Serial-Parallel", "serpar", false},   {"VFD", "vfd", false},
    {"Gameboy", "gameboy", false},
};

std::string Header() { return "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Panel\r\n\r\n[Panel]\r\n"; }

std::string ConfigText(Kind kind) {
  const std::string delays =
      "CharDelay=" + std::to_string(kCharDelay) + "\r\nControlDelay=" + std::to_string(kControlDelay) + "\r\n";
  const std::string wiring = "LPTPort=888\r\nRS_Pin=16\r\nRW_Pin=14\r\nEnable_Pin=1\r\n";
  // The usual serial backpack command set (prefix FEh, clear 58h, go to 47h
  // with column and row from 1, custom character 4Eh).
  const std::string commands =
      "CommandChar=254\r\nClearScreen=88\r\nGotoXYOffset=0\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\n"
      "ShowCursor=74\r\nHideCursor=75\r\nblinkOn=83\r\nblinkoff=84\r\nCustomChar=78\r\nCustomCharStart=0\r\n";
  switch (kind) {
    case kHd44780:
      return Header() + "LCDType=1\r\n" + wiring + "Enable_Pin2=0\r\n4bit=0\r\n" + delays +
             "Line1Offset=0\r\nLine2Offset=64\r\nLine3Offset=20\r\nLine4Offset=84\r\n";
    case kSerial:
      return Header() + "LCDType=2\r\nComport=1\r\nBaudRate=" + std::to_string(kBaud) +
             "\r\nStopbits=1\r\nUseNormalCustom=0\r\nInitString=\r\n" + commands;
    case kSerpar:
      return Header() + "LCDType=6\r\nLPTPort=888\r\nControlDelay=" + std::to_string(kSerparDelay) + "\r\n" +
             commands;
    case kVfd: return Header() + "LCDType=4\r\n" + wiring + delays;
    case kGameboy: return Header() + "LCDType=3\r\n";
    default: return "";
  }
}

// The menu a redraw shows: four lines of 20 characters.
const char* const kMenu[4] = {"Start Menu       1/9", "> Search by Artist  ", "  Search by Title   ",
                              "  Browse Playlists  "};

void Redraw() {
  LcdClear();
  for (uint8_t line = 1; line <= 4; ++line) LcdWriteLine(line, kMenu[line - 1]);
}

// ---- What went over the wire ------------------------------------------------------

// A recorder on the ports of LPT1: every register write, read back as
// latched (the Gameboy driver reads the data register back).
struct Recorder {
  uint8_t latched[3] = {};
  std::vector<std::pair<uint16_t, uint8_t>> writes;
};
Recorder gRecorder;

uint8_t RecorderRead(void*, uint16_t port) { return gRecorder.latched[(port - 0x378) % 3]; }
void RecorderWrite(void*, uint16_t port, uint8_t value) {
  gRecorder.latched[(port - 0x378) % 3] = value;
  gRecorder.writes.push_back({port, value});
}

// The serial module's record with a count of the bytes it received.
uint32_t gSerialBytes = 0;
void CountingSerialWrite(uint8_t port, uint8_t byte) {
  ++gSerialBytes;
  kAttachLcdSerial.serialWrite(port, byte);
}
Attachment CountingLcdSerial() {
  Attachment a = kAttachLcdSerial;
  a.serialWrite = CountingSerialWrite;
  return a;
}
const Attachment kCountingLcdSerial = CountingLcdSerial();

struct Wire {
  uint32_t bytes = 0;
  double floorUs = 0;
};

double LoopUs(uint32_t n) { return double(n) * MachineSettings().loopNs / 1000.0; }

// The bus cycles of an 8-bit HD44780-style wiring (RS 16, E 1), each with
// its pause by the kind's protocol.
Wire BusCycles(bool vfd) {
  Wire w;
  uint8_t data = 0;
  bool e = false, rs = false;
  for (const auto& [port, value] : gRecorder.writes) {
    if (port == 0x378) {
      data = value;
      continue;
    }
    if (port != 0x37A) continue;
    const bool eNow = ParallelPinLevelOf(data, value, 1);
    if (e && !eNow) {
      ++w.bytes;
      if (rs) {
        w.floorUs += LoopUs(kCharDelay);
      } else {
        w.floorUs += LoopUs(kControlDelay);
        if (!vfd && data == 0x01) w.floorUs += LoopUs(kCharDelay) + 2000;
        if (!vfd && (data & 0x80)) w.floorUs += 2000;
      }
    }
    e = eNow;
    rs = ParallelPinLevelOf(data, value, 16);
  }
  return w;
}

// The Serial-Parallel frames: the frame line (pin 2) low, then high again.
Wire SerparFrames() {
  Wire w;
  bool frame = true;
  for (const auto& [port, value] : gRecorder.writes) {
    if (port != 0x378) continue;
    const bool now = (value & 0x01) != 0;
    if (!frame && now) ++w.bytes;
    frame = now;
  }
  w.floorUs = w.bytes * 26 * LoopUs(kSerparDelay);
  return w;
}

// The Gameboy's bytes: eight rising edges of the clock (pin 3) each.
Wire GameboyBytes() {
  Wire w;
  bool clock = false;
  uint32_t edges = 0;
  for (const auto& [port, value] : gRecorder.writes) {
    if (port != 0x378) continue;
    const bool now = (value & 0x02) != 0;
    if (!clock && now) ++edges;
    clock = now;
  }
  w.bytes = edges / 8;
  w.floorUs = w.bytes * 56000.0;
  return w;
}

// ---- One kind on its emulated device ------------------------------------------------

struct Result {
  bool ran = false;
  bool glassOk = false;
  uint32_t bytes = 0;
  double emulatedMs = 0;  // the driver's time on the platform clock
  double lineMs = 0;      // line time the emulated port does not spend
  double floorMs = 0;
  double RedrawMs() const { return emulatedMs + lineMs; }
  double Ratio() const { return floorMs > 0 ? RedrawMs() / floorMs : 0; }
};
Result gResults[kKinds];

fs::path gFolder;

void ResetDisplay() {
  if (LcdType == 2)
    for (UartPortState& s : LcdUart.port)
      if (s.inUse) UartClose(LcdUart, uint8_t(&s - LcdUart.port + 1));
  AttachmentDetachAll();
  LcdReset();
  ParLcdReset();
  SpLcdReset();
  VfdLcdReset();
  GbLcdReset();
  SerLcdReset();
}

// Starts the machine with `kind`'s device on LPT1 or COM1 and the display
// configured and initialised.
void StartKind(Kind kind) {
  ResetDisplay();
  std::ofstream(gFolder / "velklcd.cfg", std::ios::binary | std::ios::trunc) << ConfigText(kind);
  MachineSettingsRecord settings;
  settings.virtualClock = true;
  settings.drives = "C=" + gFolder.string();
  settings.lpt[0] = kInfo[kind].serial ? "" : kInfo[kind].device;
  MachineSettings() = settings;
  std::string error;
  if (!MachineStartFromRecord(error) ||
      (kInfo[kind].serial && !UartAttach(1, kCountingLcdSerial, "", error))) {
    std::fprintf(stderr, "machine start: %s\n", error.c_str());
    std::exit(1);
  }
  LcdLoadConfig();
  LcdInit();
  Redraw();  // the menu before, as velk has drawn one
}

bool GlassShowsMenu() {
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  std::string want;
  for (const char* line : kMenu) want += std::string(line) + "\n";
  return bytes == want;
}

void BM_Redraw(benchmark::State& state) {
  const Kind kind = Kind(state.range(0));
  StartKind(kind);
  Result& r = gResults[kind];
  gSerialBytes = 0;
  for (auto _ : state) {
    const uint64_t before = ClockNowUs();
    Redraw();
    const uint64_t after = ClockNowUs();
    r.emulatedMs = double(after - before) / 1000.0;
    state.SetIterationTime(double(after - before) / 1e6);
  }
  r.glassOk = GlassShowsMenu();
  Wire w;
  if (kInfo[kind].serial) {
    w.bytes = gSerialBytes;
    w.floorUs = w.bytes * 10.0 * 1e6 / kBaud;
    r.lineMs = w.floorUs / 1000.0;
  } else {
    // The same redraw again, its register writes recorded instead.
    gRecorder = Recorder{};
    PortAttach(0x378, 3, PortDevice{RecorderRead, RecorderWrite, nullptr});
    gRecorder.latched[0] = In(0x378);
    Redraw();
    w = kind == kSerpar ? SerparFrames() : kind == kGameboy ? GameboyBytes() : BusCycles(kind == kVfd);
  }
  r.bytes = w.bytes;
  r.floorMs = w.floorUs / 1000.0;
  r.ran = true;
  state.counters["bytes"] = r.bytes;
  state.counters["floor_ms"] = r.floorMs;
  state.counters["ratio"] = r.Ratio();
  state.SetLabel(kInfo[kind].name);
}

BENCHMARK(BM_Redraw)
    ->DenseRange(0, kKinds - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::random_device seed;
  gFolder = fs::temp_directory_path() / ("velk-bench-" + std::to_string(seed()));
  fs::create_directories(gFolder);
  benchmark::RunSpecifiedBenchmarks();
  ResetDisplay();
  std::error_code ec;
  fs::remove_all(gFolder, ec);

  std::printf("\nOne full 4x20 redraw in emulated time (one run: emulated time is exact)\n");
  std::printf("%-20s %6s %12s %10s %10s %10s %7s %6s\n", "kind", "bytes", "emulated ms", "line ms", "redraw ms",
              "floor ms", "ratio", "goal");
  bool met = true;
  for (int k = 0; k < kKinds; ++k) {
    const Result& r = gResults[k];
    if (!r.ran) continue;
    const bool ok = r.glassOk && r.floorMs > 0 && r.Ratio() <= kGoal;
    met = met && ok;
    std::printf("%-20s %6u %12.3f %10.3f %10.3f %10.3f %7.3f %6.2f %s%s\n", kInfo[k].name, r.bytes, r.emulatedMs,
                r.lineMs, r.RedrawMs(), r.floorMs, r.Ratio(), kGoal, ok ? "met" : "MISSED",
                r.glassOk ? "" : " (the glass does not show the menu)");
  }
  benchmark::Shutdown();
  return met ? 0 : 2;
}
