// A stand-in for an outside program (the player, a tool): it appends what it
// was started with to the file named by VELK_TEST_RECORD, one run a block:
//   run <number of arguments>
//   cwd <folder it runs in>
//   arg <argument>        (once per argument after the program name)
//   drives <VELK_DRIVES>  keys <VELK_KEYS>   ("-" when not set)
// and ends with the exit code VELK_TEST_EXIT names (0 without it).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* record = std::getenv("VELK_TEST_RECORD");
  if (record != nullptr) {
    std::FILE* f = std::fopen(record, "a");
    if (f == nullptr) return 125;
    char cwd[PATH_MAX];
    std::fprintf(f, "run %d\ncwd %s\n", argc - 1, getcwd(cwd, sizeof cwd) ? cwd : "?");
    for (int i = 1; i < argc; ++i) std::fprintf(f, "arg %s\n", argv[i]);
    const char* drives = std::getenv("VELK_DRIVES");
    const char* keys = std::getenv("VELK_KEYS");
    std::fprintf(f, "drives %s\nkeys %s\n", drives ? drives : "-", keys ? keys : "-");
    std::fclose(f);
  }
  const char* code = std::getenv("VELK_TEST_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
