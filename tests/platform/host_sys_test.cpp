// The wrapped system calls: the safe opens offered to the host back ends,
// whole-file replacement, the fault table, and descriptors a child program
// must not inherit.
#include "platform/host/host_sys.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

class HostSysTest : public ::testing::Test {
 protected:
  void TearDown() override { SysClearFaults(); }
  TempDir dir;
  TempDir outside;
};

TEST_F(HostSysTest, NoFollowOpensRefuseLinksPipesAndTheWrongKind) {
  dir.WriteFile("plain", "x");
  outside.WriteFile("secret", "s");
  dir.Symlink("link", outside.HostPath("secret"));
  ASSERT_EQ(mkfifo(dir.HostPath("pipe").c_str(), 0600), 0);
  dir.MakeDir("folder");

  int fd = SysOpenNoFollow(dir.HostPath("plain"), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);   // a child does not inherit it
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  SysClose(fd);
  EXPECT_LT(SysOpenNoFollow(dir.HostPath("link"), O_RDWR), 0);
  EXPECT_EQ(SysLastErrno(), ELOOP);
  EXPECT_LT(SysOpenNoFollow(dir.HostPath("pipe"), O_RDONLY), 0);   // and does not hang
  EXPECT_LT(SysOpenNoFollow(dir.HostPath("folder"), O_RDONLY), 0);
  fd = SysOpenNoFollow(dir.HostPath("folder"), O_RDONLY | O_DIRECTORY, 0, S_IFDIR);
  EXPECT_GE(fd, 0);
  SysClose(fd);
  EXPECT_EQ(outside.ReadFile("secret"), "s");
}

TEST_F(HostSysTest, WholeFilesAreReplacedOrLeftAsTheyWere) {
  const std::string path = dir.HostPath("display.txt");
  ASSERT_TRUE(SysReplaceWholeFile(path, "one"));
  EXPECT_EQ(dir.ReadFile("display.txt"), "one");
  // A link left under the fresh name is removed, not written through.
  outside.WriteFile("secret", "s");
  dir.Symlink("display.txt." + std::to_string(getpid()) + ".new", outside.HostPath("secret"));
  ASSERT_TRUE(SysReplaceWholeFile(path, "two"));
  EXPECT_EQ(dir.ReadFile("display.txt"), "two");
  EXPECT_EQ(outside.ReadFile("secret"), "s");
  SysFailNext(SysCall::kRename, EIO);
  EXPECT_FALSE(SysReplaceWholeFile(path, "three"));
  EXPECT_NE(SysLastErrorText().find("rename"), std::string::npos) << SysLastErrorText();
  EXPECT_EQ(dir.ReadFile("display.txt"), "two");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"display.txt"}));
}

}  // namespace
