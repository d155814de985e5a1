// The press box as the program with the receiver opens it: made by the
// program (a named pipe of mode 0600) and removed when it ends, unless it
// is no longer the pipe it made; one that is there already used only when
// it is a named pipe, not a link, of this user's alone; velkpress writes
// into none other.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "devices/host/host_press.h"
#include "tests/support/sim_pc.h"

namespace {

namespace fs = std::filesystem;

class PressBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Start();
    box = pc.HostPath("jukebox.machine.press");
  }
  // A named pipe of mode `mode` at the box's place, as another program made it.
  void Plant(mode_t mode) {
    ASSERT_EQ(mkfifo(box.c_str(), 0600), 0);
    ASSERT_EQ(chmod(box.c_str(), mode), 0);
  }
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  SimPc pc;
  std::string box;
};

TEST_F(PressBoxTest, TheProgramMakesItPrivateAndRemovesItAtTheEnd) {
  std::string error;
  const int fd = HostPressBoxOpen(box, error);
  ASSERT_GE(fd, 0) << error;
  struct stat st {};
  ASSERT_EQ(lstat(box.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(HostPressBoxSend(box, "00000000ABCD\n", error)) << error;
  HostPressBoxClose(fd);
  EXPECT_FALSE(fs::exists(fs::symlink_status(box)));
}

TEST_F(PressBoxTest, OnlyThePipeItMadeIsRemoved) {
  std::string error;
  const int fd = HostPressBoxOpen(box, error);
  ASSERT_GE(fd, 0) << error;
  // Put away and replaced by another while it ran: that one stays.
  ASSERT_EQ(unlink(box.c_str()), 0);
  Plant(0600);
  const ino_t other = Inode(box);
  HostPressBoxClose(fd);
  EXPECT_EQ(Inode(box), other);
}

TEST_F(PressBoxTest, APipeOfThisUsersAloneIsUsedAndLeftInPlace) {
  Plant(0600);
  const ino_t planted = Inode(box);
  std::string error;
  const int fd = HostPressBoxOpen(box, error);
  ASSERT_GE(fd, 0) << error;
  HostPressBoxClose(fd);
  EXPECT_EQ(Inode(box), planted);
}

TEST_F(PressBoxTest, AnythingElseInItsPlaceIsRefusedByNameAndLeftAlone) {
  struct Case {
    const char* what;
    void (*make)(const std::string& box, const std::string& folder);
    std::string why;
  };
  const Case cases[] = {
      {"planted for all", [](const std::string& b, const std::string&) { mkfifo(b.c_str(), 0600), chmod(b.c_str(), 0666); },
       "its mode 0666 lets other users in"},
      {"open to the group", [](const std::string& b, const std::string&) { mkfifo(b.c_str(), 0600), chmod(b.c_str(), 0620); },
       "its mode 0620 lets other users in"},
      {"a link to a pipe",
       [](const std::string& b, const std::string& f) {
         mkfifo((f + "/elsewhere").c_str(), 0600);
         symlink((f + "/elsewhere").c_str(), b.c_str());
       },
       "it is a symbolic link"},
      {"a plain file", [](const std::string& b, const std::string&) { std::ofstream(b) << "x"; },
       "it is not a named pipe"},
  };
  for (const Case& c : cases) {
    fs::remove(box);
    fs::remove(pc.HostPath("elsewhere"));
    c.make(box, pc.HostPath(""));
    const auto before = fs::symlink_status(box).type();
    std::string error;
    EXPECT_EQ(HostPressBoxOpen(box, error), -1) << c.what;
    EXPECT_EQ(error, "the press box " + box + " is refused: " + c.why) << c.what;
    EXPECT_EQ(fs::symlink_status(box).type(), before) << c.what;
    // velkpress writes into none of them either.
    EXPECT_FALSE(HostPressBoxSend(box, "00000000ABCD\n", error)) << c.what;
  }
}

}  // namespace
