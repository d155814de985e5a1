// Reading velkcmd's command lines (see command_line.h).
#include "tools/velkcmd/command_line.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

std::string CommandTrimBlanks(const std::string& s) {
  // The range a to b shrinks from both ends; for a line of blanks alone they meet and the result
  // is empty.
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

CommandLineParts CommandLineSplit(const std::string& input) {
  CommandLineParts p;
  const std::string line = CommandTrimBlanks(input);
  if (line.empty()) return p;
  const size_t cut = line.find_first_of(" \t");
  p.word = line.substr(0, cut);
  // Drops just one separator, so further blanks survive: ECHO followed by two blanks and "hi"
  // keeps one before "hi".
  p.rest = cut == std::string::npos ? std::string() : line.substr(cut + 1);
  p.command = Upper(p.word);
  // "CD.." and "CD\" need no blank after the command.
  if (p.command.size() > 2 && p.command.compare(0, 2, "CD") == 0 && (p.command[2] == '.' || p.command[2] == '\\')) {
    // Replaces the rest set above: "CD..\MUSIC" gives "..\MUSIC".
    p.rest = p.word.substr(2);
    p.command = "CD";
  }
  return p;
}

bool CommandLineOfArgs(const std::vector<std::string>& args, std::string& line) {
  if (args.empty() || args[0].size() < 2 || args[0][0] != '/' || (args[0][1] != 'C' && args[0][1] != 'c'))
    return false;
  line = args[0].substr(2);
  for (size_t i = 1; i < args.size(); ++i) {
    // With "/C" alone the line is still empty, so "/C", "DIR" gives "DIR" without a leading blank.
    if (!line.empty()) line += " ";
    line += args[i];
  }
  return true;
}
