// Host faults and the caches of the DOS services: a write, close, fsync or
// rename that fails is reported and leaves the old file; the folder caches
// judged by a stepped clock; what a scan costs in system calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/host_sys.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int64_t kWindowNs = 250'000'000;

int64_t gNow = 0;
int64_t Now() { return gNow; }

// The caches' clock a second after the host's, past the moment the test's
// files were made.
void ClockPastTheHost() {
  gNow = int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count()) +
         1'000'000'000;
}

class DosFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockPastTheHost();
    DosSetCacheClock(Now);
    MachineSettings() = MachineSettingsRecord();
    MachineSettings().drives = "C=" + c.Path();
    DosReset();
  }
  void TearDown() override {
    SysClearFaults();
    DosSetCacheClock(nullptr);
    DosReset();
  }

  bool Save(const std::string& target, const std::string& text) {
    std::string temp;
    const DosHandle h = DosCreateTemp("C:\\", temp);
    if (h == kNoFile) return false;
    const bool written = DosWrite(h, text.data(), uint32_t(text.size())) == int32_t(text.size());
    const bool closed = DosClose(h);
    const bool ok = written && closed && DosReplaceFile(temp, target);
    if (!ok) DosDelete(temp);
    return ok;
  }

  TempDir c;
};

TEST_F(DosFaultsTest, AFailingCallIsReportedAndTheOldFileStays) {
  struct Case {
    SysCall call;
    int error;
    const char* what;
  } cases[] = {
      {SysCall::kWrite, ENOSPC, "write"},
      {SysCall::kClose, EIO, "close"},
      {SysCall::kFsync, EIO, "fsync"},
      {SysCall::kRename, EACCES, "rename"},
  };
  for (const Case& k : cases) {
    c.WriteFile("DB.M3D", "old");
    DosReset();
    SysFailNext(k.call, k.error);
    EXPECT_FALSE(Save("C:\\DB.M3D", "new contents")) << k.what;
    EXPECT_EQ(SysLastErrno(), k.error) << k.what;
    EXPECT_NE(SysLastErrorText().find(k.what), std::string::npos) << SysLastErrorText();
    EXPECT_EQ(c.ReadFile("DB.M3D"), "old") << k.what;
    EXPECT_FALSE(c.Exists(DosTempName())) << k.what;
    SysClearFaults();
    EXPECT_TRUE(Save("C:\\DB.M3D", "new contents")) << k.what;
    EXPECT_EQ(c.ReadFile("DB.M3D"), "new contents") << k.what;
  }
}

TEST_F(DosFaultsTest, FailuresGiveTheDosErrors) {
  const DosHandle h = DosCreate("C:\\A.TXT");
  ASSERT_NE(h, kNoFile);
  SysFailNext(SysCall::kWrite, ENOSPC);
  EXPECT_EQ(DosWrite(h, "abc", 3), -1);
  EXPECT_EQ(DosLastError(), kDosWriteFault);
  EXPECT_EQ(DosWrite(h, "abc", 3), 3);   // one fault armed, one call failed
  SysFailNext(SysCall::kRead, EIO);
  DosSeek(h, 0, kSeekSet);
  char buf[4];
  EXPECT_EQ(DosRead(h, buf, 3), -1);
  EXPECT_EQ(DosLastError(), kDosReadFault);
  SysFailNext(SysCall::kClose, EIO);
  EXPECT_FALSE(DosClose(h));
  EXPECT_EQ(DosLastError(), kDosWriteFault);
  // The handle is gone all the same.
  EXPECT_FALSE(DosClose(h));
  EXPECT_EQ(DosLastError(), kDosInvalidHandle);
  SysFailNext(SysCall::kOpen, EMFILE);
  EXPECT_EQ(DosOpen("C:\\A.TXT", kOpenRead), kNoFile);
  EXPECT_EQ(DosLastError(), kDosTooManyFiles);
  SysFailNext(SysCall::kUnlink, EACCES);
  EXPECT_FALSE(DosDelete("C:\\A.TXT"));
  EXPECT_EQ(DosLastError(), kDosAccessDenied);
  EXPECT_TRUE(c.Exists("A.TXT"));
}

