// One velk a machine: the front end's claim on its machine file, a lock file
// beside it that another process holds (a child of the test here), that the
// kernel lets go when its holder ends, and that a private machine needs not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_lock.h"
#include "platform/machine/front_end_lock.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/sim_pc.h"
#include "tests/support/temp_dir.h"

namespace {

class FrontEndLockTest : public ::testing::Test {
 protected:
  void SetUp() override { MachineSettings().machineFile = dir.HostPath("MACHINE.VLK"); }
  void TearDown() override {
    HostLockFileRelease();
    EndHolder();
  }

  // A process of its own that holds the lock file as velk does, with
  // `text` in it, until the test ends it.
  void StartHolder(const std::string& text) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    holder_ = fork();
    ASSERT_GE(holder_, 0);
    if (holder_ == 0) {
      const int fd = open(dir.HostPath("MACHINE.VLK.velk").c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
      if (ftruncate(fd, 0) != 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) _exit(1);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
  }
  void EndHolder() {
    if (holder_ <= 0) return;
    kill(holder_, SIGKILL);
    waitpid(holder_, nullptr, 0);
    holder_ = -1;
  }

  SimPc pc;
  TempDir dir;
  pid_t holder_ = -1;
};

TEST_F(FrontEndLockTest, TheFirstClaimTakesTheLockFileWithItsProcessNumber) {
  std::string error;
  ASSERT_TRUE(MachineClaimFrontEnd(error)) << error;
  EXPECT_EQ(dir.ReadFile("MACHINE.VLK.velk"), std::to_string(getpid()) + "\n");
  // Claiming again in the same program is no second velk.
  EXPECT_TRUE(MachineClaimFrontEnd(error)) << error;
}

TEST_F(FrontEndLockTest, AMachineAnotherVelkHoldsIsRefusedNamingItsFileAndProcess) {
  // The number is the one the holder wrote.
  StartHolder(std::to_string(int(getpid()) + 1) + "\n");
  std::string error;
  EXPECT_FALSE(MachineClaimFrontEnd(error));
  EXPECT_EQ(error, "velk is already running on the machine file " + dir.HostPath("MACHINE.VLK") + " (process " +
                       std::to_string(int(getpid()) + 1) +
                       "); end it first or name another machine file with VELK_MACHINE");
}

TEST_F(FrontEndLockTest, AHolderThatHasNotWrittenItsNumberYetIsStillNamedByItsFile) {
  StartHolder("");
  std::string error;
  EXPECT_FALSE(MachineClaimFrontEnd(error));
  EXPECT_EQ(error, "velk is already running on the machine file " + dir.HostPath("MACHINE.VLK") +
                       "; end it first or name another machine file with VELK_MACHINE");
}

TEST_F(FrontEndLockTest, AHolderThatDiedLeavesTheMachineFree) {
  StartHolder("999999\n");
  EndHolder();   // as a crash: the file stays, its lock goes with the process
  ASSERT_TRUE(dir.Exists("MACHINE.VLK.velk"));
  std::string error;
  ASSERT_TRUE(MachineClaimFrontEnd(error)) << error;
  // Its longer number is gone whole.
  EXPECT_EQ(dir.ReadFile("MACHINE.VLK.velk"), std::to_string(getpid()) + "\n");
}

TEST_F(FrontEndLockTest, ALockFileThatCannotBeUsedIsNamedWithTheReason) {
  struct Case {
    const char* what;
    void (*make)(const TempDir&);
    const char* reason;
  } cases[] = {
      {"a link", [](const TempDir& d) { d.Symlink("MACHINE.VLK.velk", d.HostPath("elsewhere")); }, "open: "},
      {"a folder", [](const TempDir& d) { d.MakeDir("MACHINE.VLK.velk"); }, "open: "},
  };
  for (const Case& c : cases) {
    dir.Remove("MACHINE.VLK.velk");
    c.make(dir);
    std::string error;
    EXPECT_FALSE(MachineClaimFrontEnd(error)) << c.what;
    EXPECT_EQ(error.rfind("velk cannot claim the machine file " + dir.HostPath("MACHINE.VLK") + ": its lock file " +
                              dir.HostPath("MACHINE.VLK.velk") + ": " + c.reason,
                          0),
              0u)
        << c.what << ": " << error;
    EXPECT_NE(error.find("; name another machine file with VELK_MACHINE"), std::string::npos) << error;
    // Nothing was made where the link points.
    EXPECT_FALSE(dir.Exists("elsewhere")) << c.what;
  }
}

TEST_F(FrontEndLockTest, APrivateMachineNeedsNoClaim) {
  StartHolder("1\n");
  MachineSettings().machineFile.clear();
  std::string error;
  EXPECT_TRUE(MachineClaimFrontEnd(error)) << error;
}

}  // namespace
