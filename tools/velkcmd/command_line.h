// How velkcmd reads a command line: the "/C" form of its own arguments, and
// a line split into its first word (the command or program) and the rest.
#pragma once

#include <string>
#include <vector>

struct CommandLineParts {
  std::string word;      // the first word as typed
  std::string command;   // the word upper-cased; "CD" for "CD.." and "CD\"
  std::string rest;      // everything after the blank or tab that ends the word
};

// The line without blanks and tabs at either end.
std::string CommandTrimBlanks(const std::string& s);

// The word and the rest of a line; an empty word for a blank line.
CommandLineParts CommandLineSplit(const std::string& input);

// "/C" starts the one-command form: true with the line it runs (the text
// after "/C" and the other arguments joined by blanks); "/Cdir" without a
// blank is taken too.
bool CommandLineOfArgs(const std::vector<std::string>& args, std::string& line);
