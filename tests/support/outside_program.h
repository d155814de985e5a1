// Outside programs in tests: where the built programs are (VELK_BUILD_DIR,
// set by CTest), running one of them headless, and the runs the stand-in
// program velk_record_args wrote.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/display_fixture.h"
#include "tests/support/temp_dir.h"

// The build folder the tests belong to.
inline std::string BuildDir() {
  const char* dir = std::getenv("VELK_BUILD_DIR");
  return dir != nullptr ? dir : "";
}
// The source folder of the build the tests belong to, as CMake recorded it.
inline std::string SourceDir() {
  std::ifstream cache(BuildDir() + "/CMakeCache.txt");
  std::string line;
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  while (std::getline(cache, line))
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "";
}

inline std::string VelkBinary() { return BuildDir() + "/frontend/velk"; }
inline std::string VelkCmdBinary() { return BuildDir() + "/frontend/velkcmd"; }
inline std::string RecordArgsBinary() { return BuildDir() + "/tests/velk_record_args"; }

// One run of velk_record_args.
struct RecordedRun {
  std::string cwd;
  std::vector<std::string> args;
  std::string drives;   // VELK_DRIVES it saw, "-" when not set
  std::string keys;     // VELK_KEYS it saw, "-" when not set
};

// Every run recorded in `file`, in order.
inline std::vector<RecordedRun> ReadRecordedRuns(const std::string& file) {
  std::vector<RecordedRun> runs;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("run ", 0) == 0) {
      runs.emplace_back();
    } else if (runs.empty()) {
      continue;
    } else if (line.rfind("cwd ", 0) == 0) {
      runs.back().cwd = line.substr(4);
    } else if (line.rfind("arg ", 0) == 0) {
      runs.back().args.push_back(line.substr(4));
    } else if (line.rfind("drives ", 0) == 0) {
      runs.back().drives = line.substr(7);
    } else if (line.rfind("keys ", 0) == 0) {
      runs.back().keys = line.substr(5);
    }
  }
  return runs;
}

// A copy of the stand-in program at `hostPath`, executable.
inline void CopyRecordArgs(const std::string& hostPath) {
  std::ifstream in(RecordArgsBinary(), std::ios::binary);
  std::ofstream out(hostPath, std::ios::binary);
  out << in.rdbuf();
  out.close();
  std::filesystem::permissions(hostPath, std::filesystem::perms(0755));
}

// How a program run in a test went: its exit code (128 + signal when one
// ended it, -1 when it could not be started) and what it wrote.
struct HostRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The environment of a program a test runs: this one without the machine
// settings (VELK_*) and COMSPEC, with `env` ("NAME=value" each) set; a
// machine of its own (VELK_MACHINE=private) unless `env` names one.
inline std::vector<std::string> TestProgramEnvironment(const std::vector<std::string>& env) {
  extern char** environ;
  std::vector<std::string> envTexts;
  auto setHere = [&env](const std::string& v) {
    for (const std::string& e : env)
      if (v.compare(0, v.find('='), e, 0, e.find('=')) == 0) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("VELK_", 0) == 0 || v.rfind("COMSPEC=", 0) == 0 || setHere(v)) continue;
    envTexts.push_back(v);
  }
  for (const std::string& e : env) envTexts.push_back(e);
  if (!setHere("VELK_MACHINE=")) envTexts.push_back("VELK_MACHINE=private");
  return envTexts;
}

// Runs `binary` with `args` in host folder `folder`, its standard input read
// from `stdinFile` ("" = /dev/null). The environment is this one without the
// machine settings (VELK_*) and COMSPEC, with `env` ("NAME=value" each) set;
// a machine of its own (VELK_MACHINE=private) unless `env` names one.
// stdout and stderr are caught in the files out.txt and err.txt of the
// folder `scratch`.
inline HostRun RunHostProgram(const std::string& binary, const std::vector<std::string>& args,
                              const std::string& folder, const std::string& scratch,
                              const std::vector<std::string>& env, const std::string& stdinFile = {}) {
  std::vector<std::string> envTexts = TestProgramEnvironment(env);
  std::vector<std::string> argTexts = {binary};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argv = pointers(argTexts);
  std::vector<char*> envp = pointers(envTexts);
  const std::string outFile = scratch + "/out.txt";
  const std::string errFile = scratch + "/err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinFile.empty() ? "/dev/null" : stdinFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  HostRun run;
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadWholeFile(outFile);
  run.err = ReadWholeFile(errFile);
  return run;
}

// A jukebox folder for program tests: a 4x20 display, the menu file, the
// main configuration file, and the stand-in program as C:\REC.
inline void WriteJukebox(const TempDir& dir, const std::string& menu, const std::string& config) {
  LcdPanelConfig panel;
  panel.lines = 4;
  panel.length = 20;
  dir.WriteFile("velklcd.cfg", LcdConfigText(panel));
  dir.WriteFile("velkmenu.cfg", menu);
  dir.WriteFile("VELK.CFG", config);
  CopyRecordArgs(dir.HostPath("REC"));
}

// Runs the built velk headless in `folder` with the virtual clock and a PATH
// of its own that holds no program: the keys
// on its standard input (or, with `keyFile`, in a VELK_KEYS file), its dumps
// in `scratch`/dump and what the stand-in program records in
// `scratch`/record; `extraEnv` ("NAME=value") over the inherited environment.
inline HostRun RunVelkHeadless(const std::string& folder, const std::string& scratch,
                               const std::vector<std::string>& args, const std::string& keys,
                               bool keyFile = false, const std::vector<std::string>& extraEnv = {}) {
  const std::string keysPath = scratch + "/keys";
  {
    std::ofstream k(keysPath, std::ios::binary);
    k << keys;
  }
  std::filesystem::create_directories(scratch + "/dump");
  // A PATH of its own (an empty folder): a host program that happens to be
  // installed (sox's "rec", say) never stands in for a missing one.
  std::filesystem::create_directories(scratch + "/path");
  std::vector<std::string> env = {"VELK_CLOCK=virtual", "VELK_DUMP=" + scratch + "/dump",
                                  "VELK_TEST_RECORD=" + scratch + "/record", "PATH=" + scratch + "/path"};
  if (keyFile) env.push_back("VELK_KEYS=" + keysPath);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return RunHostProgram(VelkBinary(), args, folder, scratch, env, keyFile ? "" : keysPath);
}
