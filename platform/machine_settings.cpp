// Machine settings from the host environment.
#include "platform/machine_settings.h"

#include <cctype>

#include "platform/host.h"

namespace {

MachineSettingsRecord gSettings;

// Drops the result of HostGetEnv, so callers see only the text and take an empty one as not given.
std::string Env(const char* name) {
  std::string v;
  HostGetEnv(name, v);
  return v;
}

// Takes one or two digits per field and lets the seconds be left out: "7:05" gives 7 * 3600 + 5 *
// 60 = 25500. A third digit fails the colon test. The caller's default in seconds is overwritten
// only on success.
bool ParseTime(const std::string& text, uint32_t& seconds) {
  unsigned h = 0, m = 0, s = 0;
  int fields = 0;
  unsigned* parts[3] = {&h, &m, &s};
  size_t i = 0;
  while (fields < 3) {
    size_t start = i;
    unsigned v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 2)
      v = v * 10 + unsigned(text[i++] - '0');
    if (i == start) return false;
    *parts[fields++] = v;
    if (i == text.size()) break;
    if (text[i++] != ':') return false;
  }
  if (i != text.size() || fields < 2 || h > 23 || m > 59 || s > 59) return false;
  seconds = h * 3600 + m * 60 + s;
  return true;
}

bool ParseUnsigned(const std::string& text, uint32_t& value) {
  // Nine digits give at most 999999999, which fits 32 bits, so the loop needs no overflow check.
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + uint32_t(c - '0');
  }
  value = v;
  return true;
}

}  // namespace

MachineSettingsRecord& MachineSettings() { return gSettings; }

// Fills a local record and copies it to gSettings only at the end, so a refused value leaves the
// settings in force untouched. The first bad value stops the load.
bool MachineSettingsLoad(std::string& error) {
  MachineSettingsRecord s;
  s.machineFile = Env("VELK_MACHINE");
  std::string clock = Env("VELK_CLOCK");
  if (clock == "virtual") {
    s.virtualClock = true;
  } else if (!clock.empty() && clock != "real") {
    error = "VELK_CLOCK must be 'virtual' or 'real', not '" + clock + "'";
    return false;
  }
  std::string time = Env("VELK_TIME");
  if (!time.empty() && !ParseTime(time, s.startTimeSec)) {
    error = "VELK_TIME must be HH:MM:SS, not '" + time + "'";
    return false;
  }
  std::string loop = Env("VELK_LOOP_NS");
  if (!loop.empty() && !ParseUnsigned(loop, s.loopNs)) {
    error = "VELK_LOOP_NS must be a number of nanoseconds, not '" + loop + "'";
    return false;
  }
  s.keysFile = Env("VELK_KEYS");
  s.drives = Env("VELK_DRIVES");
  std::string last = Env("VELK_LASTDRIVE");
  if (!last.empty()) {
    // Either case is taken: "e" is stored as 'E', while "E:" is refused for its length.
    char c = char(std::toupper(static_cast<unsigned char>(last[0])));
    if (last.size() != 1 || c < 'A' || c > 'Z') {
      error = "VELK_LASTDRIVE must be a drive letter, not '" + last + "'";
      return false;
    }
    s.lastDrive = c;
  }
  const char* lptNames[3] = {"VELK_LPT1", "VELK_LPT2", "VELK_LPT3"};
  for (int i = 0; i < 3; ++i) {
    std::string v;
    // A false return keeps the record's default, hd44780 on the first port and nothing on the
    // other two.
    if (HostGetEnv(lptNames[i], v)) s.lpt[i] = v;
    const std::string& a = s.lpt[i];
    // Searching from position 0 makes rfind a prefix test; the device name after the colon is not
    // looked at here.
    if (!(a.empty() || a == "none" || a == "hd44780" || a.rfind("ppdev:", 0) == 0)) {
      error = std::string(lptNames[i]) + " must be hd44780, ppdev:DEVICE or none, not '" + a + "'";
      return false;
    }
  }
  s.lcdGeometry = Env("VELK_LCD");
  s.lcdWiring = Env("VELK_LCD_PINS");
  s.dumpDir = Env("VELK_DUMP");
  std::string xms = Env("VELK_XMS");
  if (xms == "0") {
    s.xmsDriver = false;
  } else if (!xms.empty() && xms != "1") {
    error = "VELK_XMS must be 0 or 1, not '" + xms + "'";
    return false;
  }
  std::string xmsKb = Env("VELK_XMS_KB");
  // ParseUnsigned lets through up to nine digits, so the range needs its own test: 70000 parses
  // and is refused here.
  if (!xmsKb.empty() && (!ParseUnsigned(xmsKb, s.xmsKb) || s.xmsKb > 65535)) {
    error = "VELK_XMS_KB must be a number of kilobytes up to 65535, not '" + xmsKb + "'";
    return false;
  }
  std::string charset = Env("VELK_ID3V1_CHARSET");
  for (char& c : charset) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (charset == "latin1") {
    s.id3v1Charset = kId3v1Latin1;
  } else if (charset == "cp1252") {
    s.id3v1Charset = kId3v1Cp1252;
  } else if (!charset.empty() && charset != "cp437") {
    // Read again because charset has been lowercased, and the message quotes the value as it was
    // given.
    error = "VELK_ID3V1_CHARSET must be cp437, latin1 or cp1252, not '" + Env("VELK_ID3V1_CHARSET") + "'";
    return false;
  }
  s.terminalOut = HostIsTerminal(1);
  s.terminalIn = s.keysFile.empty() && HostIsTerminal(0);
  gSettings = s;
  return true;
}
