// Which glass the dumps and the live views show when more than one display
// hangs on the machine: the one written last, else the first attached; and
// every glass in the glass order for velkshow --all and velkview --all.
// An HD44780 on LPT1 and a serial module on COM2, each driven only through
// OUT to its port's registers, as its driver does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/displays/glass_view.h"
#include "devices/setup/machine_setup.h"
#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"

namespace {

class GlassChoiceTest : public ::testing::Test {
 protected:
  // A 2x8 glass each: the HD44780 on LPT1 (its default wiring), the serial
  // module with the usual command set on COM2.
  void SetUp() override {
    pc.WriteFile("velklcd.cfg", "[LCD Settings]\r\nlcdlines=2\r\nlcdlength=8\r\n");
    pc.Settings().lpt[0] = "hd44780";
    pc.Settings().com[1] = "lcd-serial";
    pc.Start();
  }
  void TearDown() override { UartDetachAll(); }

  // Text at the start of the HD44780's first line (8-bit, display on).
  void WriteParallel(const std::string& text) {
    auto pulse = [](bool rs, uint8_t v) {
      const uint8_t rsBit = rs ? 0x04 : 0x00;
      Out(0x378, v);
      Out(0x37A, uint8_t(0x02 | rsBit));  // E high, R/W low
      Out(0x37A, uint8_t(0x03 | rsBit));  // E low: the controller latches
    };
    for (uint8_t c : {0x38, 0x0C, 0x06, 0x01}) pulse(false, c);
    for (char c : text) pulse(true, uint8_t(c));
  }
  // Text at the start of the serial module's first line, through COM2 at
  // 19200 8N1.
  void WriteSerial(const std::string& text) {
    Out(0x2FB, 0x80);
    Out(0x2F8, 6);
    Out(0x2F9, 0);
    Out(0x2FB, 0x03);
    for (int b : {0xFE, 0x58}) Out(0x2F8, uint8_t(b));
    for (char c : text) Out(0x2F8, uint8_t(c));
  }
  static std::string Glass(const std::string& line1) {
    std::string first = line1;
    first.resize(8, ' ');
    return first + "\n" + std::string(8, ' ') + "\n";
  }
  std::string Dumped() {
    std::string bytes, utf8;
    AttachmentDumpGlass(bytes, utf8);
    return bytes;
  }
  std::string Label() {
    GlassRecord glass;
    return AttachmentFillGlass(glass, 0) ? glass.label : "";
  }

