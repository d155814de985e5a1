// The display widgets every feature talks to the user with: the list
// chooser with its animated selection mark, the yes/no and OK prompts, the
// scrolling help and message boxes, the text entry over a fixed alphabet,
// the animated clearing of the display, the activity indicator, and the
// centring of texts on the display's line (the pure text operations they
// rest on are in config/text.h).
//
// The widgets read keys through frontend/ui/keys.h, so keyboard keys and remote
// buttons act alike; most of them first look at the key script so that a
// scripted start can answer them without a user. Display lines count from 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/text.h"

// The widgets' one way up into the front end, set once at start-up
// (FrontEndHooksSet).
struct UiHooksRecord {
  // Expands the menu directives ("$FILEINFO" and kin) of a chooser text;
  // unset, the texts are shown as they are.
  std::string (*ExpandDirectives)(const std::string& text) = nullptr;
};

extern UiHooksRecord UiHooks;

// The chooser shows at most this many entries of at most 40 characters.
constexpr uint16_t kListMaxEntries = 300;
constexpr size_t kListTextMax = 40;

// Shows the first n texts of `list` (1 <= n <= 300; n is cut to the list's
// size and to 300) and returns the chosen entry number, 1..n. A digit 1..n
// at the head of the key script is taken at once without drawing anything.
// Each text has its directives expanded and is cut to 40 characters on the
// chooser's own copy. EnterChar chooses the current entry; ExitChar (and
// Esc) chooses entry n, the list's way back. The list stays on the display.
// An empty list cannot be chosen from: the result is then 0, nothing drawn.
uint16_t ListChoose(const std::vector<std::string>& list, uint16_t n);

// Draws the chooser window for entry `current` of the n texts and returns
// the display line on which the current entry stands. Used by ListChoose.
uint8_t ListDraw(const std::vector<std::string>& texts, uint16_t n, uint16_t current);

// The yes/no prompt on display line `line`; true for yes. A "Y" or "N"
// (either case) at the head of the key script answers it undrawn.
bool AskYesNo(uint8_t line);

// Shows "[OK]" on `line` and waits for EnterChar. The key script is not read.
void AskOk(uint8_t line);

// A marquee of `text` on line 1 with "[OK]" on `line`, until EnterChar. A
// "#" at the head of the key script skips the box. HelpBox shows nothing
// (the display is only cleared) while help boxes are switched off.
void HelpBox(const std::string& text, uint8_t line);
void MessageBox(const std::string& text, uint8_t line);

// Lets the user pick characters from "*-A..Z0..9": "*" ends the entry, "-"
// deletes the last character (so does ExitChar). Returns the entered text.
std::string TextEntry();

// The sparkle wipe over the whole display, then a clear display.
void ScreenClearEffect();

// Writes the next character of SearchStars at column 1 of `line`.
void ActivityStep(uint8_t line);

// ---- Centring on the display's line -------------------------------------------

// CentreText and CentreInLine of config/text.h over LcdLength characters.
std::string CentreText(const std::string& text);
std::string CentreInLine(const std::string& text);

// Back to the state at program start (the simulated PC calls it before each test).
// The hooks are unset again.
void WidgetsReset();
