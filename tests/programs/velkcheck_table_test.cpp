// velkcheck's table of keys against what the programs really read: velk's
// settings, genre groups, play options, language texts and menus, the
// display drivers' configuration and velktsr's, each loaded by the
// programs' own code while the configuration reader reports every read.
// Every key read must be in the table, and every key of the table that
// this tree's loaders know must be read by one of them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config/ini.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "frontend/menu.h"
#include "library/genres.h"
#include "tests/support/sim_pc.h"
#include "tools/velkcheck/check.h"
#include "tsr/tsr.h"

namespace {

struct Read {
  std::string file, section, key;
};
std::vector<Read> gReads;

void Record(const std::string& file, const std::string& section, const std::string& key) {
  gReads.push_back({file, section, key});
}

constexpr char kMain[] =
    "[Player Settings]\r\nPlaylistDir=C:\\LISTS\\\r\n[IR Settings]\r\nUseIR=1\r\n"
    "[Genres]\r\nGenre1name=Rock\r\nGenre1data=1\r\n[Play Options]\r\nOption1name=Shuffle\r\nOption1data=-s\r\n";
constexpr char kMenu[] = "[Start Menu]\r\nDisp1=Songs\r\nData1=21\r\n";
constexpr char kLang[] = "[Other Settings]\r\nChoiceYes=Ja\r\n";

std::string LcdFile(int kind) {
  return "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Driver\r\n[Driver]\r\nLCDType=" + std::to_string(kind) +
         "\r\n";
}

bool FileIs(const std::string& name, VcFile file) { return VcUpperName(name) == VcUpperName(VcFileName(file)); }

class VelkcheckTable : public ::testing::Test {
 protected:
  void SetUp() override {
    gReads.clear();
    pc_.WriteFile("VELK.CFG", kMain);
    pc_.WriteFile("velkmenu.cfg", kMenu);
    pc_.WriteFile("velklang.cfg", kLang);
    pc_.WriteFile("velklcd.cfg", LcdFile(1));
    pc_.WriteFile("velktsr.cfg", "[TSR Settings]\r\nDelayFactor=4\r\n");
    pc_.Start();
    IniReadObserver = Record;
  }
  SimPc pc_;
};

TEST_F(VelkcheckTable, EveryKeyTheProgramsReadIsInTheTable) {
  ASSERT_TRUE(IniOpen("VELK.CFG"));
  GenresLoad();
  PlayOptionsLoad();
  SettingsLoad();
  ASSERT_TRUE(TsrLoadConfig());
  IniClose();
  (void)MenuShowSection("Start Menu");
  for (int kind : {1, 2, 3, 4, 5, 6}) {
    pc_.WriteFile("velklcd.cfg", LcdFile(kind));
    const size_t before = gReads.size();
    LcdLoadConfig();
    for (size_t i = before; i < gReads.size(); ++i)
      if (FileIs(gReads[i].file, kVcLcd)) gReads[i].file += "#" + std::to_string(kind);
  }
  IniReadObserver = nullptr;

  std::set<const VcKey*> used;
  size_t checked = 0;
  for (const Read& r : gReads) {
    int kind = 0;
    std::string file = r.file;
    if (file.find('#') != std::string::npos) {
      kind = std::stoi(file.substr(file.find('#') + 1));
      file = file.substr(0, file.find('#'));
    }
    bool known = false;
    for (VcFile f : {kVcMain, kVcMenu, kVcLcd, kVcLang, kVcTsr, kVcNames}) {
      if (!FileIs(file, f)) continue;
      known = true;
      int n = 0;
      const VcKey* k = VcKeyOf(f, r.section, r.key, uint8_t(kind), f == kVcLcd ? "Driver" : "", n);
      EXPECT_NE(k, nullptr) << file << " [" << r.section << "] " << r.key << " is read but not in the table";
      if (k != nullptr) used.insert(k);
      ++checked;
    }
    (void)known;   // velk.ini, the saved state, is no configuration file
  }
  EXPECT_GT(checked, 100u);
  // The other way: the table holds no key that nothing reads. The drivers
  // of the kinds this tree does not build read nothing yet, so only the
  // keys the parallel-port driver reads are asked for among the driver keys.
  for (size_t i = 0; i < kVcKeyCount; ++i) {
    const VcKey& k = kVcKeys[i];
    if (k.file == kVcNames) continue;   // read by the playlist chooser, a dialogue
    if (k.file == kVcLcd && k.lcdKinds != 0 && k.lcdKinds != 0xFF && (k.lcdKinds & (1 << 1)) == 0) continue;
    EXPECT_TRUE(used.count(&k)) << VcFileName(k.file) << " [" << k.section << "] " << k.key
                                << " is in the table but no program read it";
  }
}

}  // namespace
