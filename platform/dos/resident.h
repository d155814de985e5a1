// Terminate and stay resident (DOS function 31h): the program's transient
// part ends with exit code 0 while its hooked interrupt handlers live on.
//
// In real use the process detaches from its terminal as a daemon (the parent
// exits 0 and prints nothing) and lives on in one small loop that waits
// through the platform clock, so that the timer runs vector 1Ch 18.2 times a
// second and the keyboard runs vector 09h. SIGTERM ends the resident copy
// cleanly (through PlatformExit(0)). Every load is a copy of its own.
//
// Under test support (an exit seam set with SetExitFinal) it ends through
// PlatformExit(0) instead, leaving the vectors hooked, so that the test can
// run the handlers afterwards.
#pragma once

[[noreturn]] void StayResident();

// The resident copy's life after detaching: waits for ticks until SIGTERM.
[[noreturn]] void ResidentLoop();
