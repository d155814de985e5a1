// tools/velkbox as a user runs it: a jukebox folder made from nothing with
// one's own music, checked, started headless (keys from the emulated remote
// only) and stopped, and the service unit that starts it at boot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

// Runs the velkbox script through /bin/sh in a new temporary folder with one song in it, and
// judges it by exit codes, printed text and the files left in box. Commands that end by themselves
// go through Box, which hands back their result. The long-running start goes through
// StartHeadless, which keeps only a process id in started_; the test then polls the screen with
// Show. Both reach the same jukebox because Env gives them the same runtime folder. TearDown
// relies on started_ and on current folders to end what is left.
extern "C" char** environ;

namespace {

std::string Velkbox() { return SourceDir() + "/tools/velkbox"; }

// Waits (sleeping) until `done` or about 30 s have passed.
template <typename Done>
bool Eventually(Done done) {
  // 300 sleeps of 100 ms make the 30 s; the time `done` itself takes, such as running a program,
  // comes on top.
  for (int i = 0; i < 300; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // One more try, so that a change during the last sleep still counts.
  return done();
}

class VelkboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Velkbox())) << Velkbox();
    std::filesystem::create_directories(Scratch() + "/show");
    // The machine files of the jukebox go to a runtime folder of this test.
    std::filesystem::create_directories(dir.HostPath("run"));
    // create_directories leaves the mode to the umask, while an XDG runtime folder has to be open
    // to its owner only.
    chmod(dir.HostPath("run").c_str(), 0700);
    dir.WriteFile("Music/Artist/Album/01 Song.mp3", std::string(2048, '\0'));
  }
  void TearDown() override {
    // The guard matters: kill(-1, SIGKILL) would hit every process this user may signal, and -1 is
    // the value when nothing was started.
    if (started_ > 0) {
      kill(started_, SIGKILL);
      waitpid(started_, nullptr, 0);
    }
    // Whatever the jukebox left running (velk, the resident velktsr) ends
    // with the test: found by its current folder.
    const std::string jukebox = std::filesystem::weakly_canonical(dir.HostPath("box")).string();
    // With an error code the iterator does not throw if /proc cannot be opened; the loop then has
    // no rounds.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename().string();
      // Only all-digit names are processes: "4127" goes on, "self" is skipped and so never reaches
      // stoi, which would throw on it.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // A process may have ended meanwhile or belong to another user. The link then reads as an
      // empty path, which does not match the jukebox.
      std::error_code linkError;
      if (std::filesystem::read_symlink(e.path() / "cwd", linkError).string() == jukebox)
        kill(pid_t(std::stoi(name)), SIGKILL);
    }
    std::filesystem::remove_all(Scratch());
  }
  // A sibling of the jukebox's parent folder (x gives x.run), so captured output does not turn up
  // among the files under test. TearDown has to remove it separately.
  std::string Scratch() const { return dir.Path() + ".run"; }

  std::vector<std::string> Env() const {
    return {"BUILD=" + BuildDir(), "XDG_RUNTIME_DIR=" + dir.HostPath("run"), "VELK_AUDIO=null"};
  }
  HostRun Box(const std::vector<std::string>& args) {
    // The script is an argument of sh, so it needs no execute permission.
    std::vector<std::string> a = {Velkbox()};
    a.insert(a.end(), args.begin(), args.end());
    std::vector<std::string> env = Env();
    // velkbox's own settings come from the jukebox's file, not from here.
    env.push_back("VELK_MACHINE=");
    return RunHostProgram("/bin/sh", a, dir.Path(), Scratch(), env);
  }
  HostRun Show() {
    std::vector<std::string> env = Env();
    // The same drive list that `new box --music Music` writes to velkbox.env.
    env.push_back("VELK_DRIVES=C=" + dir.HostPath("box") + ";D=" + dir.HostPath("Music"));
    env.push_back("VELK_MACHINE=");
    return RunHostProgram(BuildDir() + "/frontend/velkshow", {}, dir.Path(), Scratch() + "/show", env);
  }

  // Starts `velkbox start box --headless` in the background.
  void StartHeadless() {
    std::vector<std::string> texts;
    // Inherited settings are left out before the test's own are added; otherwise a name such as
    // XDG_RUNTIME_DIR could stand in the list twice, with the outer value first.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (v.rfind("VELK_", 0) == 0 || v.rfind("COMSPEC=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
          v.rfind("BUILD=", 0) == 0)
        continue;
      texts.push_back(v);
    }
    for (const std::string& e : Env()) texts.push_back(e);
    std::vector<char*> envp;
    // envp points into the strings of `texts`, so nothing may be added to `texts` from here on:
    // growing it could move them.
    for (std::string& t : texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    // argv needs writable char pointers, which literals do not give; these strings must live until
    // the spawn.
    std::string sh = "/bin/sh", script = Velkbox(), start = "start", box = dir.HostPath("box"), headless = "--headless";
    char* argv[] = {sh.data(), script.data(), start.data(), box.data(), headless.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The path is copied by the call, so the temporary string may end with the statement.
    posix_spawn_file_actions_addopen(&actions, 1, (Scratch() + "/start.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (Scratch() + "/start.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Changes the folder in the child only; the test program keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    // posix_spawn returns the error number itself instead of setting errno.
    ASSERT_EQ(posix_spawn(&started_, sh.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  TempDir dir;
  pid_t started_ = -1;
};

TEST_F(VelkboxTest, NewMakesAJukeboxOfTheMusicWithTheDevicesAsked) {
  HostRun r = Box({"new", "box", "--music", "Music", "--display", "serial", "--remote", "lirc=/run/lirc/lircd"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("drive D: is " + dir.HostPath("Music")), std::string::npos) << r.out;
  for (const char* f : {"VELK.CFG", "velkmenu.cfg", "velklcd.cfg", "velklang.cfg", "velk.map", "mpxplay.map",
                        "velktsr.cfg", "DB", "LISTS"})
    EXPECT_TRUE(dir.Exists(std::string("box/") + f)) << f;
  const std::string env = dir.ReadFile("box/velkbox.env");
  // Each setting is searched with its line end, so a longer value starting the same way does not
  // pass. The serial display takes COM2 and leaves LPT1 at none; the lirc remote takes COM1, its
  // "=" turned into ":".
  for (const std::string& line : {"VELK_DRIVES=C=" + dir.HostPath("box") + ";D=" + dir.HostPath("Music"),
                                  std::string("VELK_LPT1=none"), std::string("VELK_COM2=lcd-serial"),
                                  std::string("VELK_COM1=lirc:/run/lirc/lircd")})
    EXPECT_NE(env.find(line + "\n"), std::string::npos) << line << "\n" << env;
  EXPECT_NE(dir.ReadFile("box/velklcd.cfg").find("\nLCD=Serial LCD\n"), std::string::npos);
  // The database of the music is made and loaded at every start: the one
  // (untagged) song of the music folder and the file's first record.
  EXPECT_NE(r.out.find("1 songs in DB\\MUSIC.M3D"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(std::filesystem::file_size(dir.HostPath("box/DB/MUSIC.M3D")), 2u * 200u);
  // 19 characters are the two lines with their line ends: 6 + 2 and 9 + 2.
  EXPECT_EQ(dir.ReadFile("box/velk.ini").substr(0, 19), "1.49b2\r\nMUSIC.M3D\r\n");
  EXPECT_FALSE(dir.Exists("box/velkbox.keys"));
  // "Player alone" plays the player's own list of the music drive.
  EXPECT_NE(dir.ReadFile("box/VELK.CFG").find("\nMPXPlaylistNormal=D:\\*.*\\*.*\n"), std::string::npos);

  // A second new leaves the jukebox as it is.
  const std::string before = dir.ReadFile("box/velkbox.env");
  r = Box({"new", "box"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is a jukebox already"), std::string::npos) << r.err;
  EXPECT_EQ(dir.ReadFile("box/velkbox.env"), before);
}

TEST_F(VelkboxTest, WrongWordsAreNamedAndNothingIsMade) {
  struct Case {
    std::vector<std::string> args;
    // 1 for a bad value or folder, 2 for a command word velkbox does not know.
    int code;
    const char* said;
  } cases[] = {
      {{"new", "box", "--display", "oled"}, 1, "--display must be parallel, serpar, vfd, gameboy, serial or none"},
      {{"new", "box", "--remote", "bluetooth"}, 1, "--remote must be irman, x10, lirc or none"},
      {{"new", "box", "--music", "NoSuchFolder"}, 1, "NoSuchFolder is not a folder"},
      {{"start", "Music"}, 1, "is not a jukebox made by velkbox"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
  };
  // The cases share one folder, so the check after the loop covers them all. Music does exist, so
  // `start` must refuse it for not being a jukebox.
  for (const Case& c : cases) {
    HostRun r = Box(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args[0] << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_FALSE(dir.Exists("box/velkbox.env"));
}

TEST_F(VelkboxTest, ALineOfTheSettingsFileIsNeverRunAsACommand) {
  ASSERT_EQ(Box({"new", "box"}).exitCode, 0);
  // The temporary stream closes at the end of this statement, so the line is on disk before the
  // check reads it. Run by a shell, it would create the file "ran".
  std::ofstream(dir.HostPath("box/velkbox.env"), std::ios::app) << "touch " << dir.HostPath("ran") << "\n";
  HostRun r = Box({"check", "box"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("only VELK_ settings belong here"), std::string::npos) << r.err;
  // The exit code alone would not show this: the check could fail after the command had run.
  EXPECT_FALSE(dir.Exists("ran"));
}

TEST_F(VelkboxTest, TheMadeJukeboxPassesItsCheck) {
  ASSERT_EQ(Box({"new", "box", "--music", "Music"}).exitCode, 0);
  HostRun r = Box({"check", "box"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(VelkboxTest, StartedHeadlessItTakesTheRemotesKeysAndEndsOnSigterm) {
  ASSERT_EQ(Box({"new", "box", "--music", "Music"}).exitCode, 0);
  StartHeadless();
  // The start lines, then the main menu on the glass.
  std::string glass;
  // `glass` keeps the last screen seen, with Show's errors, for the failure message.
  ASSERT_TRUE(Eventually([&] {
    const HostRun show = Show();
    glass = show.out + show.err;
    return glass.find("Find a song") != std::string::npos;
  })) << glass << ReadWholeFile(Scratch() + "/start.err");
  // Enter on the emulated remote opens "Find a song".
  std::vector<std::string> env = Env();
  env.push_back("VELK_DRIVES=C=" + dir.HostPath("box") + ";D=" + dir.HostPath("Music"));
  env.push_back("VELK_MACHINE=");
  HostRun press =
      RunHostProgram(BuildDir() + "/frontend/velkpress", {"000000000103"}, dir.Path(), Scratch() + "/show", env);
  ASSERT_EQ(press.exitCode, 0) << press.out << press.err;
  EXPECT_TRUE(Eventually([&] {
    glass = Show().out;
    return glass.find("By artist") != std::string::npos;
  })) << glass;
  // A stop of the service: velk shuts down, velktsr is stopped with it.
  ASSERT_EQ(kill(started_, SIGTERM), 0);
  int status = 0;
  // WNOHANG gives 0 while the process runs and its id once it has ended.
  ASSERT_TRUE(Eventually([&] { return waitpid(started_, &status, WNOHANG) == started_; }));
  // Already reaped: the id may be given to another process, which TearDown must not kill.
  started_ = -1;
  EXPECT_TRUE(WIFEXITED(status)) << status;
  // 128 + 15 = 143, the shell's way to report SIGTERM, but as a normal exit: velkbox handles the
  // signal and is not killed by it.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_NE(ReadWholeFile(Scratch() + "/start.out").find("VELK Exited."), std::string::npos)
      << ReadWholeFile(Scratch() + "/start.out");
  const std::string jukebox = std::filesystem::weakly_canonical(dir.HostPath("box")).string();
  // The started process ending does not prove that its helpers have, so this polls until no
  // process has box as its current folder.
  EXPECT_TRUE(Eventually([&] {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(e.path() / "cwd", linkError).string() == jukebox) return false;
    }
    return true;
  })) << "a program of the jukebox is still running";
}

TEST_F(VelkboxTest, TheUnitStartsTheJukeboxHeadlessAndSystemdTakesIt) {
  ASSERT_EQ(Box({"new", "box"}).exitCode, 0);
  HostRun r = Box({"unit", "box"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // "box" was given as a relative name; the unit must hold the full path.
  EXPECT_NE(r.out.find("ExecStart=/bin/sh \"" + Velkbox() + "\" start \"" + dir.HostPath("box") + "\" --headless\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nStandardInput=null\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nWorkingDirectory=" + dir.HostPath("box") + "\n"), std::string::npos);
  if (access("/usr/bin/systemd-analyze", X_OK) != 0 && access("/bin/systemd-analyze", X_OK) != 0)
    GTEST_SKIP() << "systemd-analyze is not installed: the unit's text is checked, not systemd's reading of it";
  dir.WriteFile("velkbox.service", r.out);
  HostRun verify = RunHostProgram("/bin/sh", {"-c", "systemd-analyze verify --man=no ./velkbox.service 2>&1"},
                                  dir.Path(), Scratch(), {});
  EXPECT_EQ(verify.exitCode, 0) << verify.out;
  // verify can warn and still exit with 0, so its output must not name this unit either; messages
  // about other units are let pass.
  EXPECT_EQ(verify.out.find("velkbox.service:"), std::string::npos) << verify.out;
}

}  // namespace
