// A second user for tests of what another user may put beside a machine
// file: the test user "velktest" (found, or made once with useradd -M -r when
// the test runs as root), a step run as that user in a child process, a
// sticky folder anybody may write in (as /tmp is), and a built program run
// headless as root or as that user, with a step of the test's own between its
// fork and its start (the program's process number is known then: a file
// named after it can be planted before it runs).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/outside_program.h"

struct OtherUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

constexpr char kOtherUserName[] = "velktest";

// The test user, made when missing; false with the reason the test is
// skipped for (not root, no useradd, useradd failing).
inline bool FindOtherUser(OtherUser& user, std::string& reason) {
  if (geteuid() != 0) {
    reason = "acting as a second user needs root, and the test runs as uid " + std::to_string(geteuid());
    return false;
  }
  std::string useradd;
  for (const char* p : {"/usr/sbin/useradd", "/sbin/useradd", "/usr/bin/useradd"})
    if (access(p, X_OK) == 0) {
      useradd = p;
      break;
    }
  // Tests run side by side: a second useradd at the same moment fails on
  // the user the first made, or on its lock of /etc/passwd; a few rounds.
  for (int round = 0; round < 30; ++round) {
    if (const passwd* pw = getpwnam(kOtherUserName)) {
      user = OtherUser{kOtherUserName, pw->pw_uid, pw->pw_gid};
      return true;
    }
    if (useradd.empty()) {
      reason = "there is no user " + std::string(kOtherUserName) + " and no useradd to make one";
      return false;
    }
    std::vector<std::string> texts = {useradd, "-M", "-r", "-s", "/usr/sbin/nologin", kOtherUserName};
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    extern char** environ;
    const int rc = posix_spawn(&pid, useradd.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc == 0)
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    if (rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  reason = "useradd could not make the user " + std::string(kOtherUserName);
  return false;
}

// In a child only: becomes `user` (no supplementary groups, its group, then
// its user); false when any step fails.
inline bool BecomeUser(const OtherUser& user) {
  return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0 && geteuid() == user.uid;
}

// Runs `step` as `user` in a child process; true when it became the user
// and the step returned true. At most 20 s, then the child is killed.
inline bool RunAsUser(const OtherUser& user, const std::function<bool()>& step) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(BecomeUser(user) && step() ? 0 : 1);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes `folder` a folder anybody may write in, sticky as /tmp is (only a
// file's owner moves or removes it); its folders above must let everybody
// through.
inline bool MakeStickyFolder(const std::string& folder) {
  return (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && chmod(folder.c_str(), 01777) == 0;
}

// Runs `binary` with `args` headless in `folder`, as RunHostProgram does
// (the environment without VELK_* and COMSPEC, `env` over it, stdin from
// `stdinFile` or /dev/null, stdout and stderr caught in `scratch`), as
// `user` when it is given, with `before` called with the program's process
// number after its fork and before it starts. At most 60 s, then killed
// (exit code 128 + 9).
inline HostRun RunProgramPrepared(const OtherUser* user, const std::string& binary,
                                  const std::vector<std::string>& args, const std::string& folder,
                                  const std::string& scratch, const std::vector<std::string>& env,
                                  const std::string& stdinFile, const std::function<void(pid_t)>& before) {
  std::vector<std::string> envTexts = TestProgramEnvironment(env);
  std::vector<std::string> argTexts = {binary};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& t : argTexts) argv.push_back(t.data());
  argv.push_back(nullptr);
  for (std::string& t : envTexts) envp.push_back(t.data());
  envp.push_back(nullptr);
  const std::string outFile = scratch + "/out.txt";
  const std::string errFile = scratch + "/err.txt";
  const std::string inFile = stdinFile.empty() ? "/dev/null" : stdinFile;
  HostRun run;
  int go[2];
  if (pipe(go) != 0) return run;
  const pid_t pid = fork();
  if (pid < 0) {
    close(go[0]);
    close(go[1]);
    return run;
  }
  if (pid == 0) {
    close(go[1]);
    char c = 0;
    if (read(go[0], &c, 1) != 1) _exit(126);
    close(go[0]);
    const int in = open(inFile.c_str(), O_RDONLY);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    if (user != nullptr && !BecomeUser(*user)) _exit(124);
    if (chdir(folder.c_str()) != 0) _exit(123);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(go[0]);
  if (before) before(pid);
  const bool started = write(go[1], "g", 1) == 1;
  close(go[1]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.exitCode = !started ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadWholeFile(outFile);
  run.err = ReadWholeFile(errFile);
  return run;
}
