// Hostile files on a drive: names swapped for links to files outside while
// the DOS services write, leftover temporary files, and folders swapped for
// links. No byte outside the drive may change.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kSecret[] = "outside bytes that must stay as they are";

class DosHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineSettings() = MachineSettingsRecord();
    MachineSettings().drives = "C=" + c.Path();
    DosReset();
    outside.WriteFile("secret.txt", kSecret);
  }
  void TearDown() override { DosReset(); }

  // Writes `text` as the whole new contents of `target` through a fresh
  // temporary file, as the programs save their files.
  bool Save(const std::string& folder, const std::string& target, const std::string& text) {
    std::string temp;
    const DosHandle h = DosCreateTemp(folder, temp);
    if (h == kNoFile) return false;
    const bool written = DosWrite(h, text.data(), uint32_t(text.size())) == int32_t(text.size());
    const bool closed = DosClose(h);
    const bool ok = written && closed && DosReplaceFile(temp, target);
    if (!ok) DosDelete(temp);
    return ok;
  }

  TempDir c;
  TempDir outside;
};

TEST_F(DosHostileTest, ALeftoverTemporaryNameIsRemovedNotFollowed) {
  // A link standing under this run's temporary name, pointing out of the drive.
  c.Symlink(DosTempName(), outside.HostPath("secret.txt"));
  std::string temp;
  const DosHandle h = DosCreateTemp("C:\\", temp);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(temp, "C:\\" + DosTempName());
  ASSERT_EQ(DosWrite(h, "new", 3), 3);
  ASSERT_TRUE(DosClose(h));
  EXPECT_EQ(outside.ReadFile("secret.txt"), kSecret);
  EXPECT_FALSE(std::filesystem::is_symlink(c.HostPath(DosTempName())));
  EXPECT_EQ(c.ReadFile(DosTempName()), "new");
}

TEST_F(DosHostileTest, ALeftoverTemporaryFileIsNotReused) {
  c.WriteFile(DosTempName(), "old contents of an earlier run");
  std::string temp;
  const DosHandle h = DosCreateTemp("", temp);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(DosFileSize(h), 0);
  DosClose(h);
  EXPECT_EQ(c.ReadFile(DosTempName()), "");
}

TEST_F(DosHostileTest, TemporaryNamesDifferBetweenProgramsAndAreValid) {
  const std::string mine = DosTempName();
  EXPECT_EQ(mine.size(), 12u);
  EXPECT_EQ(mine.substr(8), ".$$$");
  // Another process (a child) has another name.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string name = DosTempName();
    const ssize_t n = write(fds[1], name.data(), name.size());
    _exit(n == ssize_t(name.size()) ? 0 : 1);
  }
  close(fds[1]);
  char buf[64] = {};
  const ssize_t got = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(got, 12);
  EXPECT_NE(std::string(buf, 12), mine);
}

TEST_F(DosHostileTest, AnExistingFileSwappedForALinkIsNotCutOrWritten) {
  c.WriteFile("OUT.TXT", "inside");
  c.WriteFile("spare", "inside");
  c.WriteFile("other", "inside");
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // OUT.TXT turns in turn into a link out of the drive, a plain file and
    // a link to a file of the drive.
    const std::string out = c.HostPath("OUT.TXT");
    for (int i = 0; i < 300000 && !done; ++i) {
      std::error_code e;
      if (i % 3 == 0) {
        std::filesystem::create_symlink(outside.HostPath("secret.txt"), c.HostPath("lnk"), e);
        std::filesystem::rename(c.HostPath("lnk"), out, e);
      } else if (i % 3 == 1) {
        std::filesystem::copy_file(c.HostPath("spare"), c.HostPath("plain"),
                                   std::filesystem::copy_options::overwrite_existing, e);
        std::filesystem::rename(c.HostPath("plain"), out, e);
      } else {
        std::filesystem::create_symlink(c.HostPath("other"), c.HostPath("lnk"), e);
        std::filesystem::rename(c.HostPath("lnk"), out, e);
      }
    }
  });
  for (int round = 0; round < 400; ++round) {
    const DosHandle h = DosCreate("C:\\OUT.TXT");
    if (h != kNoFile) {
      DosWrite(h, "written", 7);
      DosClose(h);
    }
    const DosHandle w = DosOpen("C:\\OUT.TXT", kOpenReadWrite);
    if (w != kNoFile) {
      DosWrite(w, "XX", 2);
      DosClose(w);
    }
  }
  done = true;
  swapper.join();
  EXPECT_EQ(outside.ReadFile("secret.txt"), kSecret);
}