TEST_F(DosFaultsTest, AFaultCanWaitForItsTurn) {
  const DosHandle h = DosCreate("C:\\A.TXT");
  ASSERT_NE(h, kNoFile);
  SysFailNext(SysCall::kWrite, ENOSPC, 1, 2);
  EXPECT_EQ(DosWrite(h, "a", 1), 1);
  EXPECT_EQ(DosWrite(h, "b", 1), 1);
  EXPECT_EQ(DosWrite(h, "c", 1), -1);
  EXPECT_EQ(DosWrite(h, "d", 1), 1);
  DosClose(h);
  EXPECT_EQ(c.ReadFile("A.TXT"), "abd");
}

TEST_F(DosFaultsTest, AFolderOnTheWayIsTrustedForTheFactsWindowOnly) {
  c.WriteFile("A/X.TXT", "x");
  ASSERT_TRUE(DosFileExists("C:\\A\\X.TXT"));
  // Another program moves the folder away and puts an empty one in its place.
  std::filesystem::rename(c.HostPath("A"), c.HostPath("B"));
  c.MakeDir("A");
  gNow += kWindowNs - 1;
  EXPECT_TRUE(DosFileExists("C:\\A\\X.TXT"));   // the walk of a moment ago
  gNow += 2;
  EXPECT_FALSE(DosFileExists("C:\\A\\X.TXT"));
  EXPECT_TRUE(DosFileExists("C:\\B\\X.TXT"));
}

TEST_F(DosFaultsTest, ASearchListsTheFolderThatIsThereNow) {
  c.WriteFile("A/X.TXT", "x");
  DosSearchRec rec;
  ASSERT_TRUE(DosFindFirst("C:\\A\\*.*", 0, rec));
  EXPECT_EQ(rec.name, "X.TXT");
  // Replaced by another program within the facts window.
  std::filesystem::rename(c.HostPath("A"), c.HostPath("B"));
  c.WriteFile("A/Y.TXT", "y");
  ASSERT_TRUE(DosFindFirst("C:\\A\\*.*", 0, rec));
  EXPECT_EQ(rec.name, "Y.TXT");
  EXPECT_FALSE(DosFindNext(rec));
  EXPECT_TRUE(DosFileExists("C:\\A\\Y.TXT"));
}

TEST_F(DosFaultsTest, OwnChangesAreSeenAtOnceAndOthersAfterTheWindow) {
  c.WriteFile("A/X.TXT", "abc");
  DosSearchRec rec;
  ASSERT_TRUE(DosFindFirst("C:\\A\\*.*", 0, rec));
  EXPECT_EQ(rec.size, 3u);
  // Written through DOS: the next open knows the new size at once.
  DosHandle h = DosOpen("C:\\A\\X.TXT", kOpenReadWrite);
  ASSERT_NE(h, kNoFile);
  DosSeek(h, 0, kSeekEnd);
  DosWrite(h, "def", 3);
  DosClose(h);
  h = DosOpen("C:\\A\\X.TXT", kOpenRead);
  EXPECT_EQ(DosFileSize(h), 6);
  DosClose(h);
  // Grown by another program after a search: seen once the window is over.
  ASSERT_TRUE(DosFindFirst("C:\\A\\*.*", 0, rec));
  c.WriteFile("A/X.TXT", "0123456789");
  gNow += kWindowNs;
  h = DosOpen("C:\\A\\X.TXT", kOpenRead);
  EXPECT_EQ(DosFileSize(h), 10);
  DosClose(h);
}

TEST_F(DosFaultsTest, AListingIsTrustedUntilTheFolderChanges) {
  for (int i = 0; i < 20; ++i) c.WriteFile("M/F" + std::to_string(i) + ".MP3", "x");
  DosReset();
  DosSearchRec rec;
  ASSERT_TRUE(DosFindFirst("C:\\M\\*.*", 0, rec));
  const uint32_t reads = DosFolderReads();
  // Long after, with no change, the same listing serves.
  gNow += 3600 * 1'000'000'000LL;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(DosFileExists("C:\\M\\F" + std::to_string(i) + ".MP3"));
  ASSERT_TRUE(DosFindFirst("C:\\M\\*.*", 0, rec));
  EXPECT_EQ(DosFolderReads(), reads);
  // A name another program adds is found at once.
  c.WriteFile("M/NEW.MP3", "x");
  EXPECT_TRUE(DosFileExists("C:\\M\\NEW.MP3"));
}

