// CD drives: finding them through the CD-ROM extension (MSCDEX) at start-up,
// choosing one, playing its disc with the outside player (the tracks are
// files "*.cdw" on the drive) and ejecting and closing its tray through the
// device requests of the CD-ROM drivers.
#pragma once

#include <cstdint>

// Number of CD drive letters and the first of them ('A' + drive number),
// from function 1500h; 0 and '\0' without the extension.
extern uint8_t CdDriveCount;
extern char CdFirstLetter;
// The drive numbers (0 = A) of the CD drives, from function 150Dh.
extern uint8_t CdDriveList[26];
// The drive (0 = A) requests go to; 0 also means that there is no CD drive.
extern uint16_t CdCurrentDrive;

// The requests this front end sends.
enum CdRequestKind : uint8_t { kCdStopAudio, kCdEjectDisk, kCdCloseTray };

// Finds the CD drives; called once by start-up after the database is loaded.
// When the redirector check fails while function 1500h reported drives, the
// list is made from the first letter and the count (consecutive letters),
// so that the chooser never offers drive A for them.
void CdInit();
// Interrupt 2Fh AX = 1510h for CdCurrentDrive with the one request header.
// The result is not examined: a drive without a tray or a disc stays as it is.
void CdRequest(CdRequestKind request);
// CdCurrentDrive := CdDriveList[i], i from 0.
void CdSelect(uint8_t i);

// Code 70: the player on "*.cdw" of the current drive (nothing without one).
void CdPlayCommand();
// Code 71: choose the CD drive from "E drive", "F drive", ..., "Exit".
void CdChooseCommand();
// Code 72: eject, wait for Enter, close the tray.
void CdEjectCommand();
