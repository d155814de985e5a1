// The files beside a shared machine file, as the host back ends open them:
// a companion file (the lock files) made new with O_EXCL and mode 0600, one
// that is there used only when it is a plain file of this user's alone; the
// clock's bells made under a fresh name and put in place whole, one that is
// there used only when it is this user's own named pipe, and never removed
// or rung when it is somebody else's; the machine file's folder judged by
// who may put names in it. What another user planted is made by the test
// user (tests/support/other_user.h) when the test runs as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "devices/host/host_lcdd.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_lock.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace {

struct stat Look(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

std::string Mode(const std::string& path) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(Look(path).st_mode & 07777));
  return text;
}

class CompanionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { chmod(dir.Path().c_str(), 0755); }
  void TearDown() override {
    HostLockFileRelease();
    HostLcddReleaseTurn();
  }
  // The test user, or the test skipped with the reason.
  bool Other() {
    std::string reason;
    if (FindOtherUser(other, reason)) return true;
    skipReason = reason;
    return false;
  }
  // A folder anybody may write in, sticky as /tmp is.
  std::string Shared() {
    const std::string shared = dir.HostPath("shared");
    EXPECT_TRUE(MakeStickyFolder(shared));
    return shared;
  }
  std::string Foreign() const { return "it belongs to another user (uid " + std::to_string(other.uid) + ")"; }

  TempDir dir;
  OtherUser other;
  std::string skipReason;
};

#define SKIP_WITHOUT_OTHER_USER() \
  if (!Other()) GTEST_SKIP() << skipReason

TEST_F(CompanionFilesTest, ANewCompanionFileIsMadeThisUsersAlone) {
  umask(0);  // the mode asked for is the mode it gets, whatever the umask
  int fd = -1;
  std::string why;
  EXPECT_EQ(HostCompanionFileOpen(dir.HostPath("M.velk"), fd, why), HostCompanion::kOpened) << why;
  umask(022);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(Mode(dir.HostPath("M.velk")), "0600");
  // This user's own file that is there is opened again.
  EXPECT_EQ(HostCompanionFileOpen(dir.HostPath("M.velk"), fd, why), HostCompanion::kOpened) << why;
  close(fd);
}

TEST_F(CompanionFilesTest, ACompanionFileInTheWayIsNamedWithWhatIsWrong) {
  struct Case {
    const char* what;
    void (*make)(const TempDir&, const std::string&);
    HostCompanion result;
    const char* why;
  } cases[] = {
      {"open to others", [](const TempDir& d, const std::string& p) { d.WriteFile("M.velk", "1\n"), chmod(p.c_str(), 0644); },
       HostCompanion::kRefused, "its mode 0644 lets other users in"},
      {"a named pipe", [](const TempDir&, const std::string& p) { mkfifo(p.c_str(), 0600); }, HostCompanion::kRefused,
       "it is not a plain file (a named pipe, a device or a socket)"},
      {"a link", [](const TempDir& d, const std::string&) { d.Symlink("M.velk", d.HostPath("elsewhere")); },
       HostCompanion::kFailed, "open: Too many levels of symbolic links"},
      {"a folder", [](const TempDir& d, const std::string&) { d.MakeDir("M.velk"); }, HostCompanion::kFailed,
       "open: Is a directory"},
  };
  const std::string path = dir.HostPath("M.velk");
  for (const Case& c : cases) {
    dir.Remove("M.velk");
    c.make(dir, path);
    const struct stat before = Look(path);
    int fd = -1;
    std::string why;
    EXPECT_EQ(HostCompanionFileOpen(path, fd, why), c.result) << c.what;
    EXPECT_EQ(fd, -1) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    // Left as it was; nothing made where a link points.
    EXPECT_EQ(Look(path).st_ino, before.st_ino) << c.what;
    EXPECT_EQ(Look(path).st_mode, before.st_mode) << c.what;
    EXPECT_FALSE(dir.Exists("elsewhere")) << c.what;
  }
}

