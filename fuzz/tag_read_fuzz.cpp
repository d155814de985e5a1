// libFuzzer target for the tag readers: the input is an audio file, written
// to drive C: of the small PC and read back with TagRead under the name
// F + FUZZ_EXT, so one build fuzzes one reader (.MP3 with ID3v1 and
// ID3v2, .OGG, .FLA, .APE, .M4A, .OPU).
// Besides the sanitizers' own checks, the result must be "NoTag" or an info
// text of four fields of at most 30 characters and a genre number.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/tag_read.h"
#include "fuzz/fuzz_drive.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine_settings.h"

#ifndef FUZZ_EXT
#define FUZZ_EXT ".OGG"
#endif

namespace {

std::string gPath;

[[noreturn]] void Fail(const char* what, const std::string& info) {
  std::fprintf(stderr, "tag_read_fuzz: %s: [%s]\n", what, info.c_str());
  std::abort();
}

// "NoTag", or artist-title-album-genre: at least four dash-separated parts
// (Vorbis and APE values keep their own dashes), a decimal genre of 0..255
// after the last dash, and at most three fields of 30 characters in all.
void CheckInfo(const std::string& info) {
  if (info == kNoTag) return;
  const size_t last = info.rfind('-');
  if (last == std::string::npos || std::count(info.begin(), info.end(), '-') < 3)
    Fail("fewer than four fields", info);
  const std::string genre = info.substr(last + 1);
  if (genre.empty() || genre.size() > 3 || genre.find_first_not_of("0123456789") != std::string::npos)
    Fail("genre is not a number", info);
  if (std::stoi(genre) > 255) Fail("genre beyond 255", info);
  if (info.size() > 96) Fail("info longer than 96", info);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzDriveC();
  gPath = std::string("C:\\F") + FUZZ_EXT;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DosHandle h = DosCreate(gPath);
  if (h == kNoFile) Fail("cannot create the file", gPath);
  if (size > 0 && DosWrite(h, data, uint32_t(size)) != int32_t(size)) Fail("cannot write the file", gPath);
  DosClose(h);
  CheckInfo(TagRead(gPath));
  return 0;
}
