// libFuzzer target for the ID3v2 reader. The input is made into an MP3 file
// whose tag header is always well formed, so that the fuzzer spends its time
// in the extended header, the frames and their sizes and flags:
//
//   byte 0   the version (2 + byte % 3); bit 80h: the tag is appended to
//            the file with a 2.4 footer after it, instead of in front
//   byte 1   the header's flags
//   byte 2   added to the header's size (signed): sizes that do not fit
//   rest     the tag's body (extended header, frames, padding)
//
// The file is written to drive C: as F.MP3 and read with TagRead and with
// TagReadId3v2. Besides the sanitizers' checks: the result is "NoTag" or an
// info text of exactly four fields (ID3v2 values have no dashes), each of at
// most 30 characters without control codes, and a genre of 0..255; and
// both calls give the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/tag_read.h"
#include "fuzz/fuzz_drive.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine_settings.h"

namespace {

std::string gPath;

[[noreturn]] void Fail(const char* what, const std::string& info) {
  std::fprintf(stderr, "id3v2_fuzz: %s: [%s]\n", what, info.c_str());
  std::abort();
}

std::string Syncsafe(uint32_t v) {
  std::string s;
  for (int k = 3; k >= 0; --k) s.push_back(char((v >> (7 * k)) & 0x7F));
  return s;
}

// Audio bytes that hold neither "TAG", "ID3" nor "3DI".
std::string Filler(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 13) % 251);
  return s;
}

void CheckInfo(const std::string& info) {
  if (info == kNoTag) return;
  if (std::count(info.begin(), info.end(), '-') != 3) Fail("not four fields", info);
  const size_t a = info.find('-'), b = info.find('-', a + 1), c = info.find('-', b + 1);
  if (a > 30 || b - a - 1 > 30 || c - b - 1 > 30) Fail("a field longer than 30", info);
  for (size_t i = 0; i < c; ++i)
    if (uint8_t(info[i]) < 0x20) Fail("a control code", info);
  const std::string genre = info.substr(c + 1);
  if (genre.empty() || genre.size() > 3 || genre.find_first_not_of("0123456789") != std::string::npos)
    Fail("genre is not a number", info);
  if (std::stoi(genre) > 255) Fail("genre beyond 255", info);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzDriveC();
  gPath = "C:\\F.MP3";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t version = uint8_t(2 + data[0] % 3);
  const bool appended = (data[0] & 0x80) != 0;
  const uint8_t flags = data[1];
  const int delta = int8_t(data[2]);
  const std::string body(reinterpret_cast<const char*>(data + 3), size - 3);
  const uint32_t tagSize = uint32_t(std::max<int64_t>(0, int64_t(body.size()) + delta));
  std::string tag = "ID3";
  tag.push_back(char(appended ? 4 : version));
  tag.push_back('\0');
  tag.push_back(char(flags));
  tag += Syncsafe(tagSize) + body;
  std::string file;
  if (appended) {
    std::string footer = "3DI";
    footer.push_back(4);
    footer.push_back('\0');
    footer.push_back(char(flags));
    file = Filler(300) + tag + footer + Syncsafe(tagSize);
  } else {
    file = tag + "\xFF\xFB" + Filler(300);
  }

  const DosHandle w = DosCreate(gPath);
  if (w == kNoFile) Fail("cannot create the file", gPath);
  if (DosWrite(w, file.data(), uint32_t(file.size())) != int32_t(file.size())) Fail("cannot write the file", gPath);
  DosClose(w);

  const std::string info = TagRead(gPath);
  // The fuzzer may put "TAG" where an ID3v1 tag is looked for; that one
  // then wins and is checked no further.
  const bool id3v1 = file.size() >= 128 && file.compare(file.size() - 128, 3, "TAG") == 0;
  if (id3v1) return 0;
  CheckInfo(info);
  const DosHandle h = DosOpen(gPath, kOpenRead);
  if (h == kNoFile) Fail("cannot open the file", gPath);
  DosSeek(h, int32_t(file.size() / 2), kSeekSet);
  const std::string again = TagReadId3v2(h);
  DosClose(h);
  if (again != info) Fail("TagReadId3v2 differs from TagRead", info + "] [" + again);
  return 0;
}
