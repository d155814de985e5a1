// velkplay's command line: DOS-form options, then the item to play.
#include <cctype>

#include "player/vp_player.h"

VpOptionsRecord VpOptions;

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// "/V:n" with n from 0 to 100; false for anything else.
bool VolumeOption(const std::string& u, uint8_t& volume) {
  if (u.size() < 4 || u.size() > 6 || u.compare(0, 3, "/V:") != 0) return false;
  unsigned v = 0;
  for (size_t i = 3; i < u.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(u[i]))) return false;
    v = v * 10 + unsigned(u[i] - '0');
  }
  if (v > kVpMaxVolume) return false;
  volume = uint8_t(v);
  return true;
}

}  // namespace

void VpParseArgs(int argc, const char* const* argv) {
  VpOptions = VpOptionsRecord{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.empty()) continue;
    if (arg[0] != '/') {
      // The first item is played; a second one is no option we know.
      if (VpOptions.item.empty()) {
        VpOptions.item = arg.substr(0, 255);
      } else {
        if (!VpOptions.unknown.empty()) VpOptions.unknown += ' ';
        VpOptions.unknown += arg;
      }
      continue;
    }
    const std::string u = Upper(arg);
    if (u == "/X") VpOptions.exitAtEnd = true;
    else if (u == "/R") VpOptions.repeatList = true;
    else if (u == "/1") VpOptions.repeatOne = true;
    else if (u == "/Z") VpOptions.shuffle = true;
    else if (u == "/P") VpOptions.startPaused = true;
    else if (VolumeOption(u, VpOptions.volume)) continue;
    else {
      if (!VpOptions.unknown.empty()) VpOptions.unknown += ' ';
      VpOptions.unknown += arg;
    }
  }
}
