// Linux back end of the terminal: raw key input and its restore, and the
// terminal's size.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/host_sys.h"

namespace {

termios gSavedTerm;
bool gTermSaved = false;


}  // namespace

bool HostTerminalRaw(int fd) {
  termios t;
  if (!SysTerminalModes(fd, t)) return false;
  if (!gTermSaved) {
    gSavedTerm = t;
    gTermSaved = true;
  }
  t.c_lflag &= tcflag_t(~(ICANON | ECHO | IEXTEN));  // Ctrl-C still ends the run
  t.c_iflag &= tcflag_t(~(IXON | ICRNL | INLCR));
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return SysSetTerminalModes(fd, t);
}

void HostTerminalRestore() {
  if (gTermSaved) SysSetTerminalModes(0, gSavedTerm);
}

bool HostTerminalSize(int fd, int& cols, int& rows) {
  winsize ws;
  if (!SysIoctl(fd, TIOCGWINSZ, &ws) || ws.ws_col == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}
