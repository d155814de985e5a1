// The display modules' registers in the shared machine block, written out of
// range by another program while the module is driven: each module (HD44780,
// Serial-Parallel, VFD, Gameboy, serial module) keeps taking bytes and shows a
// glass of its size, and touches no other device's registers. A table of
// registers set out of range after attach and again between writes, and a
// loop of random bytes over each module's registers between operations (fixed
// seed); the sanitizer build runs both without a report.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/displays/gameboy.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/hd44780.h"
#include "devices/displays/lcd_serial.h"
#include "devices/displays/serial_commands.h"
#include "devices/displays/serpar.h"
#include "devices/displays/vfd.h"
#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"

namespace {

// ---- Driving each module as its driver does -----------------------------------

// A bus cycle on the default wiring of the HD44780 and the VFD (RS pin 16,
// R/W pin 14 held low, E pin 1, a second E on pin 17 held low): the byte on
// D0-D7, E up, E down. Bit 8 of `v` is RS.
void BusCycle(uint16_t v) {
  const uint8_t rest = uint8_t(0x02 | 0x08 | (v & 0x100 ? 0x04 : 0));
  Out(0x378, uint8_t(v));
  Out(0x37A, rest);
  Out(0x37A, uint8_t(rest | 0x01));
}

// One byte to the Serial-Parallel module: frame low, the bits on pin 14
// clocked on pin 1, frame high.
void SerparByte(uint16_t v) {
  Out(0x378, 0);
  for (int bit = 7; bit >= 0; --bit) {
    const uint8_t data = (v >> bit) & 1 ? 0 : 2;
    Out(0x37A, uint8_t(data | 1));
    Out(0x37A, data);
    Out(0x37A, uint8_t(data | 1));
  }
  Out(0x378, 1);
}

// One byte to the Gameboy: each bit on pin 2, clocked on pin 3.
void GameboyByte(uint16_t v) {
  for (int bit = 7; bit >= 0; --bit) {
    const uint8_t b = (v >> bit) & 1;
    Out(0x378, b);
    Out(0x378, uint8_t(b | 2));
  }
}

// One byte through COM1's UART (set to 19200 8N1 by the module's start).
void SerialByte(uint16_t v) { Out(0x3F8, uint8_t(v)); }

void SerialLine() {
  Out(0x3FB, 0x80);
  Out(0x3F8, 6);
  Out(0x3F9, 0);
  Out(0x3FB, 0x03);
}

// A stream that reaches every command of the common serial set: clear, text,
// a position, cursor and blink, a custom character, an unknown command.
std::vector<uint16_t> SerialSetStream() {
  std::vector<uint16_t> s = {0xFE, 0x58, 'a', 'b', 0xFE, 0x47, 3, 2, 'c', 0xFE, 0x4A, 0xFE, 0x53, 0xFE, 0x4E, 3};
  for (int r = 0; r < 8; ++r) s.push_back(uint16_t(0x11 + r));
  for (uint16_t b : {3, 0xFE, 0x99, int('k'), 0xFE, 0x47, 0xFF, 0xFF, int('x'), 0xFE, 0x4B, 0xFE, 0x54}) s.push_back(b);
  return s;
}

// The Serial-Parallel module's stream as its driver sends it: escapes for
// the command bytes, a broken escape, the start command.
std::vector<uint16_t> SerparStream() {
  std::vector<uint16_t> s;
  for (uint16_t b : SerialSetStream()) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      s.push_back(b);
      continue;
    }
    const std::string e = "\\" + std::string(1, char('0' + b / 100)) + char('0' + b / 10 % 10) + char('0' + b % 10);
    for (char ch : e) s.push_back(uint8_t(ch));
  }
  for (char ch : std::string("\\12x\\4")) s.push_back(uint8_t(ch));
  s.push_back(4);
  return s;
}

// ---- The modules --------------------------------------------------------------

// A display module under test: how it is started, where its registers are,
// what makes them reach the emulation again after random bytes, and the
// bytes its driver sends.
struct Module {
  const char* name;
  std::function<void(SimPc&)> settings;
  uint8_t* (*area)();
  size_t size;
  void (*reach)();  // present, on the port the test drives
  void (*send)(uint16_t);
  std::vector<uint16_t> stream;
  std::string (*lineText)(uint8_t line);
  uint8_t maxColumns;
};

