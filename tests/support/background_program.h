// A program a test starts in the background (velk beside a tool, a server,
// a browser): its output in two files, in a process group of its own, and
// ended with everything it started (TERM, then KILL for the whole group)
// when the test is done with it, also when the test fails.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

struct BackgroundProgram {
  pid_t pid = -1;
  std::string out, err;

  // Starts `binary` with `args` in `folder`, its output in SCRATCH/NAME.out
  // and .err, without the machine settings of the test's own environment,
  // with `env` ("NAME=value" each) set; false when no process could be made.
  bool Start(const std::string& binary, const std::vector<std::string>& args, const std::string& folder,
             const std::string& scratch, const std::string& name, const std::vector<std::string>& env) {
    out = scratch + "/" + name + ".out";
    err = scratch + "/" + name + ".err";
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      for (const char* v : {"VELK_KEYS", "VELK_MACHINE", "VELK_DUMP", "VELK_DRIVES", "COMSPEC", "VELK_KEYMAP",
                            "VELK_COM1", "VELK_REMOTE", "VELK_CLOCK"})
        unsetenv(v);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      setpgid(0, 0);
      if (!freopen("/dev/null", "r", stdin) || !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
        _exit(125);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    return true;
  }

  // Ends it and what it started; its exit code (128 + the signal that ended
  // it), -1 when it had to be killed or was not running.
  int Stop() {
    if (pid <= 0) return -1;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    int status = 0;
    int code = -1;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    kill(-pid, SIGKILL);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
    return code;
  }
  ~BackgroundProgram() { Stop(); }
};
