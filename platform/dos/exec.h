// Program execution, as DOS function 4B00h (load and execute) and 4Dh (get
// the return code) give it: the caller waits until the program has ended.
// While it runs the program has the terminal to itself: the screen view
// gives it back and takes it again afterwards.
//
// On this host a program is a host executable. It gets its command tail split
// at blanks into separate arguments, exactly as written: no host shell ever
// sees the text, so nothing in it ($(...), ;, quotes, &) runs a command. It
// runs in the host folder of the current DOS folder and inherits this
// program's environment, with VELK_DRIVES set to the drive table so that a
// program of the small PC resolves the same DOS paths. VELK_KEYS and
// VELK_DUMP are not passed on: the key file would be replayed from its start
// and the dumps belong to the program that was started first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// DOS error codes of program execution beyond those of platform/dos.h.
enum : uint16_t {
  kDosNotEnoughMemory = 8,
  kDosInvalidFormat = 11,
};

// Runs `program` with `commandTail` and waits for it. `program` is a DOS path
// ("C:\TOOLS\PLAYER", a name in the current folder) or a host path (one
// that holds a "/"; a relative one is taken from the current DOS folder).
// The result is 0 or a DOS error code: kDosFileNotFound when the program is
// missing, kDosPathNotFound for a folder that is missing, kDosAccessDenied
// when it may not be run, kDosInvalidFormat when the host cannot run it,
// kDosNotEnoughMemory when no process can be made. `exitCode` is the
// program's exit code (128 + the signal number when a signal ended it).
uint16_t DosExec(const std::string& program, const std::string& commandTail, uint8_t& exitCode);

// The host path of the small PC's own command interpreter, velkcmd, which
// stands next to the running program; "" when it is not there.
std::string ExecDefaultInterpreter();

// The program a command interpreter runs for the first word of a command
// line: a DOS path (also tried with ".COM" and ".EXE" when it has no
// extension), else, for a bare name without a path, the host PATH (the name
// as written, then in lower case). A name holding "/" or ".." is no program
// (""): programs are never named by host paths. The result is what DosExec
// takes, or "" when nothing was found.
std::string ExecFindProgram(const std::string& name);

// The command tail split into arguments: runs of blanks and tabs separate.
std::vector<std::string> ExecSplitTail(const std::string& commandTail);