TEST_F(DosHostileTest, ATemporaryNameSwappedForALinkDuringSavesChangesNothingOutside) {
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::string temp = c.HostPath(DosTempName());
    for (int i = 0; i < 200000 && !done; ++i) {
      std::error_code e;
      std::filesystem::create_symlink(outside.HostPath("secret.txt"), c.HostPath("lnk"), e);
      std::filesystem::rename(c.HostPath("lnk"), temp, e);
    }
  });
  for (int round = 0; round < 400; ++round) {
    const bool ok = Save("C:\\", "C:\\DB.M3D", "database " + std::to_string(round));
    // Whatever the swaps did, the saved file is a plain file of the drive.
    if (ok && std::filesystem::is_symlink(c.HostPath("DB.M3D"))) {
      ADD_FAILURE() << "a link in the saved file's place after round " << round;
      break;
    }
  }
  done = true;
  swapper.join();
  EXPECT_EQ(outside.ReadFile("secret.txt"), kSecret);
  EXPECT_EQ(outside.List(), (std::vector<std::string>{"secret.txt"}));
  // Once the swapping stops, saving works again (a link left under the
  // temporary name is removed first).
  EXPECT_TRUE(Save("C:\\", "C:\\DB.M3D", "final"));
  EXPECT_EQ(c.ReadFile("DB.M3D"), "final");
}

TEST_F(DosHostileTest, AFolderSwappedForALinkDuringSavesChangesNothingOutside) {
  c.MakeDir("DB");
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // DB is in turn a folder, a link to the outside folder and a link to a
    // folder of the drive.
    for (int i = 0; i < 300000 && !done; ++i) {
      std::error_code e;
      if (i % 3 == 0) {
        std::filesystem::rename(c.HostPath("DB"), c.HostPath("DBREAL"), e);
        std::filesystem::create_symlink(outside.Path(), c.HostPath("DB"), e);
      } else if (i % 3 == 1) {
        std::filesystem::create_symlink(c.HostPath("DBREAL"), c.HostPath("lnk"), e);
        std::filesystem::rename(c.HostPath("lnk"), c.HostPath("DB"), e);
      } else {
        std::filesystem::remove(c.HostPath("DB"), e);
        std::filesystem::rename(c.HostPath("DBREAL"), c.HostPath("DB"), e);
      }
    }
  });
  for (int round = 0; round < 400; ++round) {
    Save("C:\\DB\\", "C:\\DB\\A.M3D", "database " + std::to_string(round));
    const DosHandle h = DosCreate("C:\\DB\\B.M3D");
    if (h != kNoFile) {
      DosWrite(h, "b", 1);
      DosClose(h);
    }
  }
  done = true;
  swapper.join();
  EXPECT_EQ(outside.ReadFile("secret.txt"), kSecret);
  EXPECT_EQ(outside.List(), (std::vector<std::string>{"secret.txt"}));
}

}  // namespace

TEST_F(DosHostileTest, ANameHeldByAHiddenLinkOutGivesNoHostPath) {
  // The drive does not show a link leading out of it, but a host program
  // handed its host path (a player's argument) would follow it.
  c.Symlink("OUT", outside.HostPath("secret.txt"));
  EXPECT_FALSE(DosFileExists("C:\\OUT"));
  EXPECT_EQ(DosHostPath("C:\\OUT"), "");
  // A name that is free on the host still has its host path.
  EXPECT_EQ(DosHostPath("C:\\NEW.TXT"), c.HostPath("NEW.TXT"));
}