uint8_t* LcdArea() { return reinterpret_cast<uint8_t*>(&Devices().lcd); }
uint8_t* SerparArea() { return reinterpret_cast<uint8_t*>(&Devices().serpar); }
uint8_t* VfdArea() { return reinterpret_cast<uint8_t*>(&Devices().vfd); }
uint8_t* GameboyArea() { return reinterpret_cast<uint8_t*>(&Devices().gameboy); }
uint8_t* SerialArea() { return reinterpret_cast<uint8_t*>(&Devices().lcdSerial); }

const std::vector<Module>& Modules() {
  static const std::vector<Module> modules = {
      {"hd44780", [](SimPc& pc) { pc.Settings().lpt[0] = "hd44780"; }, LcdArea, sizeof(Hd44780Panel),
       [] { Devices().lcd.present = 1, Devices().lcd.lpt = 1; }, BusCycle,
       // 2-line mode, display, cursor and blink on, text, both shifts, shift
       // on write, CGRAM rows, a DDRAM address, cursor moves, home, 4-bit mode
       // and back (its nibbles 3, 3), clear.
       {0x38, 0x0F, 0x06, 0x141, 0x142, 0x18, 0x1C, 0x18, 0x07, 0x143, 0x05, 0x144, 0x06, 0x48, 0x11F, 0x111,
        0x11F, 0xC5, 0x145, 0x10, 0x14, 0x146, 0x02, 0x28, 0x30, 0x30, 0x38, 0x147, 0x01, 0x148},
       Hd44780LineText, 40},
      {"serpar", [](SimPc& pc) { pc.Settings().lpt[0] = "serpar"; }, SerparArea, sizeof(SerparModule),
       [] { Devices().serpar.present = 1, Devices().serpar.lpt = 1; }, SerparByte, SerparStream(), SerparLineText, 40},
      {"vfd", [](SimPc& pc) { pc.Settings().lpt[0] = "vfd"; }, VfdArea, sizeof(VfdModule),
       [] { Devices().vfd.present = 1, Devices().vfd.lpt = 1; }, BusCycle,
       // Reset, text, a position, cursor on, custom character rows, normal
       // mode, home.
       {0x1F, 0x141, 0x142, 0x10, 0x05, 0x143, 0x13, 0x48, 0x11F, 0x111, 0x11F, 0x11, 0x02, 0x144, 0x14, 0x10, 0xFF,
        0x145},
       VfdLineText, 40},
      {"gameboy", [](SimPc& pc) { pc.Settings().lpt[0] = "gameboy"; }, GameboyArea, sizeof(GameboyScreen),
       [] { Devices().gameboy.present = 1, Devices().gameboy.lpt = 1; }, GameboyByte,
       // Clear, a string, a row, a position, one character, a position off
       // the screen.
       {0, 2, 'H', 'i', 1, 7, 2, 'x', 3, 5, 9, 4, 'Z', 3, 30, 200, 4, 'q', 2, 'y'}, GameboyLineText, 20},
      {"lcd-serial",
       [](SimPc& pc) {
         pc.Settings().lpt[0] = "";
         pc.Settings().com[0] = "lcd-serial";
       },
       SerialArea, sizeof(SerialLcdModule), [] { Devices().lcdSerial.present = 1, Devices().lcdSerial.com = 1; },
       SerialByte, SerialSetStream(), LcdSerialLineText, 80},
  };
  return modules;
}

const Module& ModuleNamed(const std::string& name) {
  for (const Module& m : Modules())
    if (name == m.name) return m;
  throw std::runtime_error("no module " + name);
}

class DisplayRegistersTest : public ::testing::Test {
 protected:
  void Start(const Module& m) {
    UartDetachAll();
    m.settings(pc);
    pc.Start();
    if (std::string(m.name) == "lcd-serial") SerialLine();
    module = &m;
  }
  void TearDown() override { UartDetachAll(); }

