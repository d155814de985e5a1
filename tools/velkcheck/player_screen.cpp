// Our player's screen for the position check: velkplay (beside velkcheck,
// else on PATH) is run headless in a temporary folder of its own, paused on
// a silent two-second WAV song (VELK_AUDIO=null, a virtual clock, no keys,
// TERM=dumb, a private machine), and the screen it leaves in its dump
// (screen.txt) is read back; the folder is removed after.
#include <filesystem>

#include "platform/host/host.h"
#include "platform/host/host_exec.h"
#include "platform/machine/wait.h"
#include "tools/velkcheck/player_screen.h"

namespace {

void Le(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// Two seconds of silence, 44.1 kHz, 16-bit stereo.
std::string SilentWav() {
  const uint32_t rate = 44100, frames = 2 * rate, dataBytes = frames * 4;
  std::string w = "RIFF";
  Le(w, 36 + dataBytes, 4);
  w += "WAVEfmt ";
  Le(w, 16, 4);
  Le(w, 1, 2);
  Le(w, 2, 2);
  Le(w, rate, 4);
  Le(w, rate * 4, 4);
  Le(w, 4, 2);
  Le(w, 16, 2);
  w += "data";
  Le(w, dataBytes, 4);
  w.append(dataBytes, '\0');
  return w;
}

std::string FindPlayer() {
  const std::string beside = HostProgramFolder();
  if (!beside.empty() && HostIsExecutable(beside + "/velkplay")) return beside + "/velkplay";
  const std::string onPath = HostFindOnPath("velkplay");
  return onPath.empty() ? std::string() : onPath + "/velkplay";
}

}  // namespace

bool VcDrawPlayerScreen(VcScreen& screen, std::string& why) {
  screen = VcScreen();
  const std::string player = FindPlayer();
  if (player.empty()) {
    why = "velkplay is neither beside velkcheck nor on PATH";
    return false;
  }
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(ec) / ("velkcheck-" + std::to_string(HostProcessId()));
  std::filesystem::remove_all(folder, ec);
  if (!std::filesystem::create_directories(folder / "dump", ec)) {
    why = "no temporary folder for the player: " + ec.message();
    return false;
  }
  const std::string f = folder.string();
  bool ok = HostWriteWholeFile(f + "/SONG.WAV", SilentWav()) && HostWriteWholeFile(f + "/keys", "");
  int status = -1;
  if (ok) {
    std::vector<std::string> env;
    // None of the user's machine settings; TERM=dumb keeps the player off
    // the user's terminal (it would draw its screen there).
    for (const std::string& e : HostEnvironment())
      if (e.compare(0, 5, "VELK_") != 0 && e.compare(0, 5, "TERM=") != 0) env.push_back(e);
    // A private machine: the player's run leaves no machine file (nor a
    // press box beside one) in the user's runtime folder.
    for (const char* e : {"VELK_MACHINE=private", "VELK_CLOCK=virtual", "VELK_AUDIO=null", "VELK_LPT1=none", "TERM=dumb"})
      env.push_back(e);
    env.push_back("VELK_DRIVES=C=" + f);
    env.push_back("VELK_DUMP=" + f + "/dump");
    env.push_back("VELK_KEYS=" + f + "/keys");
    const HostExecError e = HostExecWait(player, {"velkplay", "/P", "C:\\SONG.WAV"}, env, f, PlatformWaitProgram, status);
    ok = e == HostExecError::kNone;
    if (!ok) why = "velkplay could not be run (" + player + ")";
  } else {
    why = "the player's song could not be written in " + f;
  }
  std::string text;
  if (ok && !HostReadWholeFile(f + "/dump/screen.txt", text)) {
    ok = false;
    why = "velkplay left no screen (exit code " + std::to_string(status) + ")";
  }
  std::filesystem::remove_all(folder, ec);
  if (!ok) return false;
  // 25 rows of 80 characters, each followed by a line feed.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const size_t at = size_t(r) * 81 + size_t(c);
      screen.ch[r][c] = at < text.size() ? uint8_t(text[at]) : uint8_t(' ');
    }
  screen.drawn = text.size() >= 25 * 81;
  if (!screen.drawn) why = "velkplay's screen dump is cut short";
  return screen.drawn;
}
