// libFuzzer target for the playlist loader: the input is a .m3u file read
// into the playlist against a small database whose songs exist on drive C:.
// The playlist must stay within 300 slots holding songs of the database.
#include <cstdint>
#include <cstdlib>

#include "frontend/playlist.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachineStart();
  const char* const paths[] = {"C:\\A.MP3", "C:\\B.MP3", "C:\\SUB\\C.OGG", "C:\\A.MP3"};
  DosMkDir("C:\\SUB");
  SongStoreReloadLastPage();
  for (const char* p : paths) {
    FuzzWriteFile(p, reinterpret_cast<const uint8_t*>("x"), 1);
    ++TotalSongs;
    SongStoreAppend(SongRecordMake(p, "Band-Song-Disc-17"));
  }
  SongStoreFlushPage();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlaylistClear();
  FuzzWriteFile("C:\\F.M3U", data, size);
  uint16_t n = 0;
  FuzzRun([&] { n = PlaylistLoadFile("C:\\F.M3U"); });
  if (n > kSongListMax || n != PlaylistCount()) std::abort();
  for (uint16_t i = 0; i < n; ++i)
    if (Playlist[i].song == 0 || Playlist[i].song > TotalSongs) std::abort();
  return 0;
}
