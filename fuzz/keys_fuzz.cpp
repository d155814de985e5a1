// libFuzzer target for the key characters and the key script. The input's
// first line is a key character value ("a", "#27", "#$1B"), the second the
// key script StartupCommand, and the rest what the keyboard types (then
// Enter for ever), all through a row of widgets. "#" and a decimal number
// up to 255, or "#$" and two hexadecimal digits, is that character; the
// script only shrinks, by one unit at most per widget, and a widget takes
// the unit of its kind from the head of the script: a digit 1..n chooses
// that list entry, "Y"/"N" answers the prompt, "#" skips the box.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "fuzz/fuzz_machine.h"
#include "ui/keys.h"
#include "ui/widgets.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& script) {
  std::fprintf(stderr, "keys_fuzz: %s (script left: [%s])\n", what, script.c_str());
  std::abort();
}

void CheckKeyChar(const std::string& value) {
  const uint8_t c = ParseKeyChar(value);
  if (value.empty()) {
    if (c != 0) Fail("an empty value gives a character", value);
    return;
  }
  if (value[0] != '#') {
    if (c != uint8_t(value[0])) Fail("a plain value is not its first character", value);
    return;
  }
  const std::string digits = value.substr(1);
  if (digits.size() >= 2 && digits.size() <= 3 && digits[0] == '$' &&
      digits.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
    if (c != std::stoi(digits.substr(1), nullptr, 16)) Fail("#$hex is not that character", value);
    return;
  }
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return;
  const int n = std::stoi(digits);
  if (n <= 255 && c != n) Fail("#number is not that character", value);
}

char Up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The script's head before a widget, and whether the widget may take it.
struct Before {
  std::string script;
  char head;
};

Before Look() {
  const std::string& s = Settings.StartupCommand;
  return {s, s.empty() ? char(0) : Up(s[0])};
}

// The script after a widget: unchanged, or without its first unit when the
// widget took it.
void CheckStep(const Before& b, bool taken) {
  const std::string& s = Settings.StartupCommand;
  const std::string rest = b.script.substr(b.script.size() < 2 ? b.script.size() : 2);
  if (taken ? s != rest : s != b.script) Fail(taken ? "the unit was not used up" : "the script changed", s);
}

void RunWidgets() {
  const std::vector<std::string> list = {"One", "Two $HELPBOXES", "Three", "Four", "Five"};
  for (int round = 0; round < 60 && !ScriptEmpty(); ++round) {
    Before b = Look();
    switch (round % 5) {
      case 0: {
        const uint16_t n = uint16_t(1 + round % 5);
        const uint16_t chosen = ListChoose(list, n);
        if (chosen < 1 || chosen > n) Fail("the chooser gave no entry", Settings.StartupCommand);
        const bool digit = b.head >= '1' && b.head <= '9' && b.head - '0' <= n;
        if (digit && chosen != b.head - '0') Fail("the digit chose another entry", Settings.StartupCommand);
        CheckStep(b, digit);
        break;
      }
      case 1: {
        const bool yes = AskYesNo(2);
        const bool answer = b.head == 'Y' || b.head == 'N';
        if (answer && yes != (b.head == 'Y')) Fail("the answer was not taken", Settings.StartupCommand);
        CheckStep(b, answer);
        break;
      }
      case 2:
        HelpBox("Help text for the fuzzer", 2);
        CheckStep(b, b.head == '#');
        break;
      case 3:
        MessageBox("A message", 2);
        CheckStep(b, b.head == '#');
        break;
      default:
        // Two steps left to "*" and Enter end the entry; the keys typed so
        // far give way to these.
        SetKeyScript("44\r" + std::string(400, '\r'));
        if (TextEntry().size() > 255) Fail("an entry longer than 255", Settings.StartupCommand);
        CheckStep(b, false);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzMachineStart();
  LcdLines = 4;
  LcdLength = 20;
  Settings.ChoiceYes = "Yes";
  Settings.ChoiceNo = "No";
  Settings.LeftChar = '4';
  Settings.RightChar = '6';
  FrontEndState.HelpBoxes = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  CheckKeyChar(input.substr(0, cut));
  const std::string rest = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  const size_t cut2 = rest.find('\n');
  Settings.StartupCommand = rest.substr(0, cut2);
  ScriptStart();
  if (Settings.StartupCommand.size() > 100) Fail("the script is longer than 100", Settings.StartupCommand);
  SetKeyScript((cut2 == std::string::npos ? std::string() : rest.substr(cut2 + 1)) + std::string(400, '\r'));
  try {
    RunWidgets();
  } catch (const FuzzProgramExit&) {
  }
  return 0;
}
