// Host back end of program execution (platform use only: exec.cpp and the
// host back ends include it, Part code never).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class HostExecError : uint8_t { kNone, kNotFound, kDenied, kBadFormat, kNoProcess };

// Runs the host program `path` with `args` (args[0] is the name it sees) and
// the environment `environment` ("NAME=value" each) in the host folder
// `folder` ("" = this process's folder); waits for it to end. Ctrl-C and
// Ctrl-\ go to the program alone while it runs. `status` is its exit code,
// or 128 + the signal number that ended it.
HostExecError HostExecWait(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::string& folder,
                           int& status);
// This process's environment, "NAME=value" each.
std::vector<std::string> HostEnvironment();
// The folder of the running program's executable ("" when unknown).
std::string HostProgramFolder();
// Whether `path` is a regular file this user may execute.
bool HostIsExecutable(const std::string& path);
// The first folder of the host PATH holding an executable `name` ("" = none);
// only absolute PATH entries count.
std::string HostFindOnPath(const std::string& name);
// An argument or environment vector for exec: pointers into `texts`, ended
// by a null pointer; valid while `texts` lives.
std::vector<char*> HostArgPointers(const std::vector<std::string>& texts);