// A walk over more folders than the cache usually keeps, twice (a count and
// then the add): held, each folder is listed once; released, the cache keeps
// the folders used last and gives up the others, and the walk's ways.
TEST_F(DosFaultsTest, HeldListingsServeASecondWalkOverAnyNumberOfFolders) {
  constexpr int kFolders = 600;
  auto name = [](int i) { return "F" + std::to_string(i); };
  for (int i = 0; i < kFolders; ++i) c.WriteFile("M/" + name(i) + "/S.MP3", "x");
  DosReset();
  auto walk = [&](int from) {
    for (int i = from; i < kFolders; ++i) {
      DosSearchRec rec;
      ASSERT_TRUE(DosFindFirst("C:\\M\\" + name(i) + "\\*.*", 0, rec)) << i;
    }
  };
  DosHoldListings(true);
  walk(0);
  const uint32_t once = DosFolderReads();
  walk(0);
  EXPECT_EQ(DosFolderReads(), once);
  DosHoldListings(false);
  // The folders walked last are still there; the ways to them were given up
  // with the walk, so the drive's root and M are listed once more.
  walk(kFolders - 500);
  EXPECT_EQ(DosFolderReads(), once + 2);
  walk(0);
  EXPECT_GT(DosFolderReads(), once + 2);
  // Not held, a walk in order over them all lists every folder again.
  const uint32_t before = DosFolderReads();
  walk(0);
  EXPECT_EQ(DosFolderReads() - before, uint32_t(kFolders));
}

TEST_F(DosFaultsTest, AScanCostsFourSystemCallsAFile) {
  constexpr int kFiles = 60;
  for (int i = 0; i < kFiles; ++i) c.WriteFile("M/song " + std::to_string(i) + ".mp3", std::string(300, 'a'));
  DosReset();
  DosFileExists("C:\\M\\NONE");   // the folders on the way, once
  const uint64_t before = SysCallsMade();
  int seen = 0;
  DosSearchRec rec;
  for (bool ok = DosFindFirst("C:\\M\\*.*", 0, rec); ok; ok = DosFindNext(rec)) {
    const DosHandle h = DosOpen("C:\\M\\" + rec.name, kOpenRead);
    ASSERT_NE(h, kNoFile) << rec.name;
    const int32_t size = DosFileSize(h);
    char tag[128];
    ASSERT_EQ(DosSeek(h, size - 128, kSeekSet), size - 128);
    ASSERT_EQ(DosRead(h, tag, sizeof tag), 128);
    DosClose(h);
    ++seen;
  }
  EXPECT_EQ(seen, kFiles);
  // One look at each entry, open, read, close; a few calls for the folder.
  EXPECT_LE(SysCallsMade() - before, uint64_t(4 * kFiles + 8));
}

TEST_F(DosFaultsTest, ALookUpCostsTheSameInASmallAndAHugeFolder) {
  // System calls of 100 look-ups by name, once the folder has been listed.
  auto costOf = [&](const std::string& folder, int files) {
    for (int i = 0; i < files; ++i) c.WriteFile(folder + "/song " + std::to_string(i) + ".mp3", "x");
    ClockPastTheHost();   // writing a big folder may take longer than the clock's lead
    DosReset();
    const std::string first = DosPathOfHost(c.HostPath(folder + "/song 0.mp3"));
    EXPECT_FALSE(first.empty());
    const uint32_t reads = DosFolderReads();
    const uint64_t before = SysCallsMade();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(DosFileExists(first));
    EXPECT_EQ(DosFolderReads(), reads);
    return SysCallsMade() - before;
  };
  const uint64_t small = costOf("SMALL", 10);
  const uint64_t huge = costOf("HUGE", 5000);
  EXPECT_EQ(small, huge);
  EXPECT_LE(small, 100u + 5);   // one look at the entry each, a few for the way
}

}  // namespace
