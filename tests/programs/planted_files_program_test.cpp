// Files another user planted beside a machine file, with the built velk: in
// a sticky folder anybody may write in (as /tmp), the test user
// (tests/support/other_user.h) puts the machine file, its press box, its
// lock file, the LCDd mirror's lock or velk's clock bell in place before
// velk starts; velk, as root or as the test user against a file of root's,
// refuses each with one line naming the file and what is wrong, and leaves
// it as it was. A machine file in a folder anybody may write in that is not
// sticky is refused before anything is made there. Without root the
// planted cases are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/other_user.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Run\r\nData1=SHELL C:\\REC one\r\n"
    "Disp2=Quit\r\nData2=Quit\r\n";
constexpr char kConfig[] = "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

struct stat Look(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

class PlantedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteJukebox(dir, kMenu, kConfig);
    // Everybody may pass through to the shared folder and read the
    // jukebox; the run's own files stay in a folder of the test's.
    chmod(dir.Path().c_str(), 0755);
    chmod(scratch.Path().c_str(), 0755);
    std::filesystem::create_directories(Scratch() + "/dump");
    std::filesystem::create_directories(Scratch() + "/path");
  }
  std::string Scratch() const { return scratch.HostPath("out"); }
  std::string Shared() const { return scratch.HostPath("shared"); }
  std::string Machine() const { return Shared() + "/MACHINE.VLK"; }

  // The test user, the sticky folder made; false (the test skipped) when
  // there is no second user to be had.
  bool Other() {
    std::string reason;
    if (!FindOtherUser(other, reason)) {
      skipReason = reason;
      return false;
    }
    EXPECT_TRUE(MakeStickyFolder(Shared()));
    return true;
  }
  std::string Foreign(uid_t uid) const { return "it belongs to another user (uid " + std::to_string(uid) + ")"; }

  // A file of the test user's at `path` with `text`, mode `mode`.
  void PlantFile(const std::string& path, const std::string& text, mode_t mode) {
    ASSERT_TRUE(RunAsUser(other, [&] {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
      return fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size()) && fchmod(fd, mode) == 0 &&
             close(fd) == 0;
    }));
  }
  void PlantPipe(const std::string& path, mode_t mode) {
    ASSERT_TRUE(RunAsUser(other, [&] { return mkfifo(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0; }));
  }

  // velk on the machine in the shared folder, headless on the virtual clock
  // with `keys` (Enter on Run, then the exit key and yes), as `as` (root when
  // null), `before` called with its process number before it starts.
  HostRun Velk(const std::vector<std::string>& extra = {}, const OtherUser* as = nullptr,
               const std::function<void(pid_t)>& before = {}, const std::string& keys = "-\n") {
    const std::string keysPath = Scratch() + "/keys";
    std::ofstream(keysPath, std::ios::binary) << keys;
    std::vector<std::string> env = {"VELK_CLOCK=virtual", "VELK_DUMP=" + Scratch() + "/dump",
                                    "VELK_TEST_RECORD=" + Scratch() + "/record", "PATH=" + Scratch() + "/path",
                                    "VELK_MACHINE=" + Machine()};
    env.insert(env.end(), extra.begin(), extra.end());
    return RunProgramPrepared(as, VelkBinary(), {}, dir.Path(), Scratch(), env, keysPath, before);
  }

  TempDir dir;
  TempDir scratch;
  OtherUser other;
  std::string skipReason;
};

#define SKIP_WITHOUT_OTHER_USER() \
  if (!Other()) GTEST_SKIP() << skipReason

