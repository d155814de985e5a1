// The serial display driver, driven through the display front and watched on
// the emulated serial module (what its glass shows) or on a recorder of the
// bytes and modem-line changes the UART put on the line, with their times.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/lcd_serial.h"
#include "devices/serial/attach_tty.h"
#include "display/lcd.h"
#include "display/serial_lcd.h"
#include "platform/machine/clock.h"
#include "tests/support/sim_pc.h"

namespace {

// ---- A velklcd.cfg with a serial section ------------------------------------------

using Keys = std::map<std::string, std::string>;

// The usual backpack command set on COM1, overridden key by key ("" leaves
// a key out).
std::string SerialConfig(const Keys& changes, int lines = 4, int length = 20) {
  Keys k = {{"LCDType", "2"},      {"Comport", "1"},     {"BaudRate", "19200"}, {"Stopbits", "1"},
            {"CommandChar", "254"}, {"ClearScreen", "88"}, {"GotoXYOffset", "0"}, {"GotoXY", "71"},
            {"StartRow", "1"},      {"StartColumn", "1"},  {"ShowCursor", "74"},  {"HideCursor", "75"},
            {"blinkOn", "83"},      {"blinkoff", "84"},    {"CustomChar", "78"},  {"UseNormalCustom", "0"},
            {"CustomCharStart", "0"}};
  for (const auto& [key, value] : changes) k[key] = value;
  std::string s = "[LCD Settings]\r\nlcdlines=" + std::to_string(lines) + "\r\nlcdlength=" + std::to_string(length) +
                  "\r\nLCD=Module\r\n\r\n[Module]\r\n";
  for (const auto& [key, value] : k)
    if (!value.empty()) s += key + "=" + value + "\r\n";
  return s;
}

// ---- A recorder on a serial port --------------------------------------------------

struct LineEvent {
  bool modem;        // a change of the modem lines, else a byte
  uint8_t value;     // the byte, or bit 0 DTR and bit 1 RTS
  uint64_t atUs;
};
std::vector<LineEvent> gLine;

void RecordByte(uint8_t, uint8_t byte) { gLine.push_back({false, byte, ClockNowUs()}); }
void RecordModem(uint8_t, uint8_t lines) { gLine.push_back({true, lines, ClockNowUs()}); }

const Attachment kRecorder = {
    .name = "recorder",
    .form = "recorder",
    .ports = kAttachSerial,
    .serialWrite = RecordByte,
    .serialModemControl = RecordModem,
};

std::vector<int> Bytes() {
  std::vector<int> out;
  for (const LineEvent& e : gLine)
    if (!e.modem) out.push_back(e.value);
  return out;
}

class SerialLcdTest : public ::testing::Test {
 protected:
  // The module emulated on COM1, obeying the configuration's command set.
  void StartModule(const std::string& config) {
    pc.WriteFile("velklcd.cfg", config);
    pc.Settings().lpt[0] = "";
    pc.Settings().com[0] = "lcd-serial";
    pc.Start();
    LcdLoadConfig();
  }
  // The recorder on COM `com` instead.
  void StartRecorder(const std::string& config, uint8_t com = 1) {
    pc.WriteFile("velklcd.cfg", config);
    pc.Settings().lpt[0] = "";
    pc.Start();
    std::string error;
    ASSERT_TRUE(UartAttach(com, kRecorder, "", error)) << error;
    gLine.clear();
    LcdLoadConfig();
  }
  void TearDown() override {
    for (UartPortState& s : LcdUart.port)
      if (s.inUse) UartClose(LcdUart, uint8_t(&s - LcdUart.port + 1));
    UartDetachAll();
  }
  std::string Line(uint8_t n) { return LcdSerialLineText(n); }
  SimPc pc;
};

std::string Pad(const std::string& s, size_t n = 20) { return s + std::string(n - s.size(), ' '); }

constexpr uint8_t kArrow[8] = {0, 4, 2, 31, 2, 4, 0, 0};

void DefineArrow(uint8_t n) {
  LcdDefineChar(n, kArrow[0], kArrow[1], kArrow[2], kArrow[3], kArrow[4], kArrow[5], kArrow[6], kArrow[7]);
}

// ---- What the glass shows, in each addressing form ----------------------------

struct Form {
  const char* name;
  Keys keys;
};

void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

class SerialFormTest : public SerialLcdTest, public ::testing::WithParamInterface<Form> {};

// Whatever the module's command bytes, the same calls give the same glass:
// the driver and the module agree on the prefix, clear, both position forms
// counted from 0 or 1, the cursor and custom characters.
TEST_P(SerialFormTest, GlassShowsWhatWasWritten) {
  StartModule(SerialConfig(GetParam().keys));
  LcdInit();
  LcdClear();
  DefineArrow(2);
  LcdWriteLine(1, "Start Menu");
  LcdWriteLine(2, std::string("Arrow \x02 here", 12));
  LcdWriteLine(4, "Line four");
  LcdGotoXY(3, 5);
  LcdWriteText("mid");
  LcdCursorOn();
  EXPECT_EQ(Line(1), Pad("Start Menu"));
  EXPECT_EQ(Line(2), Pad(std::string("Arrow \x02 here", 12)));
  EXPECT_EQ(Line(3), Pad("    mid"));
  EXPECT_EQ(Line(4), Pad("Line four"));
  const SerialLcdModule& m = LcdSerialModule();
  EXPECT_EQ(std::vector<uint8_t>(m.custom[2], m.custom[2] + 8), std::vector<uint8_t>(kArrow, kArrow + 8));
  GlassRecord glass;
  ASSERT_TRUE(AttachmentFillGlass(glass, 0));
  EXPECT_EQ(glass.label, "Serial 4x20");
  EXPECT_EQ(glass.cursorLine, 3);
  EXPECT_EQ(glass.cursorColumn, 8);
  EXPECT_TRUE(glass.cursorOn);
  EXPECT_TRUE(glass.blinkOn);
  LcdCursorOff();
  ASSERT_TRUE(AttachmentFillGlass(glass, 0));
  EXPECT_FALSE(glass.cursorOn);
  EXPECT_FALSE(glass.blinkOn);
  // A clear blanks the glass.
  LcdClear();
  for (uint8_t n = 1; n <= 4; ++n) EXPECT_EQ(Line(n), Pad("")) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SerialFormTest,
    ::testing::Values(
        Form{"column and row from 1", {}},
        Form{"column and row from 0", {{"StartRow", "0"}, {"StartColumn", "0"}}},
        Form{"linear from 0 with a go-to code", {{"GotoXYOffset", "128"}, {"StartRow", "0"}, {"StartColumn", "0"}}},
        Form{"linear from 1 without a go-to code",
             {{"GotoXYOffset", "128"}, {"GotoXY", "0"}, {"StartRow", "1"}, {"StartColumn", "1"}}},
        Form{"no prefix", {{"CommandChar", "0"}, {"ClearScreen", "12"}, {"GotoXY", "17"}, {"CustomChar", "25"},
                           {"ShowCursor", "19"}, {"HideCursor", "20"}, {"blinkOn", "21"}, {"blinkoff", "22"}}},
        Form{"normal custom opening", {{"UseNormalCustom", "1"}, {"CustomChar", ""}}},
        Form{"opening string and offsets",
             {{"CustomChar", "27#67"}, {"CustomCharOffset1", "1"}, {"CustomCharOffset2", "64"},
              {"CustomCharStart", "128"}}}),
    [](const ::testing::TestParamInfo<Form>& i) {
      std::string n;
      for (const char* c = i.param.name; *c; ++c) n += std::isalnum(uint8_t(*c)) ? *c : '_';
      return n;
    });

// A 4x40 glass: positions run past 255 in the linear form only on larger
// glasses, so row and column is what such a module takes; both lines 3 and
// 4 are reached.
TEST_F(SerialLcdTest, AFortyColumnGlassShowsEveryLine) {
  StartModule(SerialConfig({}, 4, 40));
  LcdInit();
  LcdClear();
  for (uint8_t n = 1; n <= 4; ++n) LcdWriteLine(n, "Line " + std::to_string(n));
  for (uint8_t n = 1; n <= 4; ++n) EXPECT_EQ(Line(n), Pad("Line " + std::to_string(n), 40));
}

// A title byte equal to the command prefix would make the module take the
// next bytes as a command; it goes out as a blank and the rest of the line
// stays in place. (With the A00 table, the default, code page 437's FEh is
// a "?" before the driver sees it; raw hands the driver the byte.)
TEST_F(SerialLcdTest, APrefixByteInATitleShowsAsABlank) {
  StartModule(SerialConfig({{"CharacterSet", "raw"}}));
  LcdInit();
  LcdClear();
  LcdWriteLine(1, "A\xFE" "XB");  // FEh then 58h: would be a clear
  LcdWriteLine(2, "next");
  EXPECT_EQ(Line(1), Pad("A XB"));
  EXPECT_EQ(Line(2), Pad("next"));
}

TEST_F(SerialLcdTest, ThroughTheA00TableAPrefixByteInATitleIsAQuestionMarkAlready) {
  StartModule(SerialConfig({}));
  LcdInit();
  LcdClear();
  LcdWriteLine(1, "A\xFE" "XB");
  EXPECT_EQ(Line(1), Pad("A?XB"));
}

// ---- Bytes on the line ----------------------------------------------------------

struct BytesCase {
  const char* name;
  Keys keys;
  void (*operation)();
  std::vector<int> bytes;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class SerialBytesTest : public SerialLcdTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(SerialBytesTest, SendsTheseBytes) {
  StartRecorder(SerialConfig(GetParam().keys));
  GetParam().operation();
  EXPECT_EQ(Bytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialBytesTest,
    ::testing::Values(
        BytesCase{"clear with prefix", {}, [] { LcdClear(); }, {254, 88}},
        BytesCase{"clear without prefix", {{"CommandChar", "0"}}, [] { LcdClear(); }, {88}},
        BytesCase{"row and column from 1", {}, [] { LcdGotoXY(2, 3); }, {254, 71, 3, 2}},
        BytesCase{"row and column from 0", {{"StartRow", "0"}, {"StartColumn", "0"}}, [] { LcdGotoXY(2, 3); },
                  {254, 71, 2, 1}},
        BytesCase{"go-to code 0 still sent", {{"GotoXY", "0"}, {"CommandChar", "0"}}, [] { LcdGotoXY(1, 1); },
                  {0, 1, 1}},
        BytesCase{"linear 4x20 from 0", {{"GotoXYOffset", "128"}, {"StartRow", "0"}, {"StartColumn", "0"}},
                  [] { LcdGotoXY(2, 1); }, {254, 71, 148}},
        BytesCase{"linear without go-to code",
                  {{"GotoXYOffset", "128"}, {"GotoXY", "0"}, {"StartRow", "0"}, {"StartColumn", "0"}},
                  [] { LcdGotoXY(4, 20); }, {254, 128 + 79}},
        BytesCase{"linear from 1", {{"GotoXYOffset", "128"}, {"StartRow", "1"}, {"StartColumn", "1"}},
                  [] { LcdGotoXY(1, 1); }, {254, 71, (128 + 20 + 1) % 256}},
        BytesCase{"cursor on", {}, [] { LcdCursorOn(); }, {254, 74, 254, 83}},
        BytesCase{"cursor off", {}, [] { LcdCursorOff(); }, {254, 75, 254, 84}},
        BytesCase{"custom characters shown from their start", {{"CustomCharStart", "128"}},
                  [] { LcdWriteText(std::string("a\x00\x07", 3)); }, {'a', 128, 135}},
        BytesCase{"custom characters disabled", {{"DisableCustomChar", "1"}},
                  [] {
                    LcdWriteText(std::string("a\x01" "b", 3));
                    DefineArrow(1);
                  },
                  {'a', 'b'}},
        BytesCase{"normal custom opening", {{"UseNormalCustom", "1"}, {"CustomCharOffset1", "1"}},
                  [] { DefineArrow(3); }, {254, 0x58, 4, 0, 4, 2, 31, 2, 4, 0, 0}},
        BytesCase{"the prefix byte in text", {{"CharacterSet", "raw"}}, [] { LcdWriteText("\xFE!"); }, {' ', '!'}},
        BytesCase{"no prefix: no byte of text is changed", {{"CommandChar", "0"}, {"CharacterSet", "raw"}},
                  [] { LcdWriteText("\xFE!"); }, {254, '!'}},
        BytesCase{"an ASCII prefix in text: still a blank after the table", {{"CommandChar", "124"}},
                  [] { LcdWriteText("|\x94"); }, {' ', 0xEF}},
        BytesCase{"code page 437 through the A00 table", {}, [] { LcdWriteText("\xE1\x82\x01"); },
                  {0xE2, 'e', 1}},
        BytesCase{"code page 437 through the A02 table", {{"CharacterSet", "A02"}},
                  [] { LcdWriteText("\xE1\x82\x01"); }, {0xDF, 0xE9, 1}},
        BytesCase{"text cut to the line", {}, [] { LcdWriteText(std::string(25, 'x')); },
                  std::vector<int>(20, 'x')}),
    [](const ::testing::TestParamInfo<BytesCase>& i) {
      std::string n;
      for (const char* c = i.param.name; *c; ++c) n += std::isalnum(uint8_t(*c)) ? *c : '_';
      return n;
    });

// A full redraw of the 4x20 glass waits for nothing but the transmitter,
// which the emulated UART always has empty: no pause of the driver's own.
TEST_F(SerialLcdTest, AFullRedrawAddsNoWaitOfItsOwn) {
  StartModule(SerialConfig({}));
  LcdInit();
  const uint64_t before = ClockNowUs();
  LcdClear();
  for (uint8_t n = 1; n <= 4; ++n) LcdWriteLine(n, std::string(20, char('0' + n)));
  EXPECT_EQ(ClockNowUs(), before);
  EXPECT_EQ(Line(4), std::string(20, '4'));
}

// "254#78": each opening byte and then 10 ms; then the number and the rows
// at once.
TEST_F(SerialLcdTest, TheCustomCharStringPausesAfterEachByte) {
  StartRecorder(SerialConfig({{"CommandChar", "0"}, {"CustomChar", "254#78"}, {"CustomCharOffset2", "32"}}));
  DefineArrow(5);
  EXPECT_EQ(Bytes(), (std::vector<int>{254, 78, 5, 32, 36, 34, 63, 34, 36, 32, 32}));
  ASSERT_EQ(gLine.size(), 11u);
  EXPECT_EQ(gLine[1].atUs - gLine[0].atUs, 10000u);
  EXPECT_EQ(gLine[2].atUs - gLine[1].atUs, 10000u);
  EXPECT_EQ(gLine[10].atUs, gLine[2].atUs);
}

// Byte strings: "#" numbers modulo 256, an empty or malformed number is 0,
// a text that does not start with "#" sends nothing.
TEST_F(SerialLcdTest, ByteStringsAreReadAsTheirNumbers) {
  StartRecorder(SerialConfig({}));
  const struct {
    const char* text;
    std::vector<int> bytes;
  } cases[] = {
      {"#27#64", {27, 64}}, {"#300", {44}}, {"#", {0}},  {"##7", {0, 7}}, {"#1x#2", {0, 2}},
      {"#-1#5", {0, 5}},    {"27#64", {}},  {"", {}},    {"#0", {0}},     {"#255#256", {255, 0}},
  };
  for (const auto& c : cases) {
    gLine.clear();
    SerSendByteString(c.text);
    EXPECT_EQ(Bytes(), c.bytes) << c.text;
  }
}

// Initialising: the format (8 data bits, no parity, the stop bits), DTR off
// for 200 ms, then the InitString bytes; a second initialisation keeps the
// port and only repeats the reset and the string.
TEST_F(SerialLcdTest, InitSetsTheFormatPulsesDtrAndSendsTheInitString) {
  StartRecorder(SerialConfig({{"InitString", "#254#88#7"}, {"Stopbits", ""}, {"BaudRate", "9600"}}));
  testing::internal::CaptureStdout();
  LcdInit();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const UartRegs& r = Devices().com[0];
  EXPECT_EQ(r.lcr, 0x03);  // one stop bit when Stopbits is missing
  EXPECT_EQ(r.dll, 12);
  EXPECT_EQ(Bytes(), (std::vector<int>{254, 88, 7}));
  // The modem lines: DTR, RTS and OUT2 on from the format, then DTR off and on.
  std::vector<LineEvent> modem;
  for (const LineEvent& e : gLine)
    if (e.modem) modem.push_back(e);
  ASSERT_EQ(modem.size(), 3u);
  EXPECT_EQ(modem[1].value, 2);
  EXPECT_EQ(modem[2].value, 3);
  EXPECT_EQ(modem[2].atUs - modem[1].atUs, 200000u);
  EXPECT_TRUE(UartState(LcdUart, 1)->inUse);
  gLine.clear();
  testing::internal::CaptureStdout();
  LcdInit();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no second open
  EXPECT_EQ(Bytes(), (std::vector<int>{254, 88, 7}));
}

// Stopbits: missing or 0 is one; 3 is two (it must not reach the parity bit).
TEST_F(SerialLcdTest, StopBits) {
  const struct {
    const char* value;
    uint8_t lcr;
  } cases[] = {{"", 0x03}, {"0", 0x03}, {"1", 0x03}, {"2", 0x07}, {"3", 0x07}};
  StartRecorder(SerialConfig({}));
  for (const auto& c : cases) {
    SerLcdReset();
    pc.WriteFile("velklcd.cfg", SerialConfig({{"Stopbits", c.value}}));
    LcdLoadConfig();
    SerInit();
    EXPECT_EQ(Devices().com[0].lcr, c.lcr) << c.value;
  }
}

// An empty InitString, or one without its leading "#", sends nothing, but
// DTR is still pulsed.
TEST_F(SerialLcdTest, AnInitStringWithoutHashSendsNothingButStillResets) {
  StartRecorder(SerialConfig({}));
  for (const char* init : {"", "254#88"}) {
    SerLcdReset();
    pc.WriteFile("velklcd.cfg", SerialConfig({{"InitString", init}}));
    LcdLoadConfig();
    gLine.clear();
    LcdInit();
    EXPECT_TRUE(Bytes().empty()) << init;
    ASSERT_GE(gLine.size(), 2u) << init;
    EXPECT_EQ(gLine[gLine.size() - 2].value, 2) << init;
    EXPECT_EQ(gLine.back().value, 3) << init;
  }
}

// Close: the port released, then "Serial Comport Closed."; a port never
// opened gets the release error first.
TEST_F(SerialLcdTest, CloseReleasesThePortAndSaysSo) {
  StartRecorder(SerialConfig({}));
  testing::internal::CaptureStdout();
  LcdClose();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "UART Error: Error releaseing comport 1!\nSerial Comport Closed.\n");
  LcdInit();
  testing::internal::CaptureStdout();
  LcdClose();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Serial Comport Closed.\n");
  EXPECT_FALSE(UartState(LcdUart, 1)->inUse);
}

// COM3 has no IRQ: it cannot be opened, but the bytes still go out.
TEST_F(SerialLcdTest, APortWithoutIrqIsRefusedButStillSends) {
  StartRecorder(SerialConfig({{"Comport", "3"}}), 3);
  testing::internal::CaptureStdout();
  LcdInit();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "UART Error: Comport 3 is not a valid comport!\n");
  LcdClear();
  EXPECT_EQ(Bytes(), (std::vector<int>{254, 88}));
}

// A port number outside 1 to 4 writes to no port.
TEST_F(SerialLcdTest, APortOutsideOneToFourWritesNothing) {
  StartRecorder(SerialConfig({{"Comport", "5"}}));
  testing::internal::CaptureStdout();
  LcdInit();
  LcdClear();
  LcdWriteText("x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "UART Error: Comport 5 is not a valid comport!\n");
  EXPECT_TRUE(gLine.empty());
}

// Two programs on one module (velk and the resident velktsr, each with its
// own copy of the driver): the port belongs to whichever opened it, and the
// other's open is its own instance's, so it is not refused; both write to
// the one glass, in turn. When the later one closes, it puts the earlier
// one's handler back, and the earlier one goes on sending.
TEST_F(SerialLcdTest, TwoProgramsOnOneModuleBothReachTheGlass) {
  static VELK_UART_LAYER(otherProgram, nullptr);
  StartModule(SerialConfig({}));
  testing::internal::CaptureStdout();
  LcdInit();  // the first program
  UartSetFormat(otherProgram, 1, 19200, 0, 8, 1);
  UartOpen(otherProgram, 1, 100, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  LcdClear();
  LcdWriteLine(1, "velk");
  for (int b : {254, 71, 1, 2, int('T'), int('S'), int('R')}) UartSend(otherProgram, 1, uint8_t(b));
  EXPECT_EQ(Line(1), Pad("velk"));
  EXPECT_EQ(Line(2), Pad("TSR"));
  UartClose(otherProgram, 1);
  LcdWriteLine(3, "still");
  EXPECT_EQ(Line(3), Pad("still"));
}

// The module hears nothing at a speed other than its own.
TEST_F(SerialLcdTest, AModuleAtAnotherSpeedShowsNothing) {
  pc.WriteFile("velklcd.cfg", SerialConfig({}));
  pc.Settings().lpt[0] = "";
  pc.Settings().com[0] = "lcd-serial";
  pc.Start();
  pc.WriteFile("velklcd.cfg", SerialConfig({{"BaudRate", "9600"}}));  // the driver's, after power-on
  LcdLoadConfig();
  LcdInit();
  LcdWriteLine(1, "lost");
  EXPECT_EQ(Line(1), Pad(""));
}

// The dumps: the glass as bytes and through the module's character ROM.
TEST_F(SerialLcdTest, TheDumpsShowTheGlass) {
  StartModule(SerialConfig({}, 2, 16));
  LcdInit();
  LcdClear();
  LcdWriteLine(1, "Hi \x5C");
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  EXPECT_EQ(bytes, "Hi \\            \n                \n");
  EXPECT_EQ(utf8, "Hi \xC2\xA5            \n                \n");
}

// A real module through the pass-through serial port (VELK_COM1=tty:...):
// the driver's bytes arrive on the far side of a pseudo-terminal pair, at
// the module's speed.
TEST_F(SerialLcdTest, ARealModuleGetsTheBytesThroughTheTtyPort) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  pc.WriteFile("velklcd.cfg", SerialConfig({{"InitString", "#254#66#0"}}));
  pc.Settings().lpt[0] = "";
  pc.Settings().com[0] = std::string("tty:") + name;
  pc.Start();
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  DefineArrow(1);
  LcdWriteLine(2, std::string("Hi\x01", 3));
  LcdClose();
  termios t;
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
  const std::vector<int> expected = {254, 66, 0,                          // InitString
                                     254, 88,                             // clear
                                     254, 78, 1, 0, 4, 2, 31, 2, 4, 0, 0,  // custom character 1
                                     254, 71, 1, 2, 'H', 'i', 1};         // line 2, text
  std::vector<int> got;
  uint8_t buf[64];
  // Every byte was written before LcdClose returned: what is there is whole.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, expected);
  UartDetachAll();
  close(master);
  close(slave);
}

}  // namespace