TEST_F(CompanionFilesTest, AnotherUsersLockFilesAreRefusedAndKept) {
  SKIP_WITHOUT_OTHER_USER();
  const std::string shared = Shared();
  // Planted as the other user would: its own file, mode 0600 (so that
  // nobody but root could even open it) and one open to all.
  for (const mode_t mode : {mode_t(0600), mode_t(0666)}) {
    const std::string lock = shared + "/M.velk" + std::to_string(mode);
    ASSERT_TRUE(RunAsUser(other, [&] {
      const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
      return fd >= 0 && write(fd, "1\n", 2) == 2 && fchmod(fd, mode) == 0 && close(fd) == 0;
    }));
    int holder = 0;
    std::string error;
    EXPECT_EQ(HostLockFileTake(lock, holder, error), HostLockResult::kRefused) << mode;
    EXPECT_EQ(error, Foreign()) << mode;
    // Its number was not written over, and it is still the other user's.
    EXPECT_EQ(ReadWholeFile(lock), "1\n") << mode;
    EXPECT_EQ(Look(lock).st_uid, other.uid) << mode;

    // The LCDd mirror's lock as well: no turn, with the line that says why.
    std::string refused;
    EXPECT_FALSE(HostLcddTakeTurn(lock, refused)) << mode;
    EXPECT_EQ(refused, "the LCDd mirror's lock file " + lock + " is refused: " + Foreign()) << mode;
  }
  // This user's own in the same folder takes its turn.
  std::string refused;
  EXPECT_TRUE(HostLcddTakeTurn(shared + "/M.lcdd", refused)) << refused;
  EXPECT_EQ(refused, "");
}

TEST_F(CompanionFilesTest, ANewBellIsMadeWholeUnderAFreshNameAndPutInPlace) {
  umask(0);
  const std::string bell = dir.HostPath("M.clock" + std::to_string(getpid()));
  std::string error;
  const int fd = HostBellOpen(bell, error);
  umask(022);
  ASSERT_GE(fd, 0) << error;
  EXPECT_TRUE(S_ISFIFO(Look(bell).st_mode));
  EXPECT_EQ(Mode(bell), "0600");
  // Nothing of the fresh name is left; the one in place is the one opened.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"M.clock" + std::to_string(getpid())});
  EXPECT_TRUE(HostBellRing(bell));
  EXPECT_TRUE(HostBellDrain(fd));
  EXPECT_FALSE(HostBellDrain(fd));
  // Opened again while it is there (a follower that was dropped comes
  // back): the same pipe.
  const int again = HostBellOpen(bell, error);
  ASSERT_GE(again, 0) << error;
  EXPECT_TRUE(HostBellRing(bell));
  EXPECT_TRUE(HostBellDrain(again));
  HostBellClose(again, "");
  HostBellClose(fd, bell);
  EXPECT_TRUE(dir.List().empty());
}

TEST_F(CompanionFilesTest, ABellInTheWayIsRefusedNamingItAndKept) {
  struct Case {
    const char* what;
    void (*make)(const TempDir&, const std::string&);
    const char* why;
  } cases[] = {
      {"open to others", [](const TempDir&, const std::string& p) { mkfifo(p.c_str(), 0600), chmod(p.c_str(), 0622); },
       "is refused: its mode 0622 lets other users in"},
      {"a plain file", [](const TempDir& d, const std::string&) { d.WriteFile("M.clock1", ""); },
       "is refused: it is not a named pipe"},
      {"a link", [](const TempDir& d, const std::string&) { d.Symlink("M.clock1", d.HostPath("elsewhere")); },
       "is refused: it is a symbolic link"},
  };
  const std::string bell = dir.HostPath("M.clock1");
  for (const Case& c : cases) {
    dir.Remove("M.clock1");
    c.make(dir, bell);
    const struct stat before = Look(bell);
    std::string error;
    EXPECT_EQ(HostBellOpen(bell, error), -1) << c.what;
    EXPECT_EQ(error, "the clock bell " + bell + " " + c.why) << c.what;
    // Never removed by a close, never rung.
    HostBellClose(-1, bell);
    EXPECT_FALSE(HostBellRing(bell)) << c.what;
    EXPECT_EQ(Look(bell).st_ino, before.st_ino) << c.what;
    EXPECT_EQ(Look(bell).st_size, before.st_size) << c.what;
    EXPECT_FALSE(dir.Exists("elsewhere")) << c.what;
  }
}