  // The registers of every other device, to see that none changes.
  void Snapshot() { std::memcpy(&before, &Devices(), sizeof before); }
  // The bytes of the device area but the module's own, the ports' registers
  // and the glass stamps (which the drive changes) as they were.
  bool OthersUntouched() const {
    DeviceArea now;
    std::memcpy(&now, &Devices(), sizeof now);
    std::memcpy(now.lpt, before.lpt, sizeof now.lpt);
    std::memcpy(now.com, before.com, sizeof now.com);
    std::memcpy(&now.glassWrites, &before.glassWrites, sizeof now.glassWrites);
    const size_t at = size_t(module->area() - reinterpret_cast<uint8_t*>(&Devices()));
    std::memcpy(reinterpret_cast<uint8_t*>(&now) + at, reinterpret_cast<const uint8_t*>(&before) + at, module->size);
    return std::memcmp(&now, &before, sizeof now) == 0;
  }

  // What a user sees, through the table and the module: a glass of the
  // module's size, a cursor on it, a dump of its lines.
  void ExpectGlassWhole(const std::string& what) {
    GlassRecord glass;
    const bool shown = AttachmentFillGlass(glass, 409);
    if (shown) {
      EXPECT_GE(glass.lines, 1) << what;
      EXPECT_LE(glass.lines, 4) << what;
      EXPECT_GE(glass.columns, 1) << what;
      EXPECT_LE(glass.columns, module->maxColumns) << what;
      EXPECT_LE(glass.cursorLine, glass.lines) << what;
      EXPECT_LE(glass.cursorColumn, glass.columns) << what;
      EXPECT_EQ(GlassRender(glass).size(), size_t(glass.lines) + 2) << what;
    }
    // The dump of the same glass: a line of its columns each (the bytes may
    // hold line ends of their own; the UTF-8 form has none).
    std::string bytes, utf8;
    AttachmentDumpGlass(bytes, utf8);
    if (shown) EXPECT_EQ(bytes.size(), size_t(glass.lines) * (glass.columns + 1u)) << what;
    size_t lines = 0;
    for (char ch : utf8) lines += ch == '\n';
    EXPECT_LE(lines, 4u) << what;
    EXPECT_LE(bytes.size(), 4u * (module->maxColumns + 1u)) << what;
    for (uint8_t line = 0; line <= 5; ++line)
      EXPECT_LE(module->lineText(line).size(), module->maxColumns) << what << " line " << int(line);
    EXPECT_TRUE(OthersUntouched()) << what << ": another device's registers changed";
  }

  SimPc pc;
  const Module* module = nullptr;
  DeviceArea before{};
};

// ---- Registers out of range, a table per module --------------------------------

struct Case {
  const char* what;
  std::function<void()> set;
};

// Each case: the registers set after attach, half the driver's stream, set
// again, the rest; then the glass, the dumps and the lines.
void RunCases(const char* name, const std::vector<Case>& cases,
              const std::function<void(const Module&)>& start, const std::function<void(const std::string&)>& check) {
  const Module& m = ModuleNamed(name);
  for (const Case& c : cases) {
    start(m);
    c.set();
    const size_t half = m.stream.size() / 2;
    for (size_t i = 0; i < m.stream.size(); ++i) {
      if (i == half) c.set();
      m.send(m.stream[i]);
    }
    check(std::string(name) + ": " + c.what);
    c.set();
    check(std::string(name) + ": " + c.what + ", read as set");
  }
}

#define RUN_CASES(name, ...)                                                                        \
  RunCases(name, __VA_ARGS__, [this](const Module& m) { Start(m), Snapshot(); },           \
           [this](const std::string& what) { ExpectGlassWhole(what); })

Hd44780Panel& Lcd() { return Devices().lcd; }

