// Host back end of program execution (platform use only: exec.cpp and the
// host back ends include it, the programs' own code never).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class HostExecError : uint8_t { kNone, kNotFound, kDenied, kBadFormat, kNoProcess };

// How a back end sleeps while the program it started runs: until one of the
// `count` descriptors `fds` is ready (marked in `ready`) or `timeoutUs` host
// microseconds have passed. The platform's wait for a started program, which
// serves this program's devices meanwhile, is the one the programs pass.
using HostProgramWait = void (*)(const int* fds, int count, uint64_t timeoutUs, bool* ready);

// Runs the host program `path` with `args` (args[0] is the name it sees) and
// the environment `environment` ("NAME=value" each) in the host folder
// `folder` ("" = this process's folder); waits for it to end. Ctrl-C and
// Ctrl-\ go to the program alone while it runs. `status` is its exit code,
// or 128 + the signal number that ended it. It sleeps through `wait`.
HostExecError HostExecWait(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::string& folder,
                           HostProgramWait wait, int& status);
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
// The environment a started program gets: `environment` with VELK_PARENT set
// to this process's number, so that a program of ours ends with the one that
// started it, even one killed outright (HostSignalsInstall).
std::vector<std::string> HostChildEnvironment(const std::vector<std::string>& environment);

// Runs the program on a pseudo-terminal of its own (host_linux_pty.cpp): its
// output handed to `output`, `idle` every idleEveryUs, the sleeps in between
// through `wait`.
struct HostPtyHooks {
  void (*output)(const char* data, size_t n);
  void (*idle)();            // every idleEveryUs while the program runs
  uint64_t idleEveryUs;
  HostProgramWait wait;
};
// `noTerminal`: no pseudo-terminal could be had (the caller runs the program
// the plain way then).
HostExecError HostExecOnPty(const std::string& path, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment, const std::string& folder,
                            const HostPtyHooks& hooks, int& status, bool& noTerminal);
