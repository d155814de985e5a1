/*
 * Gives a test a PC of its own, built in two steps: the constructor makes the folder for drive C:
 * and resets the shared state, then Start assembles the machine from the settings as they stand by
 * then. The settings and program records belong to the process, not to the object, so two
 * instances alive at once would disturb each other.
 */
#include "tests/support/sim_pc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/ini.h"
#include "config/settings.h"
#include "config/state.h"
#include "devices/displays/hd44780.h"
#include "devices/setup/machine_setup.h"
#include "display/gameboy_lcd.h"
#include "display/lcd.h"
#include "display/parallel_lcd.h"
#include "display/serial_lcd.h"
#include "display/serpar_lcd.h"
#include "display/vfd.h"
#include "frontend/browser.h"
#include "frontend/menu.h"
#include "frontend/playlist.h"
#include "library/scan.h"
#include "library/search.h"
#include "library/song_list.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/xms.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "remote/receiver.h"
#include "ui/keys.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace {

// Throwing carries the exit code up to ExitCodeOf, which catches it and returns it.
[[noreturn]] void ThrowExit(int code) { throw ProgramExit{code}; }

// The records of every folder of the programs back to their state at program start, so that
// the tests of one test program may also run one after another in a process.
void (*const kRecordResets[])() = {
    IniReset,    SettingsReset, FrontEndStateReset, GenreListsReset, StateReset, LcdReset,
    ParLcdReset, KeysReset,     WidgetsReset,       XmsReset,        SongStoreReset, ScanReset,
    SearchReset, LibraryHooksReset, PlaylistClear,  BrowserReset,    MenuReset,  IrReset,
    SpLcdReset,  VfdLcdReset,   GbLcdReset,
    SerLcdReset,
};

}  // namespace

SimPc::SimPc() {
  std::string pattern = (fs::temp_directory_path() / "velk-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so the folder name is taken only
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  MachineSettingsRecord fresh;
  fresh.virtualClock = true;
  fresh.drives = "C=" + folder_;
  // Replaces the whole record, so no setting changed by an earlier test survives.
  MachineSettings() = fresh;
  SetExitFinal(ThrowExit);
  for (void (*reset)() : kRecordResets) reset();
}

SimPc::~SimPc() {
  // With an error code remove_all reports a failed removal without a filesystem exception, which
  // must not leave a destructor.
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

MachineSettingsRecord& SimPc::Settings() { return MachineSettings(); }

void SimPc::Start() {
  std::string error;
  // A failed start marks the test as failed but does not stop it; the lines after it still run.
  if (!MachineStartFromRecord(error)) ADD_FAILURE() << "machine start: " << error;
  // A fresh XMS driver: no block of an earlier test is still taken.
  XmsDriverStart();
}

std::string SimPc::HostPath(std::string_view relative) const {
  // The path must not begin with a slash, since joining an absolute path would discard the folder.
  return (fs::path(folder_) / std::string(relative)).string();
}

void SimPc::WriteFile(std::string_view relative, std::string_view content) const {
  fs::path p = HostPath(relative);
  // Creates missing parent folders, so a test can write straight into a nested path.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), std::streamsize(content.size()));
}

std::string SimPc::ReadFile(std::string_view relative) const {
  // A file that cannot be opened reads as an empty string, the same as an empty file; FileExists
  // tells the two apart.
  std::ifstream in(HostPath(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SimPc::FileExists(std::string_view relative) const { return fs::exists(HostPath(relative)); }

void SimPc::Keys(std::string_view bytes) { AppendKeyScript(bytes); }

std::string SimPc::DisplayLine(uint8_t line) const { return Hd44780LineText(line); }

std::string SimPc::ScreenRow(uint8_t row) const { return ScreenRowText(row); }