  SimPc pc;
};

// Each step drives one display (or none); the glass shown follows.
struct ChoiceCase {
  const char* name;
  const char* writes;        // in order: p the HD44780, s the serial module
  const char* shownLabel;
  const char* shownLine1;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class GlassChoiceCases : public GlassChoiceTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(GlassChoiceCases, TheGlassShownIsTheOneWrittenLast) {
  const ChoiceCase& c = GetParam();
  std::string last;
  for (const char* w = c.writes; *w != '\0'; ++w) {
    if (*w == 'p') WriteParallel(last = "par" + std::to_string(w - c.writes));
    if (*w == 's') WriteSerial(last = "ser" + std::to_string(w - c.writes));
  }
  EXPECT_EQ(Label(), c.shownLabel);
  EXPECT_EQ(Dumped(), Glass(c.shownLine1 == std::string("last") ? last : c.shownLine1));
  // The dump files say the same.
  ASSERT_TRUE(MachineWriteDumps(pc.Folder()));
  EXPECT_EQ(pc.ReadFile("display.txt"), Dumped());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlassChoiceCases,
    ::testing::Values(
        // Nothing written: the first attached, the parallel port's, as before.
        ChoiceCase{"NoneWritten", "", "HD44780 2x8", ""},
        ChoiceCase{"OnlyTheParallelOne", "p", "HD44780 2x8", "last"},
        // The user's case: the serial module driven, the HD44780 of the
        // default VELK_LPT1 blank beside it.
        ChoiceCase{"OnlyTheSerialOne", "s", "Serial 2x8", "last"},
        ChoiceCase{"OnlyTheSerialOneAgain", "sss", "Serial 2x8", "last"},
        ChoiceCase{"BothTheSerialLast", "ps", "Serial 2x8", "last"},
        ChoiceCase{"BothTheParallelLast", "sp", "HD44780 2x8", "last"},
        ChoiceCase{"BackAndForth", "pspsp", "HD44780 2x8", "last"},
        ChoiceCase{"BackAndForthToTheSerial", "spsps", "Serial 2x8", "last"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlassChoiceTest, EveryGlassInTheGlassOrderWhenAskedFor) {
  WriteSerial("driven");
  std::string bytes, utf8;
  // The parallel ports' displays first, written or not, then the others.
  ASSERT_TRUE(AttachmentDumpGlassAt(0, bytes, utf8));
  EXPECT_EQ(bytes, Glass(""));
  ASSERT_TRUE(AttachmentDumpGlassAt(1, bytes, utf8));
  EXPECT_EQ(bytes, Glass("driven"));
  EXPECT_EQ(utf8, Glass("driven"));
  EXPECT_FALSE(AttachmentDumpGlassAt(2, bytes, utf8));
  EXPECT_EQ(bytes, "");
  GlassRecord glass;
  ASSERT_TRUE(AttachmentFillGlassAt(0, glass, 0));
  EXPECT_EQ(glass.label, "HD44780 2x8");
  ASSERT_TRUE(AttachmentFillGlassAt(1, glass, 0));
  EXPECT_EQ(glass.label, "Serial 2x8");
  EXPECT_EQ(glass.codes[0][0], 'd');
  EXPECT_FALSE(AttachmentFillGlassAt(2, glass, 0));
}

TEST_F(GlassChoiceTest, TheMarkIsInTheSharedBlockAndCountsChangesOfTheDisplayWritten) {
  EXPECT_EQ(AttachmentGlassStamp(kAttachHd44780), 0u);
  EXPECT_EQ(AttachmentGlassStamp(kAttachLcdSerial), 0u);
  WriteParallel("a");
  const uint64_t parallel = AttachmentGlassStamp(kAttachHd44780);
  EXPECT_NE(parallel, 0u);
  // More writes to the same display keep its stamp: a write costs no more
  // than a comparison, and the glass mark moves only with the registers.
  WriteParallel("bcd");
  EXPECT_EQ(AttachmentGlassStamp(kAttachHd44780), parallel);
  WriteSerial("x");
  EXPECT_GT(AttachmentGlassStamp(kAttachLcdSerial), parallel);
  // The stamps live in the machine block, which every program of the
  // machine reads: as another program (or an earlier run on the same
  // machine file) writing the HD44780 leaves them, it is shown; once the
  // serial module is written again, it is.
  GlassWrites& w = Devices().glassWrites;
  w.stamp[AttachmentIndex(kAttachHd44780)] = ++w.serial;
  EXPECT_EQ(Label(), "HD44780 2x8");
  WriteSerial("y");
  EXPECT_EQ(Label(), "Serial 2x8");
  EXPECT_EQ(Dumped(), Glass("y"));
}

TEST_F(GlassChoiceTest, BytesAtTheWrongSpeedStillMarkTheModuleDriven) {
  // A driver at 9600 baud drives the module, which hears garbage: it is the
  // display being driven all the same, and its glass is what a user sees.
  WriteSerial("ok");
  WriteParallel("p");
  Out(0x2FB, 0x80);
  Out(0x2F8, 12);
  Out(0x2FB, 0x03);
  Out(0x2F8, 'z');
  EXPECT_EQ(Label(), "Serial 2x8");
  EXPECT_EQ(Dumped(), Glass("ok"));
}

TEST(GlassChoiceAlone, ADisplayOnItsOwnIsShownWrittenOrNot) {
  SimPc pc;
  pc.Settings().lpt[0] = "";
  pc.Settings().com[1] = "lcd-serial";
  pc.Start();
  GlassRecord glass;
  ASSERT_TRUE(AttachmentFillGlass(glass, 0));
  EXPECT_EQ(glass.label, "Serial 4x20");
  std::string bytes, utf8;
  EXPECT_TRUE(AttachmentDumpGlassAt(0, bytes, utf8));
  EXPECT_FALSE(AttachmentDumpGlassAt(1, bytes, utf8));
  UartDetachAll();
}

}  // namespace