TEST_F(PlantedFilesTest, NothingPlantedVelkRunsOnTheStickyFolder) {
  SKIP_WITHOUT_OTHER_USER();
  const HostRun run = Velk({"VELK_COM1=irman"}, nullptr, {}, "\n-\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadRecordedRuns(Scratch() + "/record").size(), 1u) << run.err;
  EXPECT_FALSE(Contains(run.err, "refused")) << run.err;
  // Its own files there, this user's alone.
  for (const std::string name : {"MACHINE.VLK", "MACHINE.VLK.velk"}) {
    const struct stat st = Look(Shared() + "/" + name);
    EXPECT_EQ(st.st_uid, getuid()) << name;
    EXPECT_EQ(st.st_mode & 077, 0u) << name;
  }
}

TEST_F(PlantedFilesTest, AMachineFileAnotherUserPlantedIsRefused) {
  SKIP_WITHOUT_OTHER_USER();
  PlantFile(Machine(), "", 0600);
  const HostRun run = Velk();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Machine settings: VELK_MACHINE: " + Machine() + " is refused: " + Foreign(other.uid) +
                         "; name a file of this user's alone (mode 0600), or a new file (it is made at start)\n");
  EXPECT_EQ(Look(Machine()).st_size, 0);
  EXPECT_EQ(Look(Machine()).st_uid, other.uid);
  EXPECT_FALSE(std::filesystem::exists(Machine() + ".velk"));
}

TEST_F(PlantedFilesTest, ALockFileAnotherUserPlantedIsRefusedAndKept) {
  SKIP_WITHOUT_OTHER_USER();
  // Open to all, with a number in it: velk neither takes it nor writes its
  // own number over it.
  PlantFile(Machine() + ".velk", "1\n", 0666);
  const HostRun run = Velk();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "velk cannot claim the machine file " + Machine() + ": its lock file " + Machine() +
                         ".velk is refused: " + Foreign(other.uid) +
                         "; remove it if it is not yours, or name another machine file with VELK_MACHINE\n");
  EXPECT_EQ(ReadWholeFile(Machine() + ".velk"), "1\n");
  // The machine was never opened: nothing of it was made.
  EXPECT_FALSE(std::filesystem::exists(Machine()));
}

TEST_F(PlantedFilesTest, APressBoxAnotherUserPlantedIsRefused) {
  SKIP_WITHOUT_OTHER_USER();
  for (const mode_t mode : {mode_t(0600), mode_t(0666)}) {
    std::filesystem::remove(Machine() + ".press");
    std::filesystem::remove(Machine() + ".velk");
    std::filesystem::remove(Machine());
    PlantPipe(Machine() + ".press", mode);
    const HostRun run = Velk({"VELK_COM1=irman"});
    EXPECT_NE(run.exitCode, 0) << mode;
    EXPECT_TRUE(Contains(run.err, "VELK_MACHINE: the press box " + Machine() + ".press is refused: " +
                                      Foreign(other.uid) + " (remove it if it is not yours"))
        << mode << ": " << run.err;
    EXPECT_TRUE(S_ISFIFO(Look(Machine() + ".press").st_mode)) << mode;
    EXPECT_EQ(Look(Machine() + ".press").st_uid, other.uid) << mode;
  }
}

TEST_F(PlantedFilesTest, AnLcddLockAnotherUserPlantedIsRefusedAndTheDisplayNotMirrored) {
  SKIP_WITHOUT_OTHER_USER();
  PlantFile(Machine() + ".lcdd", "", 0666);
  // Nothing listens on port 1: a try to connect would say LCDd cannot be
  // reached; the lock's line comes instead, and velk goes on.
  const HostRun run = Velk({"VELK_LCDD=127.0.0.1:1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "the LCDd mirror's lock file " + Machine() + ".lcdd is refused: " + Foreign(other.uid) +
                                    "; the display is not mirrored while it is there.\n"))
      << run.out;
  EXPECT_FALSE(Contains(run.out, "cannot be reached")) << run.out;
  EXPECT_EQ(Look(Machine() + ".lcdd").st_uid, other.uid);
}