TEST_F(DisplayRegistersTest, Hd44780RegistersOutOfRange) {
  RUN_CASES("hd44780",
            {
                {"display shift -1", [] { Lcd().ctrl[0].displayShift = -1; }},
                {"display shift -128", [] { Lcd().ctrl[0].displayShift = -128; }},
                {"display shift 80", [] { Lcd().ctrl[0].displayShift = 80; }},
                {"display shift 127", [] { Lcd().ctrl[0].displayShift = 127; }},
                {"no lines", [] { Lcd().lines = 0; }},
                {"3 lines", [] { Lcd().lines = 3; }},
                {"255 lines", [] { Lcd().lines = 255; }},
                {"length 0", [] { Lcd().length = 0; }},
                {"length 41", [] { Lcd().length = 41; }},
                {"length 255", [] { Lcd().length = 255; }},
                {"4x255 with two controllers, the second shifted -5",
                 [] { Lcd().lines = 4, Lcd().length = 255, Lcd().ctrl[1].displayShift = -5; }},
                {"port 4", [] { Lcd().lpt = 4; }},
                {"pins 18 and 255", [] { Lcd().pinRs = 18, Lcd().pinE = 255, Lcd().pinE2 = 200; }},
                {"DDRAM address FFh", [] { Lcd().ctrl[0].addr = 0xFF, Lcd().ctrl[0].addrIsCg = 0; }},
                {"CGRAM address FFh", [] { Lcd().ctrl[0].addr = 0xFF, Lcd().ctrl[0].addrIsCg = 1; }},
                {"counter kind 7", [] { Lcd().ctrl[0].addrIsCg = 7; }},
                {"half a byte pending with FFh", [] { Lcd().ctrl[0].nibblePending = 9, Lcd().ctrl[0].nibbleHigh = 0xFF; }},
                {"line mode 5", [] { Lcd().ctrl[0].twoLines = 5; }},
                {"port's attachment 200", [] { Devices().lpt[0].attached = 200; }},
                {"port's attachment one past the table", [] { Devices().lpt[0].attached = AttachmentCount(); }},
            });
}

SerparModule& Serpar() { return Devices().serpar; }

TEST_F(DisplayRegistersTest, SerparRegistersOutOfRange) {
  RUN_CASES("serpar",
            {
                {"no lines", [] { Serpar().lines = 0; }},
                {"255 lines", [] { Serpar().lines = 255; }},
                {"length 0", [] { Serpar().length = 0; }},
                {"length 255", [] { Serpar().length = 255; }},
                {"4x64 (a size of 0 in a byte)", [] { Serpar().lines = 4, Serpar().length = 64; }},
                {"cursor 255", [] { Serpar().cursor = 255; }},
                {"escape length 4", [] { Serpar().escLen = 4; }},
                {"escape length 255", [] { Serpar().escLen = 255; }},
                {"step 8", [] { Serpar().expect = kSerialCommandSteps; }},
                {"step 255", [] { Serpar().expect = 255; }},
                {"opening index 200 of 200",
                 [] { Serpar().expect = kSerialStepOpening, Serpar().argIndex = 200, Serpar().customCharLen = 200; }},
                {"opening of 255 bytes", [] { Serpar().customCharLen = 255; }},
                {"defining character 200, row 200",
                 [] { Serpar().expect = kSerialStepCharRows, Serpar().defining = 200, Serpar().argIndex = 200; }},
                {"port 0", [] { Serpar().lpt = 0; }},
            });
}

VfdModule& Vfd() { return Devices().vfd; }

TEST_F(DisplayRegistersTest, VfdRegistersOutOfRange) {
  RUN_CASES("vfd",
            {
                {"no lines", [] { Vfd().lines = 0; }},
                {"255 lines", [] { Vfd().lines = 255; }},
                {"length 0", [] { Vfd().length = 0; }},
                {"length 255", [] { Vfd().length = 255; }},
                {"4x64 (a size of 0 in a byte)", [] { Vfd().lines = 4, Vfd().length = 64; }},
                {"cursor 255", [] { Vfd().cursor = 255; }},
                {"character address 1", [] { Vfd().cgAddr = 1; }},
                {"character address 3Fh", [] { Vfd().cgAddr = 0x3F; }},
                {"character address FFh", [] { Vfd().cgAddr = 0xFF; }},
                {"position next 7", [] { Vfd().positionNext = 7; }},
                {"pins 200", [] { Vfd().pinRs = 200, Vfd().pinE = 200, Vfd().pinRw = 200; }},
                {"port 255", [] { Vfd().lpt = 255; }},
            });
}

GameboyScreen& Gameboy() { return Devices().gameboy; }

TEST_F(DisplayRegistersTest, GameboyRegistersOutOfRange) {
  RUN_CASES("gameboy",
            {
                {"row 255", [] { Gameboy().row = 255; }},
                {"column 255", [] { Gameboy().column = 255; }},
                {"row 18, column 20", [] { Gameboy().row = 18, Gameboy().column = 20; }},
                {"bits 200", [] { Gameboy().bits = 200; }},
                {"message 200", [] { Gameboy().message = 200; }},
                {"argument 200 of a position", [] { Gameboy().message = 3, Gameboy().argIndex = 200; }},
                {"last edge in the future", [] { Gameboy().lastEdgeUs = ~uint64_t(0); }},
                {"port 9", [] { Gameboy().lpt = 9; }},
            });
}

