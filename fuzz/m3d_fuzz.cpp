// libFuzzer target for the database loader: the input is a .m3d file,
// loaded into an empty song store. The store must stay within its 14,800
// songs and every song must read back as a record of its size (the first
// 300 and the last 10 are read).
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_machine.h"
#include "library/database.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachineStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SongStoreClear();
  TotalSongs = 0;
  FuzzWriteFile("C:\\F.M3D", data, size);
  FuzzRun([] { DbLoadFile("F.M3D"); });
  if (TotalSongs > kSongStoreCapacity) std::abort();
  // The first songs and the last ones (the last page of a full store).
  for (uint32_t n = 1; n <= TotalSongs; n = n == 300 && TotalSongs > 310 ? TotalSongs - 9u : n + 1) {
    if (SongStoreGetPath(uint16_t(n)).size() != 100) std::abort();
    if (SongStoreGetInfo(uint16_t(n)).size() > 99) std::abort();
  }
  return 0;
}