TEST_F(PlantedFilesTest, AClockBellAnotherUserPlantedIsRefusedAndVelkRunsOnItsOwnTime) {
  SKIP_WITHOUT_OTHER_USER();
  // velk follows the time of the program it runs through its bell, named
  // after its process number: planted for that number before it starts.
  std::string bell;
  const HostRun run = Velk({}, nullptr, [&](pid_t pid) {
    bell = Machine() + ".clock" + std::to_string(pid);
    PlantPipe(bell, 0622);
  }, "\n-\n");
  ASSERT_FALSE(bell.empty());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "Virtual clock: the clock bell " + bell + " is refused: " + Foreign(other.uid) +
                                    "; this program runs on its own time\n"))
      << run.err;
  // The program ran all the same; the bell is still the other user's.
  EXPECT_EQ(ReadRecordedRuns(Scratch() + "/record").size(), 1u) << run.err;
  EXPECT_TRUE(S_ISFIFO(Look(bell).st_mode));
  EXPECT_EQ(Look(bell).st_uid, other.uid);
}

TEST_F(PlantedFilesTest, AsTheOtherUserVelkRefusesRootsFilesToo) {
  SKIP_WITHOUT_OTHER_USER();
  // The same checks for a user who is not root: root's files are another
  // user's too. The lock file, then the machine file itself.
  std::ofstream(Machine() + ".velk") << "1\n";
  HostRun run = Velk({}, &other);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "velk cannot claim the machine file " + Machine() + ": its lock file " + Machine() +
                         ".velk is refused: " + Foreign(0) +
                         "; remove it if it is not yours, or name another machine file with VELK_MACHINE\n");
  EXPECT_EQ(ReadWholeFile(Machine() + ".velk"), "1\n");

  std::filesystem::remove(Machine() + ".velk");
  std::ofstream(Machine()) << "";
  chmod(Machine().c_str(), 0600);
  run = Velk({}, &other);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "Machine settings: VELK_MACHINE: " + Machine() + " is refused: " + Foreign(0) +
                         "; name a file of this user's alone (mode 0600), or a new file (it is made at start)\n");
  EXPECT_FALSE(std::filesystem::exists(Machine() + ".velk"));

  // A bell of root's for its process number: it runs the program on its
  // own time. (The jukebox and the run's files are the test user's now.)
  std::filesystem::remove(Machine());
  for (const std::string& top : {dir.Path(), Scratch()}) {
    ASSERT_EQ(chown(top.c_str(), other.uid, other.gid), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
      ASSERT_EQ(lchown(entry.path().c_str(), other.uid, other.gid), 0) << entry.path();
  }
  std::string bell;
  run = Velk({}, &other, [&](pid_t pid) {
    bell = Machine() + ".clock" + std::to_string(pid);
    ASSERT_EQ(mkfifo(bell.c_str(), 0600), 0);
  }, "\n-\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "Virtual clock: the clock bell " + bell + " is refused: " + Foreign(0) +
                                    "; this program runs on its own time\n"))
      << run.err;
  EXPECT_EQ(ReadRecordedRuns(Scratch() + "/record").size(), 1u) << run.err;
  EXPECT_EQ(Look(bell).st_uid, 0u);
}

// No second user needed: the folder itself lets anybody in.
TEST_F(PlantedFilesTest, AMachineFileInAFolderAnybodyMayWriteInThatIsNotStickyIsRefused) {
  ASSERT_EQ(mkdir(Shared().c_str(), 0700), 0);
  ASSERT_EQ(chmod(Shared().c_str(), 0777), 0);
  const HostRun run = Velk({"VELK_COM1=irman"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Machine settings: VELK_MACHINE: " + Machine() + " is refused: its folder " + Shared() +
                         " is not safe: other users may write in it (mode 0777) and it is not sticky; keep the "
                         "machine file in a folder of your own or in a sticky one such as /tmp\n");
  // Nothing was made in it.
  EXPECT_TRUE(std::filesystem::is_empty(Shared()));
}

}  // namespace
