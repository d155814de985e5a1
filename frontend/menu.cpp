// The menu engine over velkmenu.cfg.
#include "frontend/menu.h"

#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/ini.h"
#include "config/settings.h"
#include "config/short_string.h"
#include "display/lcd.h"
#include "frontend/shell.h"
#include "library/genres.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "ui/widgets.h"

MenuEntry MenuEntries[kMenuMaxEntries];
uint16_t MenuEntryCount = 0;
MenuHooksRecord MenuHooks;

namespace {

constexpr char kMenuFile[] = "velkmenu.cfg";
constexpr size_t kChooserTextMax = 40;
constexpr size_t kExpandedMax = 255;
// Steps a walk may take without showing a menu (sections of one entry, which
// act at once): a menu file whose sections only lead to one another, without
// any choice in between, would otherwise loop for ever without a key.
constexpr uint16_t kMenuStepsWithoutChoice = 100;

// Set by MenuShowSection when the user chose from a shown menu.
bool gMenuChosen = false;

// ---- Directives ---------------------------------------------------------------------

struct Directive {
  const char* name;
  std::string value;
};

// Each directive's first occurrence is found in the text as it was given
// (upper-cased), so a value put in for one directive (a file name holding
// "$MP3PROG", say) is never taken for another directive.
std::string ReplaceDirectives(const std::string& text, Directive (&directives)[5]) {
  const std::string upper = UpperCase(text);
  size_t at[5];
  for (int i = 0; i < 5; ++i) at[i] = upper.find(directives[i].name);
  std::string out;
  size_t pos = 0;
  for (;;) {
    int next = -1;
    for (int i = 0; i < 5; ++i) {
      if (at[i] != std::string::npos && at[i] >= pos && (next < 0 || at[i] < at[next])) next = i;
    }
    if (next < 0) break;
    out += text.substr(pos, at[next] - pos);
    out += directives[next].value;
    pos = at[next] + std::string(directives[next].name).size();
    at[next] = std::string::npos;
  }
  out += text.substr(pos);
  return Cut(out, kExpandedMax);
}

bool StartsWithIgnoringCase(const std::string& text, const char* word) {
  const std::string w = word;
  return text.size() >= w.size() && UpperCase(text.substr(0, w.size())) == w;
}

// The command of a "SHELL c command" or "PLAY c command" value: what follows
// the word and the one separator character after it.
std::string CommandAfter(const std::string& data, size_t wordLength) {
  return data.size() > wordLength + 1 ? data.substr(wordLength + 1) : std::string();
}

// Whether a command (before expansion) has the setting Player as its program
// while that setting is empty: the word after it would become the program.
// The display then says so (ShellPlayerMissing) and nothing is run.
bool CommandLacksPlayer(const std::string& command) {
  const size_t first = command.find_first_not_of(" \t");
  if (first == std::string::npos || !StartsWithIgnoringCase(command.substr(first), "$MP3PROG")) return false;
  return ShellPlayerMissing();
}

void MenuError(const std::string& section) {
  ConClear();
  ConWriteLine("Error in Menu config file!");
  ConWriteLine("See " + section + " section!");
  Delay(2500);
}

}  // namespace

std::string MenuExpandDirectives(const std::string& text) {
  FrontEndStateRecord& st = FrontEndState;
  st.PlayOptions.clear();
  BuildPlayOptions(st.PlayOptions);
  Directive directives[5] = {
      {"$HELPBOXES", st.HelpBoxes ? Settings.ChoiceYes : Settings.ChoiceNo},
      {"$USEGENRES", st.UseGenres ? Settings.ChoiceYes : Settings.ChoiceNo},
      {"$FILEINFO", st.FileInfo},
      {"$PLAYOPTIONS", st.PlayOptions},
      {"$MP3PROG", Settings.Player},
  };
  return ReplaceDirectives(text, directives);
}