TEST_F(CompanionFilesTest, AnotherUsersBellIsRefusedNeverRungNorRemoved) {
  SKIP_WITHOUT_OTHER_USER();
  const std::string bell = Shared() + "/M.clock" + std::to_string(getpid());
  ASSERT_TRUE(RunAsUser(other, [&] { return mkfifo(bell.c_str(), 0600) == 0; }));
  std::string error;
  EXPECT_EQ(HostBellOpen(bell, error), -1);
  EXPECT_EQ(error, "the clock bell " + bell + " is refused: " + Foreign());
  EXPECT_FALSE(HostBellRing(bell));
  HostBellClose(-1, bell);
  EXPECT_TRUE(S_ISFIFO(Look(bell).st_mode));
  EXPECT_EQ(Look(bell).st_uid, other.uid);
}

TEST_F(CompanionFilesTest, AMachineFilesFolderIsJudgedByWhoMayPutNamesInIt) {
  struct Case {
    mode_t mode;
    bool keeps;
    const char* why;
  } cases[] = {
      {0700, true, ""},
      {0755, true, ""},
      {01777, true, ""},  // /tmp
      {01733, true, ""},
      {0777, false, "other users may write in it (mode 0777) and it is not sticky"},
      {0703, false, "other users may write in it (mode 0703) and it is not sticky"},
  };
  const std::string folder = dir.HostPath("f");
  dir.MakeDir("f");
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    std::string why;
    EXPECT_EQ(HostFolderKeepsFiles(folder, why), c.keeps) << std::oct << c.mode;
    if (!c.keeps) EXPECT_EQ(why, c.why) << std::oct << c.mode;
  }
  // The same through the setting: one line naming the file and its folder.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  std::string error;
  EXPECT_FALSE(MachineSettingsCheckMachineFile(folder + "/M.VLK", error));
  EXPECT_EQ(error, "VELK_MACHINE: " + folder + "/M.VLK is refused: its folder " + folder +
                       " is not safe: other users may write in it (mode 0777) and it is not sticky; keep the "
                       "machine file in a folder of your own or in a sticky one such as /tmp");
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  EXPECT_TRUE(MachineSettingsCheckMachineFile(folder + "/M.VLK", error)) << error;
}

TEST_F(CompanionFilesTest, AFolderOfAnotherUsersOrGroupsIsNotSafe) {
  SKIP_WITHOUT_OTHER_USER();
  const std::string folder = dir.HostPath("theirs");
  dir.MakeDir("theirs");
  // Theirs, though nobody else may write in it: its owner may.
  ASSERT_EQ(chown(folder.c_str(), other.uid, other.gid), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  std::string why;
  EXPECT_FALSE(HostFolderKeepsFiles(folder, why));
  EXPECT_EQ(why, "it belongs to another user (uid " + std::to_string(other.uid) + "), who may replace the files in it");
  // Ours, but a group of theirs may write in it.
  ASSERT_EQ(chown(folder.c_str(), getuid(), other.gid), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0775), 0);
  EXPECT_FALSE(HostFolderKeepsFiles(folder, why));
  EXPECT_EQ(why, "other users may write in it (mode 0775) and it is not sticky");
  // Our own group's write is ours.
  ASSERT_EQ(chown(folder.c_str(), getuid(), getgid()), 0);
  EXPECT_TRUE(HostFolderKeepsFiles(folder, why)) << why;
}

}  // namespace
