// libFuzzer target for the menu file and directive expansion. The input is
// velkmenu.cfg, then after a NUL byte the fields FileInfo, Player, the key
// script and the data of a tagged play option, each ended by a NUL. A walk
// from "Start Menu" reads each section's Disp and Data lines, takes the
// entry the key script (or Enter, entry 1) chooses and follows "[section]"
// values a few steps. A Data value stays within 100 characters and every
// section's entries are let go after it; the command of a SHELL or PLAY
// value and every Data value expand to at most 255 characters, and a text
// without "$" expands to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "frontend/menu.h"
#include "fuzz/fuzz_machine.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "menu_fuzz: %s: [%s]\n", what, text.c_str());
  std::abort();
}

std::string Field(const std::string& input, size_t& at) {
  if (at >= input.size()) return {};
  size_t end = input.find('\0', at);
  if (end == std::string::npos) end = input.size();
  std::string f = input.substr(at, end - at);
  at = end + 1;
  return f;
}

void CheckExpansion(const std::string& text) {
  const std::string out = MenuExpandDirectives(text);
  if (out.size() > 255) Fail("expansion longer than 255", out);
  if (text.find('$') == std::string::npos && out != text.substr(0, 255)) Fail("a plain text changed", text);
}

std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

void Walk() {
  std::string section = "Start Menu";
  for (int step = 0; step < 8; ++step) {
    const std::string data = MenuShowSection(section);
    if (data.size() > 100) Fail("a Data value longer than 100", data);
    if (MenuEntryCount != 0) Fail("the entries were kept", section);
    CheckExpansion(data);
    const std::string upper = Upper(data);
    if (upper.rfind("SHELL", 0) == 0 && data.size() > 6) CheckExpansion(data.substr(6));
    if (upper.rfind("PLAY", 0) == 0 && data.size() > 5) CheckExpansion(data.substr(5));
    if (data.empty() || data[0] != '[') return;
    section = data.size() >= 2 ? data.substr(1, data.size() - 2) : std::string();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachineStart();
  LcdLines = 4;
  LcdLength = 20;
  Settings.ChoiceYes = "Yes";
  Settings.ChoiceNo = "No";
  PlayOptionCount = 2;
  PlayOptionList[0] = TagEntry{"Shuffle", "/shuffle", true};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = input.find('\0');
  const std::string menu = input.substr(0, at);
  at = at == std::string::npos ? input.size() : at + 1;
  FrontEndState.FileInfo = Field(input, at).substr(0, 255);
  Settings.Player = Field(input, at).substr(0, 255);
  Settings.StartupCommand = Field(input, at).substr(0, 100);
  PlayOptionList[1] = TagEntry{"Fuzzed", Field(input, at).substr(0, 20), true};
  FuzzWriteFile("C:\\VELKMENU.CFG", reinterpret_cast<const uint8_t*>(menu.data()), menu.size());
  SetKeyScript(std::string(64, '\r'));
  try {
    Walk();
  } catch (const FuzzProgramExit&) {
  }
  return 0;
}