SerialLcdModule& Serial() { return Devices().lcdSerial; }

TEST_F(DisplayRegistersTest, SerialModuleRegistersOutOfRange) {
  RUN_CASES("lcd-serial",
            {
                {"no lines", [] { Serial().lines = 0; }},
                {"255 lines", [] { Serial().lines = 255; }},
                {"length 0", [] { Serial().length = 0; }},
                {"length 81", [] { Serial().length = 81; }},
                {"length 255", [] { Serial().length = 255; }},
                {"cursor line 0", [] { Serial().cursorLine = 0; }},
                {"cursor line 255", [] { Serial().cursorLine = 255; }},
                {"cursor column 0", [] { Serial().cursorColumn = 0; }},
                {"cursor column 255", [] { Serial().cursorColumn = 255; }},
                {"step 200", [] { Serial().state = 200; }},
                {"opening index 200 of 200",
                 [] { Serial().state = kSerialStepOpening, Serial().got = 200, Serial().customCharLength = 200; }},
                {"opening of 255 bytes", [] { Serial().customCharLength = 255; }},
                {"defining character 200, row 200",
                 [] { Serial().state = kSerialStepCharRows, Serial().defining = 200, Serial().got = 200; }},
                {"port 0", [] { Serial().com = 0; }},
            });
}

// A register out of range gives garbage on the glass, but the module keeps
// working: driven on after the registers are whole again, it shows its text.
TEST_F(DisplayRegistersTest, TheModuleWorksOnOnceItsRegistersAreWhole) {
  Start(ModuleNamed("serpar"));
  Serpar().lines = 4;
  Serpar().length = 64;
  for (char ch : std::string("junk")) SerparByte(uint8_t(ch));
  Serpar().lines = 2;
  Serpar().length = 8;
  for (char ch : std::string("\\254\\088ok")) SerparByte(uint8_t(ch));
  EXPECT_EQ(SerparLineText(1), "ok      ");

  Start(ModuleNamed("hd44780"));
  for (uint16_t b : {0x38, 0x0C, 0x06, 0x01}) BusCycle(b);
  Lcd().ctrl[0].displayShift = -3;
  BusCycle(0x141);
  Lcd().ctrl[0].displayShift = 0;
  BusCycle(0x02);
  for (uint16_t b : {0x16F, 0x16B}) BusCycle(b);
  EXPECT_EQ(Hd44780LineText(1).substr(0, 2), "ok");
}

// ---- Random bytes over the registers ------------------------------------------------

// Between operations (bytes the driver sends, stray port writes, the glass
// and the dumps), random bytes over a module's registers: now the whole
// record, now a few bytes of it; mostly left reaching the emulation, so that
// the bytes go on through its states. Fixed seed; a few thousand rounds a
// module.
TEST_F(DisplayRegistersTest, RandomBytesOverTheRegistersBetweenOperations) {
  uint32_t seed = 20240611;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  for (const Module& m : Modules()) {
    Start(m);
    Snapshot();
    for (int round = 0; round < 3000; ++round) {
      uint8_t* area = m.area();
      const uint8_t kind = next();
      if (kind < 16) {
        for (size_t i = 0; i < m.size; ++i) area[i] = next();
      } else {
        for (int n = next() % 4; n >= 0; --n) area[(size_t(next()) << 8 | next()) % m.size] = next();
      }
      if (kind % 8 != 0) m.reach();
      if (kind % 32 == 1) Devices().lpt[0].attached = next();
      for (int n = next() % 8; n >= 0; --n) {
        const uint8_t op = next();
        if (op < 160) m.send(m.stream[next() % m.stream.size()]);
        else if (op < 200) m.send(uint16_t(next() | (next() & 1) << 8));
        else if (op < 240) Out(op & 1 ? 0x37A : 0x378, next());
        else m.send(uint16_t(next()));
      }
      if (kind % 4 == 0) {
        ExpectGlassWhole(std::string(m.name) + " round " + std::to_string(round));
        if (HasFailure()) return;
      }
    }
    Devices().lpt[0].attached = before.lpt[0].attached;
  }
}

}  // namespace
