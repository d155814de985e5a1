// libFuzzer target for 8.3 names and DOS paths. The input's lines up to the
// first empty one are host entries made in the folder C:\D ("f name" a
// file, "d name" a folder, "l name<TAB>target" a link, any other line a
// file of that name); the lines after it are DOS paths, each looked up,
// entered, created as a file and as a folder. Every name the folder shows
// is a valid upper-case 8.3 name, unique in the folder, and every entry
// that is no link shows. Every host path a DOS path resolves to lies inside
// the drive's folder, and nothing outside it is ever created or changed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "platform/machine/program_end.h"

namespace fs = std::filesystem;

namespace {

std::string gOuter;   // holds the drive folder and one file beside it
std::string gDrive;   // C:
std::string gDriveReal;
const std::string kSecret = "outside the drive";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "dos_fuzz: %s: [%s]\n", what, detail.c_str());
  std::abort();
}

bool DosChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != 0 && std::string("!#$%&'()-@^_`{}~").find(c) != std::string::npos);
}

bool Valid83(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (char c : base + ext)
    if (!DosChar(c)) return false;
  return true;
}

// Whether `path` (absolute) is the drive's folder or lies below it.
bool InsideDrive(const std::string& path) {
  std::error_code ec;
  std::string real = fs::weakly_canonical(path, ec).string();
  if (ec) return false;
  while (real.size() > 1 && real.back() == '/') real.pop_back();
  return real == gDriveReal || real.compare(0, gDriveReal.size() + 1, gDriveReal + "/") == 0;
}

void CheckOutside() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(gOuter)) names.push_back(e.path().filename().string());
  if (names.size() != 2) Fail("the entries beside the drive folder changed", std::to_string(names.size()));
  std::string text;
  if (FILE* f = std::fopen((gOuter + "/secret").c_str(), "rb")) {
    char buf[64];
    text.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  if (text != kSecret) Fail("the file beside the drive changed", text);
}

void MakeEntry(const std::string& line) {
  std::string name = line;
  char kind = 'f';
  if (line.size() > 2 && line[1] == ' ' && (line[0] == 'f' || line[0] == 'd' || line[0] == 'l')) {
    kind = line[0];
    name = line.substr(2);
  }
  std::string target;
  if (kind == 'l') {
    const size_t tab = name.find('\t');
    target = tab == std::string::npos ? std::string(".") : name.substr(tab + 1);
    name = name.substr(0, tab);
  }
  if (name.empty() || name == "." || name == ".." || name.size() > 200 ||
      name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return;
  const std::string host = gDrive + "/D/" + name;
  if (kind == 'd') {
    mkdir(host.c_str(), 0755);
  } else if (kind == 'l') {
    if (target.empty() || target.find('\0') != std::string::npos) return;
    symlink(target.c_str(), host.c_str());
  } else {
    const int fd = open(host.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    if (fd >= 0) close(fd);
  }
}

void CheckListing() {
  size_t plain = 0;
  for (const auto& e : fs::directory_iterator(gDrive + "/D")) plain += e.is_symlink() ? 0 : 1;
  std::set<std::string> seen;
  DosSearchRec rec;
  const uint8_t all = kAttrDirectory | kAttrHidden | kAttrSystem | kAttrReadOnly | kAttrArchive;
  for (bool found = DosFindFirst("C:\\D\\*.*", all, rec); found; found = DosFindNext(rec)) {
    if (rec.name == "." || rec.name == "..") continue;
    if (!Valid83(rec.name)) Fail("a name that is no 8.3 name", rec.name);
    if (!seen.insert(rec.name).second) Fail("a name shown twice", rec.name);
    const std::string host = DosHostPath("C:\\D\\" + rec.name);
    if (host.empty() || !InsideDrive(host)) Fail("a shown name that resolves outside", rec.name);
  }
  if (seen.size() < plain) Fail("an entry that is not shown", std::to_string(plain - seen.size()));
}

void CheckPath(const std::string& path) {
  const std::string host = DosHostPath(path);
  if (!host.empty() && !InsideDrive(host)) Fail("a path resolves outside its drive", path);
  DosFileExists(path);
  if (DosChDir(path)) {
    const std::string cur = DosGetCurDir(0);
    size_t i = 0;
    while (i < cur.size()) {
      size_t j = cur.find('\\', i);
      if (j == std::string::npos) j = cur.size();
      if (!Valid83(cur.substr(i, j - i))) Fail("a current folder part that is no 8.3 name", cur);
      i = j + 1;
    }
    const std::string here = DosHostPath(".");
    if (!here.empty() && !InsideDrive(here)) Fail("the current folder is outside its drive", cur);
    DosChDir("C:\\");
  }
  DosSearchRec rec;
  if (DosFindFirst(path, kAttrDirectory | kAttrHidden | kAttrSystem, rec)) DosFindClose(rec);
  const DosHandle h = DosCreate(path);
  if (h != kNoFile) {
    DosWrite(h, "x", 1);
    DosClose(h);
  }
  DosMkDir(path);
  CheckOutside();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/velk-fuzz-dos-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  gOuter = folder;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gOuter, ec);
  });
  gDrive = gOuter + "/drive";
  fs::create_directory(gDrive);
  gDriveReal = fs::canonical(gDrive).string();
  if (FILE* f = std::fopen((gOuter + "/secret").c_str(), "wb")) {
    std::fputs(kSecret.c_str(), f);
    std::fclose(f);
  }
  MachineSettingsRecord s;
  s.virtualClock = true;
  s.drives = "C=" + gDrive;
  s.lpt[0] = "none";
  MachineSettings() = s;
  std::string error;
  if (!MachineStartFromRecord(error)) std::abort();
  SetExitFinal(FuzzThrowExit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(gDrive, ec)) fs::remove_all(e.path(), ec);
  fs::create_directory(gDrive + "/D", ec);
  DosReset();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t i = 0;
  bool entries = true;
  int lines = 0;
  while (i <= input.size() && lines++ < 40) {
    size_t j = input.find('\n', i);
    if (j == std::string::npos) j = input.size();
    const std::string line = input.substr(i, j - i);
    i = j + 1;
    if (entries) {
      if (line.empty()) {
        entries = false;
        CheckListing();
      } else {
        MakeEntry(line);
      }
      continue;
    }
    CheckPath(line);
  }
  if (entries) CheckListing();
  CheckOutside();
  return 0;
}
