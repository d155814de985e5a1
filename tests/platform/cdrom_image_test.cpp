// Disc images as CD drives (VELK_CDROM=F=dev:IMAGE) through the real libcdio
// image drivers: a two-track BIN/CUE image of two tones (and the same disc
// as a .bin beside its sheet and as a cdrdao .toc) shows its audio tracks as
// TRACKnn.CDW files of the right sizes whose bytes are the image's sectors;
// an eject empties the drive until the tray closes; an image changed in
// place is read again; a bad image is one line naming the file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/dos/cdrom.h"
#include "platform/dos/dos.h"
#include "platform/host/host_cdio.h"
#include "platform/machine/drive_table.h"
#include "platform/machine/machine.h"
#include "tests/support/sim_pc.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kFramesPerSector = kCdAudioSectorBytes / 4;
constexpr uint32_t kRate = 44100;

// `sectors` of a stereo sine tone at `freq`, little-endian as a BIN holds it.
std::string ToneSectors(double freq, uint32_t sectors, int16_t amplitude = 8000) {
  std::string bytes;
  bytes.reserve(size_t(sectors) * kCdAudioSectorBytes);
  for (uint32_t i = 0; i < sectors * kFramesPerSector; ++i) {
    const int16_t v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * freq * i / kRate)));
    for (int channel = 0; channel < 2; ++channel) {
      bytes.push_back(char(uint16_t(v) & 0xFF));
      bytes.push_back(char(uint16_t(v) >> 8));
    }
  }
  return bytes;
}

// The frequency of channel 0 of raw CD audio, by its zero crossings.
double Frequency(const std::string& raw) {
  const size_t frames = raw.size() / 4;
  auto left = [&](size_t i) { return int16_t(uint8_t(raw[4 * i]) | uint8_t(raw[4 * i + 1]) << 8); };
  size_t crossings = 0;
  for (size_t i = 1; i < frames; ++i)
    if ((left(i - 1) < 0) != (left(i) < 0)) ++crossings;
  return double(crossings) / 2.0 / (double(frames) / kRate);
}

// The disc of every test: track 1, 1 s of 1000 Hz; track 2, 2 s of 500 Hz.
constexpr uint32_t kTrack1Sectors = 75;
constexpr uint32_t kTrack2Sectors = 150;
constexpr char kCue[] =
    "FILE \"disc.bin\" BINARY\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    INDEX 01 00:01:00\r\n";
// libcdio takes a .toc's file names from the current folder, not the
// sheet's: the sheet names its data file by its full path.
std::string TocSheet(const std::string& bin) {
  return "CD_DA\nTRACK AUDIO\nFILE \"" + bin + "\" 0 00:01:00\nTRACK AUDIO\nFILE \"" + bin +
         "\" 00:01:00 00:02:00\n";
}

class CdromImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = before != nullptr;
    if (hadRuntime_) runtimeBefore_ = before;
    // The track files go to a runtime folder of this test's own.
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    track1_ = ToneSectors(1000, kTrack1Sectors);
    track2_ = ToneSectors(500, kTrack2Sectors);
    images_.WriteFile("disc.bin", track1_ + track2_);
    images_.WriteFile("disc.cue", kCue);
    images_.WriteFile("disc.toc", TocSheet(images_.HostPath("disc.bin")));
  }
  void TearDown() override {
    if (hadRuntime_) setenv("XDG_RUNTIME_DIR", runtimeBefore_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

  void Start(const std::string& image) {
    const std::string table = "F=dev:" + images_.HostPath(image);
    std::string error;
    ASSERT_TRUE(CdromCheckSetting(table, "", 0, error)) << error;
    pc_.Settings().cdrom = table;
    pc_.Start();
  }

  struct Listed {
    std::string name;
    uint32_t size;
    bool operator==(const Listed&) const = default;
  };
  static std::vector<Listed> Tracks(const char* pattern = "F:\\*.*") {
    std::vector<Listed> list;
    DosSearchRec rec;
    for (bool found = DosFindFirst(pattern, 0, rec); found; found = DosFindNext(rec)) list.push_back({rec.name, rec.size});
    return list;
  }
  static std::string ReadDos(const std::string& path) {
    const DosHandle h = DosOpen(path, kOpenRead);
    if (h == kNoFile) return "";
    std::string bytes;
    char buffer[65536];
    for (int32_t n; (n = DosRead(h, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    DosClose(h);
    return bytes;
  }
  static uint16_t Ioctl(uint8_t drive, uint8_t control) {
    const FarPtr req = ConvAlloc(sizeof(CdIoctlRequest));
    const FarPtr block = ConvAlloc(1);
    CdIoctlRequest r{};
    r.Header.Command = kCdCommandIoctlOutput;
    r.TransferOffset = block.off;
    r.TransferSegment = block.seg;
    std::memcpy(MemAt(req, sizeof r), &r, sizeof r);
    *MemAt(block, 1) = control;
    CdromRegs regs;
    regs.ax = 0x1510;
    regs.bx = req.off;
    regs.cx = drive;
    regs.es = req.seg;
    CdromInt2F(regs);
    uint16_t status = 0;
    std::memcpy(&status, MemAt(req, sizeof r) + 3, 2);
    return status;
  }

  TempDir runtime_;
  TempDir images_;
  std::string track1_, track2_;
  SimPc pc_;
  bool hadRuntime_ = false;
  std::string runtimeBefore_;
};

const std::vector<std::string>& ImageNames() {
  // The sheet, the data file beside it, and the same disc as cdrdao writes it.
  static const std::vector<std::string> names = {"disc.cue", "disc.bin", "disc.toc"};
  return names;
}

class CdromImageKinds : public CdromImageTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CdromImageKinds, ShowsItsAudioTracksAsTrackFilesOfItsSectors) {
  Start(GetParam());
  const std::vector<Listed> expected = {{"TRACK01.CDW", kTrack1Sectors * kCdAudioSectorBytes},
                                        {"TRACK02.CDW", kTrack2Sectors * kCdAudioSectorBytes}};
  EXPECT_EQ(Tracks(), expected);
  // The bytes are the image's sectors of that track, not a neighbour's.
  const std::string second = ReadDos("F:\\TRACK02.CDW");
  ASSERT_EQ(second.size(), track2_.size());
  EXPECT_TRUE(second == track2_);
  EXPECT_NEAR(Frequency(second), 500.0, 2.0);
  EXPECT_NEAR(Frequency(ReadDos("F:\\TRACK01.CDW")), 1000.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Images, CdromImageKinds, ::testing::ValuesIn(ImageNames()),
                         [](const auto& info) { return info.param.substr(info.param.find('.') + 1); });

TEST_F(CdromImageTest, EjectEmptiesTheDriveUntilTheTrayClosesAndStopIsDone) {
  Start("disc.cue");
  ASSERT_EQ(Tracks().size(), 2u);
  EXPECT_EQ(Ioctl(5, kCdControlEject), kCdStatusDone);
  EXPECT_TRUE(CdromTrayOpen(5));
  EXPECT_TRUE(Tracks().empty());
  EXPECT_TRUE(DosDriveMapped(5));   // the letter stays, without a disc
  EXPECT_TRUE(images_.Exists("disc.cue"));   // the image is not touched
  EXPECT_EQ(Ioctl(5, kCdControlCloseTray), kCdStatusDone);
  EXPECT_FALSE(CdromTrayOpen(5));
  EXPECT_EQ(Tracks().size(), 2u);
  // Stop audio: nothing plays from an image; the request is done.
  const FarPtr req = ConvAlloc(sizeof(CdRequestHeader));
  CdRequestHeader h{};
  h.Command = kCdCommandStopAudio;
  std::memcpy(MemAt(req, sizeof h), &h, sizeof h);
  CdromRegs regs;
  regs.ax = 0x1510;
  regs.bx = req.off;
  regs.cx = 5;
  regs.es = req.seg;
  CdromInt2F(regs);
  uint16_t status = 0;
  std::memcpy(&status, MemAt(req, sizeof h) + 3, 2);
  EXPECT_EQ(status, kCdStatusDone);
}

TEST_F(CdromImageTest, AnImageChangedInPlaceIsReadAgainAndTheSameOneIsNot) {
  Start("disc.cue");
  ASSERT_EQ(ReadDos("F:\\TRACK02.CDW"), track2_);
  std::string folder;
  ASSERT_TRUE(HostCdTrackFolder('F', folder));
  const auto written = std::filesystem::last_write_time(folder + "/TRACK02.CDW");
  // The same image again: its tracks stay as they were read.
  CdromDriverStart();
  EXPECT_EQ(std::filesystem::last_write_time(folder + "/TRACK02.CDW"), written);
  // Same layout, other sound, in the data file the sheet names.
  const std::string other = ToneSectors(250, kTrack2Sectors, 4000);
  images_.WriteFile("disc.bin.new", track1_ + other);
  std::filesystem::rename(images_.HostPath("disc.bin.new"), images_.HostPath("disc.bin"));
  CdromDriverStart();
  const std::string again = ReadDos("F:\\TRACK02.CDW");
  EXPECT_TRUE(again == other);
  EXPECT_NEAR(Frequency(again), 250.0, 2.0);
}

TEST_F(CdromImageTest, ADataTrackShowsNoTrackFile) {
  images_.WriteFile("mixed.bin", std::string(kTrack1Sectors * kCdAudioSectorBytes, '\0') + track2_);
  images_.WriteFile("mixed.cue",
                    "FILE \"mixed.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                    "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:00\r\n");
  Start("mixed.cue");
  const std::vector<Listed> expected = {{"TRACK02.CDW", kTrack2Sectors * kCdAudioSectorBytes}};
  EXPECT_EQ(Tracks(), expected);
  EXPECT_TRUE(ReadDos("F:\\TRACK02.CDW") == track2_);
}

TEST_F(CdromImageTest, ABadImageIsOneLineNamingTheFile) {
  images_.WriteFile("words.cue", "hello\nworld\n");
  images_.WriteFile("gone.cue", "FILE \"gone.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
  images_.WriteFile("lone.bin", std::string(10 * kCdAudioSectorBytes, '\0'));
  images_.WriteFile("noise.nrg", std::string(5000, 'x'));
  images_.WriteFile("words.toc", "nonsense\n");
  images_.WriteFile("data.iso", std::string(64 * 1024, '\0'));
  images_.WriteFile("empty.cue", "");
  struct Case {
    const char* file;
    const char* says;   // words of the reason
  };
  const Case cases[] = {
      {"words.cue", "libcdio finds no disc"},
      {"gone.cue", "gone.bin"},
      {"lone.bin", "lone.cue"},
      {"noise.nrg", "cannot be read"},
      {"words.toc", "cannot be read"},
      {"data.iso", ".cue, .bin, .nrg or .toc"},
      {"empty.cue", "cannot be read"},
  };
  for (const Case& c : cases) {
    const std::string path = images_.HostPath(c.file);
    std::string error;
    EXPECT_FALSE(CdromCheckSetting("F=dev:" + path, "", 0, error)) << c.file;
    EXPECT_EQ(error.rfind("VELK_CDROM: the disc image of drive F, " + path + ", cannot be read: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // An image given as a folder: the line says how to give it.
  std::string error;
  EXPECT_FALSE(CdromCheckSetting("F=" + images_.HostPath("disc.cue"), "", 0, error));
  EXPECT_NE(error.find("is not a folder (a disc image goes as F=dev:" + images_.HostPath("disc.cue") + ")"),
            std::string::npos)
      << error;
}

TEST_F(CdromImageTest, AnImageThatGoesAwayLeavesTheDriveEmpty) {
  Start("disc.cue");
  ASSERT_EQ(Tracks().size(), 2u);
  images_.Remove("disc.bin");
  images_.Remove("disc.cue");
  CdromDriverStart();
  EXPECT_TRUE(Tracks().empty());
  EXPECT_TRUE(DosDriveMapped(5));
}

}  // namespace
