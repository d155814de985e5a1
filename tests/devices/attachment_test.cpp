// The attachment table: port setting values parsed and refused with their
// messages, the device settings check, attaching and detaching through the
// table, the panel wired from velklcd.cfg, and the glass dumps.
#include <gtest/gtest.h>

#include <ostream>

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/hd44780.h"
#include "devices/setup/machine_setup.h"
#include "devices/setup/port_setup.h"
#include "platform/bios/console.h"
#include "platform/machine/ports.h"
#include "tests/support/display_fixture.h"
#include "tests/support/sim_pc.h"

namespace {

struct ParseCase {
  const char* value;
  uint8_t portKind;
  const Attachment* which;  // nullptr: refused
  const char* argOrError;   // its own value, or the message
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.value; }

class AttachmentParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AttachmentParseTest, GivesTheRecordOrTheMessage) {
  const ParseCase& c = GetParam();
  const Attachment* which = nullptr;
  std::string arg, error;
  const bool ok = AttachmentParse("VELK_LPT1", c.value, c.portKind, which, arg, error);
  ASSERT_EQ(ok, c.which != nullptr) << error;
  if (ok) {
    EXPECT_EQ(which, c.which);
    EXPECT_EQ(arg, c.argOrError);
  } else {
    EXPECT_EQ(error, c.argOrError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, AttachmentParseTest,
    ::testing::Values(
        ParseCase{"", kAttachParallel, &kAttachNone, ""},
        ParseCase{"none", kAttachParallel, &kAttachNone, ""},
        ParseCase{"hd44780", kAttachParallel, &kAttachHd44780, ""},
        ParseCase{"ppdev:/dev/parport0", kAttachParallel, &kAttachPpdev, "/dev/parport0"},
        ParseCase{"ppdev:/dev/a:b", kAttachParallel, &kAttachPpdev, "/dev/a:b"},  // first colon splits
        ParseCase{"none", kAttachSerial, &kAttachNone, ""},
        ParseCase{"HD44780", kAttachParallel, nullptr,
                  "VELK_LPT1 must be none, hd44780, ppdev:DEVICE, serpar, vfd or gameboy, not 'HD44780'"},
        ParseCase{"lcd", kAttachParallel, nullptr, "VELK_LPT1 must be none, hd44780, ppdev:DEVICE, serpar, vfd or gameboy, not 'lcd'"},
        ParseCase{"none:x", kAttachParallel, nullptr, "VELK_LPT1 must be none, not 'none:x'"},
        ParseCase{"ppdev", kAttachParallel, nullptr,
                  "VELK_LPT1 must be ppdev:DEVICE with the host device after the colon, such as "
                  "ppdev:/dev/parport0, not 'ppdev'"},
        // A serial port takes only what may hang on one.
        ParseCase{"hd44780", kAttachSerial, nullptr, "VELK_LPT1 must be none, irman, x10, tty:DEVICE, lirc:SOCKET or lcd-serial, not 'hd44780'"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(AttachmentTable, IndexesAreStableAndNoneComesFirst) {
  // A port keeps its record's index in the machine block, shared by every
  // program of one machine: the order is part of the layout.
  EXPECT_EQ(AttachmentAt(0), &kAttachNone);
  EXPECT_EQ(AttachmentAt(1), &kAttachHd44780);
  EXPECT_EQ(AttachmentAt(2), &kAttachPpdev);
  EXPECT_EQ(AttachmentAt(AttachmentCount()), nullptr);
  for (uint8_t i = 0; i < AttachmentCount(); ++i) {
    EXPECT_EQ(AttachmentIndex(*AttachmentAt(i)), i);
    EXPECT_EQ(AttachmentNamed(AttachmentAt(i)->name), AttachmentAt(i));
  }
}

class AttachmentSetupTest : public ::testing::Test {
 protected:
  SimPc pc;
};

TEST_F(AttachmentSetupTest, TheDisplayIsSingleOnTheMachine) {
  pc.Settings().lpt[2] = "hd44780";
  std::string error;
  EXPECT_FALSE(AttachmentCheckSettings(error));
  EXPECT_EQ(error, "VELK_LPT3: only one hd44780 can be attached, and VELK_LPT1 has it already");
  EXPECT_FALSE(MachineStartFromRecord(error));
}

TEST_F(AttachmentSetupTest, DisplaySettingsAreCheckedWhatTheLptsHold) {
  pc.Settings().lpt[0] = "none";
  pc.Settings().lcdGeometry = "3x20";
  std::string error;
  EXPECT_FALSE(AttachmentCheckSettings(error));
  EXPECT_EQ(error.rfind("VELK_LCD must be LINESxLENGTH", 0), 0u) << error;
  pc.Settings().lcdGeometry = "";
  pc.Settings().lcdWiring = "16,14,1,17,6";
  EXPECT_FALSE(AttachmentCheckSettings(error));
  EXPECT_EQ(error.rfind("VELK_LCD_PINS must be", 0), 0u) << error;
}

TEST_F(AttachmentSetupTest, AttachAndDetachGoThroughTheTable) {
  pc.Settings().lpt[1] = "none";
  pc.Start();
  EXPECT_EQ(&ParallelAttached(1), &kAttachHd44780);
  EXPECT_EQ(&ParallelAttached(2), &kAttachNone);
  EXPECT_FALSE(ParallelClaimed(2));  // nothing there: its addresses read as an empty bus
  EXPECT_EQ(In(0x278), 0xFF);
  EXPECT_EQ(In(0x379), 0x7F);
  AttachmentDetachAll();
  EXPECT_EQ(&ParallelAttached(1), &kAttachNone);
  EXPECT_EQ(In(0x378), 0xFF);
}

TEST_F(AttachmentSetupTest, AFailedAttachLeavesThePortAsItWas) {
  pc.Start();
  Out(0x378, 0x5A);
  std::string error;
  EXPECT_FALSE(ParallelAttach(1, kAttachPpdev, "/nonexistent/parport9", error));
  EXPECT_NE(error.find("/nonexistent/parport9"), std::string::npos) << error;
  // The port was released for the attempt; its registers kept the display's state.
  EXPECT_EQ(In(0x378), 0xFF);
  EXPECT_TRUE(ParallelAttach(1, kAttachHd44780, "", error)) << error;
  EXPECT_EQ(In(0x378), 0x5A);
}

TEST_F(AttachmentSetupTest, ThePanelIsWiredFromVelklcdCfgAndTheSettingsOverrideIt) {
  LcdPanelConfig p;
  p.lines = 2;
  p.length = 16;
  p.rs = 1;
  p.rw = 0;
  p.e = 16;
  p.fourBit = true;
  pc.WriteFile("velklcd.cfg", LcdConfigText(p));
  pc.Start();
  Hd44780Config w = Hd44780Wiring();
  EXPECT_EQ(w.lines, 2);
  EXPECT_EQ(w.length, 16);
  EXPECT_EQ(w.pinRs, 1);
  EXPECT_EQ(w.pinRw, 0);
  EXPECT_EQ(w.pinE, 16);
  EXPECT_TRUE(w.fourBit);

  pc.Settings().lcdGeometry = "4x40";
  pc.Settings().lcdWiring = "14,0,1,17";
  pc.Start();
  w = Hd44780Wiring();
  EXPECT_EQ(w.lines, 4);
  EXPECT_EQ(w.length, 40);
  EXPECT_EQ(w.pinRs, 14);
  EXPECT_EQ(w.pinE2, 17);
  EXPECT_FALSE(w.fourBit);
}

TEST_F(AttachmentSetupTest, ADisplayOfAnotherKindInVelklcdCfgLeavesTheDefaultWiring) {
  LcdPanelConfig p;
  p.kind = 2;  // a serial module: its pins are not the panel's
  p.rs = 1;
  pc.WriteFile("velklcd.cfg", LcdConfigText(p));
  pc.Start();
  const Hd44780Config w = Hd44780Wiring();
  EXPECT_EQ(w.lines, 2);  // the geometry still counts
  EXPECT_EQ(w.pinRs, Hd44780Config{}.pinRs);
  EXPECT_EQ(w.pinE, Hd44780Config{}.pinE);
}

TEST_F(AttachmentSetupTest, DumpsGiveTheGlassAsBytesAndThroughTheDisplaysCharacterSet) {
  pc.Settings().lcdGeometry = "2x8";
  pc.Start();
  // 8-bit, 2 lines, display on; then text with a custom character, the yen
  // sign's code, an arrow and a katakana code.
  // Default wiring: E on pin 1 (inverted), R/W on pin 14 (inverted, bit 1
  // set = write), RS on pin 16.
  auto pulse = [&](bool rs, uint8_t v) {
    const uint8_t rsBit = rs ? 0x04 : 0x00;
    Out(0x378, v);
    Out(0x37A, uint8_t(0x02 | rsBit));  // E high (pin 1 inverted: bit 0 clear), R/W low (bit 1 set)
    Out(0x37A, uint8_t(0x03 | rsBit));  // E low: the controller latches
  };
  for (uint8_t c : {0x38, 0x0C, 0x06, 0x01}) pulse(false, c);
  for (uint8_t c : {uint8_t('A'), uint8_t(0x5C), uint8_t(0x7E), uint8_t(0xB1), uint8_t(0x01), uint8_t(0xE4)})
    pulse(true, c);
  const std::string expectedBytes = std::string("A\x5C\x7E\xB1\x01\xE4  \n", 9) + std::string(8, ' ') + "\n";
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  EXPECT_EQ(bytes, expectedBytes);
  EXPECT_EQ(utf8, "A\u00A5\u2192\uFF71\u2460\u03BC  \n" + std::string(8, ' ') + "\n");

  ASSERT_TRUE(MachineWriteDumps(pc.Folder()));
  EXPECT_EQ(pc.ReadFile("display.txt"), expectedBytes);
  EXPECT_EQ(pc.ReadFile("display.utf8.txt"), utf8);
}

TEST_F(AttachmentSetupTest, WithoutADisplayTheGlassDumpsAreEmpty) {
  pc.Settings().lpt[0] = "none";
  pc.Start();
  ConWriteLine("\xC9\xCD\xBB caf\x82");
  ASSERT_TRUE(MachineWriteDumps(pc.Folder()));
  EXPECT_EQ(pc.ReadFile("display.txt"), "");
  EXPECT_EQ(pc.ReadFile("display.utf8.txt"), "");
  const std::string screen = pc.ReadFile("screen.txt");
  const std::string utf8 = pc.ReadFile("screen.utf8.txt");
  EXPECT_EQ(screen.substr(0, 9), "\xC9\xCD\xBB caf\x82 ");
  EXPECT_EQ(utf8.substr(0, std::string("\u2554\u2550\u2557 caf\u00E9 ").size()), "\u2554\u2550\u2557 caf\u00E9 ");
  EXPECT_EQ(screen.size(), 25u * 81u);
}

TEST_F(AttachmentSetupTest, DumpsIntoAMissingFolderReportFailure) {
  pc.Start();
  EXPECT_FALSE(MachineWriteDumps(pc.HostPath("no/such/folder")));
}

}  // namespace