std::string MenuShowSection(const std::string& section) {
  if (!IniOpen(kMenuFile)) {
    ConClear();
    ConWriteLine("Cannot open VELK Menu config!");
    PlatformExit(0);
  }
  MenuEntryCount = 0;
  while (MenuEntryCount < kMenuMaxEntries) {
    const std::string n = std::to_string(MenuEntryCount + 1);
    const std::string disp = IniReadString(section, "Disp" + n);
    if (disp.empty()) break;
    MenuEntries[MenuEntryCount].Disp = disp;
    MenuEntries[MenuEntryCount].Data = IniReadString(section, "Data" + n);
    ++MenuEntryCount;
  }
  IniClose();

  std::string result;
  if (MenuEntryCount == 0) {
    result = "Error";
  } else if (MenuEntryCount == 1) {
    result = MenuEntries[0].Data;
  } else {
    std::vector<std::string> texts;
    texts.reserve(MenuEntryCount);
    for (uint16_t i = 0; i < MenuEntryCount; ++i) texts.push_back(Cut(MenuEntries[i].Disp, kChooserTextMax));
    const uint16_t chosen = ListChoose(texts, MenuEntryCount);
    if (chosen >= 1 && chosen <= MenuEntryCount) result = MenuEntries[chosen - 1].Data;
    gMenuChosen = true;
  }
  for (uint16_t i = 0; i < MenuEntryCount; ++i) MenuEntries[i] = MenuEntry();
  MenuEntryCount = 0;
  return result;
}

void MenuRun(const std::string& section) {
  FrontEndStateRecord& st = FrontEndState;
  if (st.QuitRequested) return;
  st.CurrentMenu = section;
  uint16_t stepsWithoutChoice = 0;
  while (!st.QuitRequested) {
    const std::string shown = st.CurrentMenu;
    gMenuChosen = false;
    st.CurrentMenu = MenuShowSection(st.CurrentMenu);
    const std::string data = st.CurrentMenu;
    stepsWithoutChoice = gMenuChosen ? 0 : uint16_t(stepsWithoutChoice + 1);

    if (data == "Error" || stepsWithoutChoice >= kMenuStepsWithoutChoice) {
      MenuError(shown);
      st.CurrentMenu = shown;
      return;
    }
    if (!data.empty() && data[0] == '[') {
      // The name is the value without its first and last character.
      st.CurrentMenu = data.size() >= 2 ? data.substr(1, data.size() - 2) : std::string();
      continue;
    }
    if (StartsWithIgnoringCase(data, "SHELL")) {
      const std::string command = CommandAfter(data, 5);
      if (!CommandLacksPlayer(command)) ShellRun(MenuExpandDirectives(command));
      st.CurrentMenu = shown;
      continue;
    }
    if (StartsWithIgnoringCase(data, "PLAY")) {
      if (CommandLacksPlayer(CommandAfter(data, 4))) return;
      const std::string command = MenuExpandDirectives(CommandAfter(data, 4));
      ConWriteLine();
      ConWriteLine(st.FileInfo);
      ConWriteLine(st.PlayOptions);
      ConWriteLine(command);
      ShellRun(command);
      return;
    }
    if (data == "Quit") {
      if (MenuAskQuit()) {
        st.QuitRequested = true;
        return;
      }
      st.CurrentMenu = shown;
      continue;
    }
    if (MenuHooks.RunCommand) MenuHooks.RunCommand(IniValueToInt(data));
    st.CurrentMenu = shown;
  }
}

bool MenuAskQuit() {
  LcdClear();
  LcdWriteLine(1, CentreText("Quit Player?"));
  return AskYesNo(2);
}

std::string MenuChooseMapFile() {
  std::vector<std::string> texts = {Cut(Settings.OBRI, kChooserTextMax), Cut(Settings.MPXPlay, kChooserTextMax),
                                    "Cancel"};
  const uint16_t chosen = ListChoose(texts, 3);
  if (chosen == 1 || chosen == 2) return texts[chosen - 1];
  return {};
}

void MenuReset() {
  for (MenuEntry& e : MenuEntries) e = MenuEntry();
  MenuEntryCount = 0;
  MenuHooks = MenuHooksRecord();
}
