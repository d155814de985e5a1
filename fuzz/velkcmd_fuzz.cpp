// libFuzzer target for velkcmd's command lines: the input is its argument
// list (arguments separated by NUL bytes), taken as the "/C" form when it is
// one, and the input as one typed line. A line splits into a first word
// without blanks and the rest, which together give the trimmed line back;
// the command is the word upper-cased, or CD for "CD.." and "CD\".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/velkcmd/command_line.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "velkcmd_fuzz: %s: [%s]\n", what, line.c_str());
  std::abort();
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

void CheckLine(const std::string& input) {
  const std::string line = CommandTrimBlanks(input);
  if (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.back() == ' ' || line.back() == '\t'))
    Fail("trimmed line keeps a blank", line);
  const CommandLineParts p = CommandLineSplit(input);
  if (line.empty() != p.word.empty()) Fail("a word only for a non-blank line", line);
  if (p.word.empty()) return;
  if (p.word.find_first_of(" \t") != std::string::npos) Fail("a word with a blank", line);
  const std::string upper = Upper(p.word);
  const bool cdForm = upper.size() > 2 && upper.compare(0, 2, "CD") == 0 && (upper[2] == '.' || upper[2] == '\\');
  if (cdForm) {
    if (p.command != "CD" || p.rest != p.word.substr(2)) Fail("a CD form split wrongly", line);
    return;
  }
  if (p.command != upper) Fail("a command that is not the word upper-cased", line);
  if (line.compare(0, p.word.size(), p.word) != 0) Fail("a word that does not begin the line", line);
  if (p.word.size() == line.size() ? !p.rest.empty() : line.substr(p.word.size() + 1) != p.rest)
    Fail("word and rest do not give the line", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    args.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::string line;
  if (CommandLineOfArgs(args, line)) {
    if (args[0].size() < 2 || args[0][0] != '/' || (args[0][1] != 'C' && args[0][1] != 'c'))
      Fail("a /C form without /C", args[0]);
    if (line.compare(0, args[0].size() - 2, args[0], 2) != 0) Fail("a /C line that lost its first word", line);
    CheckLine(line);
  } else if (!args.empty() && args[0].size() >= 2 && args[0][0] == '/' && (args[0][1] | 0x20) == 'c') {
    Fail("a /C form not taken", args[0]);
  }
  CheckLine(input);
  return 0;
}
