// CD drives through the CD-ROM extension: the drive list at start-up, the
// chooser, the player on the disc's tracks, eject and close tray.
#include "library/cd.h"

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "display/lcd.h"
#include "library/song_list.h"
#include "platform/dos/cdrom.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "ui/widgets.h"

uint8_t CdDriveCount = 0;
char CdFirstLetter = 0;
uint8_t CdDriveList[26] = {};
uint16_t CdCurrentDrive = 0;

namespace {

constexpr uint32_t kTrayWaitMs = 500;

// The one request header and the control block its IOCTL requests point
// to, in conventional memory where the extension reads them (ES:BX);
// taken at the first request.
FarPtr gRequestHome;
FarPtr gControlHome;

bool RequestMemory() {
  if (IsNull(gRequestHome)) gRequestHome = ConvAlloc(sizeof(CdIoctlRequest));
  if (IsNull(gControlHome)) gControlHome = ConvAlloc(1);
  return MemAt(gRequestHome, sizeof(CdIoctlRequest)) && MemAt(gControlHome, 1);
}

}  // namespace

void CdInit() {
  CdDriveCount = 0;
  CdFirstLetter = 0;
  std::memset(CdDriveList, 0, sizeof CdDriveList);
  CdromRegs r;
  r.ax = 0x1500;
  r.bx = 0;
  r.cx = 0;
  CdromInt2F(r);
  CdDriveCount = uint8_t(r.bx > 26 ? 26 : r.bx);
  const uint8_t first = uint8_t(r.cx & 0xFF);
  CdFirstLetter = CdDriveCount > 0 ? char('A' + first) : 0;

  CdromRegs check;
  check.ax = 0x1100;
  check.stackWord = 0xDADA;
  CdromInt2F(check);
  if ((check.ax & 0xFF) == 0xFF) {
    // The extension writes the list where ES:BX points, in conventional memory.
    const FarPtr home = ConvAlloc(sizeof CdDriveList);
    uint8_t* list = MemAt(home, sizeof CdDriveList);
    if (list) {
      std::memset(list, 0, sizeof CdDriveList);
      CdromRegs d;
      d.ax = 0x150D;
      d.es = home.seg;
      d.bx = home.off;
      CdromInt2F(d);
      std::memcpy(CdDriveList, list, sizeof CdDriveList);
      ConvFree(home);
    }
  } else {
    for (uint8_t i = 0; i < CdDriveCount; ++i) CdDriveList[i] = uint8_t(first + i);
  }
  CdCurrentDrive = CdDriveCount > 0 ? first : 0;
}

void CdRequest(CdRequestKind request) {
  if (!RequestMemory()) return;
  CdIoctlRequest req;
  std::memset(&req, 0, sizeof req);
  uint8_t control = 0;
  if (request == kCdStopAudio) {
    req.Header.Command = kCdCommandStopAudio;
  } else {
    req.Header.Command = kCdCommandIoctlOutput;
    req.TransferOffset = gControlHome.off;
    req.TransferSegment = gControlHome.seg;
    control = request == kCdEjectDisk ? kCdControlEject : kCdControlCloseTray;
  }
  std::memcpy(MemAt(gRequestHome, sizeof req), &req, sizeof req);
  *MemAt(gControlHome, 1) = control;
  CdromRegs r;
  r.ax = 0x1510;
  r.cx = CdCurrentDrive;
  r.es = gRequestHome.seg;
  r.bx = gRequestHome.off;
  CdromInt2F(r);
}

void CdSelect(uint8_t i) {
  if (i < sizeof CdDriveList) CdCurrentDrive = CdDriveList[i];
}

void CdPlayCommand() {
  if (CdCurrentDrive == 0) return;
  if (LibraryHooks.PlayCommand == nullptr) return;
  const std::string command = Settings.Player + " " + Settings.MPXPlaylistNormal + " " +
                              char('A' + CdCurrentDrive) + ":\\*.cdw";
  LcdClear();
  // An empty Player would make the options word the program: the hook
  // refuses it with its message.
  LibraryHooks.PlayCommand(command);
}

void CdChooseCommand() {
  std::vector<std::string> list;
  for (uint8_t i = 0; i < CdDriveCount; ++i) list.push_back(std::string(1, char('A' + CdDriveList[i])) + " drive");
  list.push_back("Exit");
  const uint16_t count = uint16_t(list.size());
  const uint16_t choice = ListChoose(list, count);
  if (choice >= 1 && choice < count) CdSelect(uint8_t(choice - 1));
}

void CdEjectCommand() {
  LcdClear();
  LcdWriteLine(1, "Ejecting....");
  CdRequest(kCdStopAudio);
  CdRequest(kCdEjectDisk);
  Delay(kTrayWaitMs);
  MessageBox("Push <ENTER> when disc is loaded.", LcdLines);
  LcdClear();
  LcdWriteLine(1, CentreText("Reading..."));
  CdRequest(kCdCloseTray);
  Delay(kTrayWaitMs);
}
