// Host faults and the caches of the DOS services: a write, close, fsync or
// rename that fails is reported and leaves the old file; the folder caches
// judged by a stepped clock; what a scan costs in system calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// ---- The facts of a listing's entries ------------------------------------------------------

// System calls of a walk through every folder of M, each searched whole.
uint64_t WalkCost(int folders, int* found = nullptr) {
  const uint64_t before = SysCallsMade();
  int seen = 0;
  for (int i = 0; i < folders; ++i) {
    DosSearchRec rec;
    for (bool ok = DosFindFirst("C:\\M\\F" + std::to_string(i) + "\\*.*", 0, rec); ok; ok = DosFindNext(rec)) ++seen;
  }
  if (found != nullptr) *found = seen;
  return SysCallsMade() - before;
}

// The count before an add and the add itself search the same folders within
// a moment: the second search takes each entry's facts from its listing (no
// look, and no folder opened again, however many folders there are), until
// the window is over or the walk's hold is released.
TEST_F(DosFaultsTest, ASecondSearchWithinTheWindowLooksAtNoEntry) {
  constexpr int kFolders = 200;   // more than the folders kept open
  constexpr int kFiles = 5;
  for (int i = 0; i < kFolders; ++i)
    for (int f = 0; f < kFiles; ++f) c.WriteFile("M/F" + std::to_string(i) + "/S" + std::to_string(f) + ".MP3", "x");
  DosReset();
  DosHoldListings(true);
  int found = 0;
  EXPECT_GE(WalkCost(kFolders, &found), uint64_t(kFolders * kFiles));
  EXPECT_EQ(found, kFolders * kFiles);
  // One look at each folder itself (a search asks its time afresh).
  EXPECT_LE(WalkCost(kFolders, &found), uint64_t(kFolders));
  EXPECT_EQ(found, kFolders * kFiles);
  gNow += kWindowNs;
  EXPECT_GE(WalkCost(kFolders), uint64_t(kFolders * kFiles));
  EXPECT_LE(WalkCost(kFolders), uint64_t(kFolders));
  DosHoldListings(false);
  // Released: the facts were given back with the walk's tables.
  EXPECT_GE(WalkCost(kFolders), uint64_t(kFolders * kFiles));
}

// What a search of a moment ago saw serves only where nothing changed that
// these services or the folder's time tell: a change through DOS, a file
// another program put in the place of another (the folder's time moves) and
// a file reached through a link (looked at each time) all show at once.
TEST_F(DosFaultsTest, KeptFactsGiveWayToWhatChanged) {
  c.WriteFile("M/OWN.TXT", "abc");
  c.WriteFile("M/SWAP.TXT", "abc");
  c.WriteFile("T/LINKED.TXT", "abc");
  c.Symlink("M/LINK.TXT", "../T/LINKED.TXT");
  DosReset();
  auto sizes = [] {
    std::vector<std::pair<std::string, uint32_t>> out;
    DosSearchRec rec;
    for (bool ok = DosFindFirst("C:\\M\\*.*", 0, rec); ok; ok = DosFindNext(rec)) out.emplace_back(rec.name, rec.size);
    return out;
  };
  using Sizes = std::vector<std::pair<std::string, uint32_t>>;
  ASSERT_EQ(sizes(), (Sizes{{"LINK.TXT", 3}, {"OWN.TXT", 3}, {"SWAP.TXT", 3}}));
  // Through DOS.
  const DosHandle h = DosOpen("C:\\M\\OWN.TXT", kOpenReadWrite);
  ASSERT_NE(h, kNoFile);
  DosSeek(h, 0, kSeekEnd);
  DosWrite(h, "defg", 4);
  DosClose(h);
  EXPECT_EQ(sizes(), (Sizes{{"LINK.TXT", 3}, {"OWN.TXT", 7}, {"SWAP.TXT", 3}}));
  // Another program's: the file a link leads to grown in place (the
  // folder of the link unchanged), then a new file renamed over the old one.
  c.WriteFile("T/LINKED.TXT", "01234");
  gNow += 1;
  EXPECT_EQ(sizes(), (Sizes{{"LINK.TXT", 5}, {"OWN.TXT", 7}, {"SWAP.TXT", 3}}));
  c.WriteFile("M/NEW.TMP", "0123456789");
  std::filesystem::rename(c.HostPath("M/NEW.TMP"), c.HostPath("M/SWAP.TXT"));
  gNow += 1;
  EXPECT_EQ(sizes(), (Sizes{{"LINK.TXT", 5}, {"OWN.TXT", 7}, {"SWAP.TXT", 10}}));
  // The open of a file found a moment ago takes the search's facts.
  const DosHandle r = DosOpen("C:\\M\\SWAP.TXT", kOpenRead);
  EXPECT_EQ(DosFileSize(r), 10);
  DosClose(r);
}

// The listing's two indexes over a folder of thousands of names, long ones,
// case twins and names that fold alike among them: every entry is found by
// its host name and by its 8.3 name in either case, and names that are not
// there are not.
TEST_F(DosFaultsTest, EveryNameOfABigFolderIsFoundByBothIndexes) {
  constexpr int kNames = 3000;
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) {
    switch (i % 4) {
      case 0: names.push_back("S" + std::to_string(i) + ".MP3"); break;
      case 1: names.push_back("s" + std::to_string(i - 1) + ".mp3"); break;   // the twin of the one before
      case 2: names.push_back("a long name number " + std::to_string(i) + ".flac"); break;
      default: names.push_back("\xC3\x84rger " + std::to_string(i) + ".ogg"); break;
    }
  }
  for (const std::string& n : names) c.WriteFile("BIG/" + n, "x");
  ClockPastTheHost();
  DosReset();
  std::vector<std::string> dosPaths;
  for (const std::string& n : names) {
    const std::string dos = DosPathOfHost(c.HostPath("BIG/" + n));
    ASSERT_FALSE(dos.empty()) << n;
    dosPaths.push_back(dos);
  }
  std::vector<std::string> sorted = dosPaths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two entries share an 8.3 name";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string lower = dosPaths[i];
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(DosHostPath(lower), c.HostPath("BIG/" + names[i])) << lower;
  }
  for (const char* absent : {"C:\\BIG\\S1.MP3", "C:\\BIG\\NOSUCH.MP3", "C:\\BIG\\S3000.MP3", "C:\\BIG\\ALONGN~1"})
    EXPECT_FALSE(DosFileExists(absent)) << absent;
}

}  // namespace
