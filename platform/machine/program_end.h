// The end of a program run: exit hooks (dumps, terminal restore), the
// program's termination hook and the signals that ask the program to end.
//
// Like DOS's Ctrl-Break vector, a program may register a termination hook:
// its own shut-down. A signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) is only
// recorded when it arrives; the next interrupt point between the program's
// operations runs the hook in the main flow and ends the program with
// 128 + the signal's number, through the exit hooks like every other end.
#pragma once

// Ends the program: runs the exit hooks (dumps, terminal restore), then exits
// the process with `code`. Test support may replace the final step.
[[noreturn]] void PlatformExit(int code);

using ExitHook = void (*)();
void AtPlatformExit(ExitHook hook);
void RunExitHooks();

// The last step of PlatformExit. The default ends the process; tests replace
// it to unwind back into the test instead.
using ExitFinal = void (*)(int code);
void SetExitFinal(ExitFinal final);
// Whether test support replaced the last step.
bool ExitFinalSet();

// The program's own shut-down, run when a signal asks the program to end;
// null for none (the program then ends through the exit hooks alone).
using TerminationHook = void (*)();
void SetTerminationHook(TerminationHook hook);

// Whether the end under way (inside PlatformExit) is a failure whose
// messages the user must still be able to read: an exit code other than 0,
// or any end while the program has said that an end now is one
// (SetEndIsFailure). An end a signal asked for (the user ended the program)
// never is.
bool PlatformEndIsFailure();
// Until cleared, every end of the program is a failure whatever its code:
// velk's start-up stops with code 0 after some of its messages, as on DOS,
// and only its own shut-down is a normal end.
void SetEndIsFailure(bool on);

// Installs the signal recording and registers the program end as an
// interrupt source. One of the machine's reset hooks.
void ProgramEndStart();
