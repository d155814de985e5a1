// libFuzzer target for the saved state: the input is velk.ini, loaded with
// 35 genre groups and 35 play options. The database name stays within 30
// characters, and what was loaded saves and loads back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/state.h"
#include "fuzz/fuzz_machine.h"

namespace {

// Holds copies by value, so a snapshot survives the clearing of the globals it was taken from.
struct Loaded {
  std::string name;
  bool help, genres, loop;
  bool groups[kMaxTagEntries];
  bool options[kMaxTagEntries];
};

Loaded Take() {
  Loaded l{FrontEndState.DatabaseName, FrontEndState.HelpBoxes, FrontEndState.UseGenres, FrontEndState.LoopPlay,
           {}, {}};
  for (int i = 0; i < kMaxTagEntries; ++i) {
    l.groups[i] = GenreGroupList[i].tagged;
    l.options[i] = PlayOptionList[i].tagged;
  }
  return l;
}

// Compares every slot up to kMaxTagEntries, so a flag that moved to a neighbouring entry counts as
// a difference too.
bool Same(const Loaded& a, const Loaded& b) {
  if (a.name != b.name || a.help != b.help || a.genres != b.genres || a.loop != b.loop) return false;
  for (int i = 0; i < kMaxTagEntries; ++i)
    if (a.groups[i] != b.groups[i] || a.options[i] != b.options[i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachineStart();
  // Set once for the whole run: the resets between loads clear the tagged flags but leave both
  // counts at the maximum.
  GenreGroupCount = kMaxTagEntries;
  PlayOptionCount = kMaxTagEntries;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs share one process, so flags and names left by the previous input must go before this
  // load.
  FrontEndState = FrontEndStateRecord();
  for (int i = 0; i < kMaxTagEntries; ++i) GenreGroupList[i].tagged = PlayOptionList[i].tagged = false;
  FuzzWriteFile("C:\\VELK.INI", data, size);
  FuzzRun([] { StateLoad(); });
  // The reference is what the first load made of the input, not the raw bytes, so malformed input
  // needs no expected result.
  const Loaded first = Take();
  if (first.name.size() > 30) std::abort();
  FuzzRun([] { StateSave(); });
  // Without this second clearing the old values would still be in memory and hide a loss: if
  // option 3 was tagged but not saved, it now stays false and Same reports it.
  FrontEndState = FrontEndStateRecord();
  for (int i = 0; i < kMaxTagEntries; ++i) GenreGroupList[i].tagged = PlayOptionList[i].tagged = false;
  FuzzRun([] { StateLoad(); });
  if (!Same(first, Take())) {
    std::fprintf(stderr, "state_fuzz: the saved state does not load back as it was\n");
    std::abort();
  }
  return 0;
}
