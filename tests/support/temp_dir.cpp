/*
 * Makes a randomly named folder under the host's temporary directory, lets a test fill, alter and
 * inspect it, and deletes it in the destructor. The constructor sets path_ once, and the file
 * functions turn their relative paths into host paths through HostPath. A failed write reaches the
 * test as an exception, while the destructor passes over errors.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "velk-" << std::hex << random();
    const fs::path p = base / name.str();
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a taken name leads to
    // another random one and never to sharing a folder.
    if (fs::create_directory(p, ec)) {
      path_ = fs::canonical(p).string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only entries must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Changing permissions follows links, so links are skipped to leave their targets alone. A
    // subfolder gains its bits before the next increment enters it.
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::HostPath(std::string_view relative) const {
  if (relative.empty()) return path_;
  return path_ + "/" + std::string(relative);
}

void TempDir::WriteFile(std::string_view relative, std::string_view content) const {
  const fs::path p = HostPath(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::ReadFile(std::string_view relative) const {
  std::ifstream in(HostPath(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(std::string_view relative) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(HostPath(relative), ec));
}

void TempDir::MakeDir(std::string_view relative) const { fs::create_directories(HostPath(relative)); }

void TempDir::Symlink(std::string_view relative, std::string_view target) const {
  const fs::path p = HostPath(relative);
  fs::create_directories(p.parent_path());
  fs::create_symlink(std::string(target), p);
}

void TempDir::SetReadOnly(std::string_view relative, bool readOnly) const {
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Taking away clears all three write bits, but giving back sets only the owner's: 0664 becomes
  // 0444, then 0644.
  fs::permissions(HostPath(relative), readOnly ? write : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

void TempDir::SetModified(std::string_view relative, int64_t unixSeconds) const {
  const auto when = std::chrono::sys_seconds(std::chrono::seconds(unixSeconds));
  // The file clock may count from another epoch than 1970, hence the conversion.
  fs::last_write_time(HostPath(relative), std::chrono::file_clock::from_sys(when));
}

void TempDir::Remove(std::string_view relative) const { fs::remove_all(HostPath(relative)); }

std::vector<std::string> TempDir::List(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(HostPath(relative))) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}
