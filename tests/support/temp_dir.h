// A temporary host folder for tests, removed with everything in it when the
// object goes. Paths given to its functions are relative to the folder and
// use "/"; folders on the way are made as needed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's absolute host path (no "/" at the end).
  const std::string& Path() const { return path_; }
  std::string HostPath(std::string_view relative) const;

  void WriteFile(std::string_view relative, std::string_view content) const;
  // The file's bytes, "" when it cannot be read.
  std::string ReadFile(std::string_view relative) const;
  // Whether something is there (a dangling link counts).
  bool Exists(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;
  // A symbolic link at `relative` pointing to `target` (taken as it is).
  void Symlink(std::string_view relative, std::string_view target) const;
  // Takes away (or gives back) every write permission bit.
  void SetReadOnly(std::string_view relative, bool readOnly) const;
  // Sets the last-change time, in seconds since 1970.
  void SetModified(std::string_view relative, int64_t unixSeconds) const;
  void Remove(std::string_view relative) const;
  // The names in a folder ("" = the folder itself), sorted by bytes.
  std::vector<std::string> List(std::string_view relative = {}) const;

 private:
  std::string path_;
};
