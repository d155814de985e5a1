// The jukebox's files one by one: the main configuration file (with the
// button maps it names, the keys, the genre groups and the player's
// options), the menus, the display, the language texts, the playlist names
// and velktsr.cfg; each read through the small PC's DOS services as the
// programs read it.
#include "tools/velkcheck/check.h"

#include <algorithm>
#include <deque>
#include <set>

#include "config/genre_lists.h"
#include "config/ini.h"
#include "config/settings.h"
#include "display/uart_layer.h"
#include "frontend/menu.h"
#include "frontend/menu_commands.h"
#include "library/song_info.h"
#include "platform/dos/dos.h"
#include "platform/host/host_exec.h"
#include "platform/host/host_fs.h"
#include "tools/velkcheck/check_internal.h"

namespace {

// The sections velk itself runs: the start menu, and the playing commands'.
constexpr const char* kRootMenus[] = {"Start Menu", "Play", "Play Single", "Play Single Loop", "Play Drive"};
constexpr uint8_t kMapEntries = 40;
// The ID3v1 genres (with Winamp's) are numbered 0 to 147; a group keeps at
// most 20 of them (library/genres.cpp).
constexpr int kLastGenre = 147;
constexpr size_t kGroupGenres = 20;
// A menu entry's text is cut to this many characters before it is shown
// (ui/widgets.h, kListTextMax).
constexpr size_t kShownTextMax = 40;

// A decimal number of digits only, modulo `modulus`, as the button map's
// loader reads it digit by digit (remote/button_map.cpp): any length.
uint32_t Modulo(const std::string& digits, uint32_t modulus) {
  uint32_t v = 0;
  for (char c : digits) v = (v * 10 + uint32_t(c - '0')) % modulus;
  return v;
}

// Finds the best line to point at: the key's own, else the header of its section when the key is
// missing, else 0, which VcFindingLine prints as the file name alone.
int LineOf(const VcIniFile& f, const std::string& section, const std::string& key) {
  const VcEntry* e = VcFindEntry(f, section, key);
  if (e != nullptr) return e->line;
  const VcBlock* b = VcFindBlock(f, section);
  return b != nullptr ? b->header : 0;
}

// Checks what the settings mean together, beyond the line by line checks of VcCheckIni. The
// receiver's port and button maps are looked at just when the receiver is switched on, so leftover
// values of an unused remote give no findings.
void CheckMainSettings(const VcIniFile& main, std::vector<VcFinding>& out) {
  const std::string dir = VcValue(main, "Player Settings", "PlaylistDir");
  // The empty test must come first, as back() on an empty string is undefined.
  if (dir.empty() || dir.back() != '\\')
    out.push_back({main.name, LineOf(main, "Player Settings", "PlaylistDir"),
                   dir.empty() ? "PlaylistDir is not set; velk stops at start-up (\"PlayListDirectory must end in '\\' !\")"
                               : "PlaylistDir=" + dir +
                                     " does not end in a backslash; velk stops at start-up (\"PlayListDirectory must end in '\\' !\")"});
  const bool remote = VcFlagValue(VcValue(main, "IR Settings", "UseIR")) || VcFlagValue(VcValue(main, "IR Settings", "UseX10"));
  if (remote) {
    // The receiver needs a port with a receive interrupt.
    const uint8_t port = uint8_t(IniValueToInt(VcValue(main, "IR Settings", "Comport")));
    // The range test guards the table index. Ports 3 and 4 pass it, so the irq test is what turns
    // down a port that has no receive interrupt.
    if (port < 1 || port > 4 || kUartPorts[port - 1].irq == 0)
      out.push_back({main.name, LineOf(main, "IR Settings", "Comport"),
                     "Comport " + std::to_string(port) +
                         " is no port the receiver can use (1 or 2); velk says \"UART Error: Comport " +
                         std::to_string(port) + " is not a valid comport!\" and the remote gives no keys"});
    // Both maps are checked whichever of the two flags is set, and also after a bad Comport, so
    // one run names the faults of all three settings.
    VcCheckMap(main, "OBRI", out);
    VcCheckMap(main, "MPXPlay", out);
  }
}

void CheckLcd(const VcIniFile& lcd, std::string& driver, uint8_t& type, std::vector<VcFinding>& out) {
  driver = VcValue(lcd, "LCD Settings", "LCD");
  type = uint8_t(IniValueToInt(VcValue(lcd, driver, "LCDType")));
  if (VcFindBlock(lcd, "LCD Settings") == nullptr) {
    out.push_back({lcd.name, 0, "no [LCD Settings] section; the display has 0 lines and no driver"});
    return;
  }
  const int16_t lines = IniValueToInt(VcValue(lcd, "LCD Settings", "lcdlines"));
  const int16_t length = IniValueToInt(VcValue(lcd, "LCD Settings", "lcdlength"));
  if (lines < 0 || lines > 4)
    out.push_back({lcd.name, LineOf(lcd, "LCD Settings", "lcdlines"),
                   "lcdlines " + std::to_string(lines) +
                       " is not 0 to 4; velk and velktsr stop at start-up (\"Error in LCD config file velklcd.cfg: "
                       "lcdlines must be 0 to 4!\")"});
  if (length < 0 || length > 80)
    out.push_back({lcd.name, LineOf(lcd, "LCD Settings", "lcdlength"),
                   "lcdlength " + std::to_string(length) +
                       " is not 0 to 80; velk and velktsr stop at start-up (\"Error in LCD config file velklcd.cfg: "
                       "lcdlength must be 0 to 80!\")"});
  if (driver.empty()) {
    out.push_back({lcd.name, LineOf(lcd, "LCD Settings", "LCD"), "LCD names no driver section; no display driver is used"});
  } else if (VcFindBlock(lcd, driver) == nullptr) {
    // The sections there, for the one meant.
    std::vector<std::string> sections;
    for (const VcBlock& b : lcd.blocks)
      if (b.header != 0 && b.valid && VcUpper(b.name) != "LCD SETTINGS" && VcFindBlock(lcd, b.name) == &b)
        sections.push_back(b.name);
    const std::string near = VcNearest(driver, sections);
    std::string hint;
    if (!near.empty()) {
      hint = " (did you mean [" + near + "]?)";
    } else if (!sections.empty()) {
      for (const std::string& name : sections) hint += (hint.empty() ? " (the sections there: [" : "], [") + name;
      hint += "])";
    }
    out.push_back({lcd.name, LineOf(lcd, "LCD Settings", "LCD"),
                   "LCD=" + driver + " names a section that is not there" + hint + "; no display driver is used"});
  } else if (type < 1 || type > 6) {
    out.push_back({lcd.name, LineOf(lcd, driver, "LCDType"),
                   "LCDType " + std::to_string(type) + " is no display kind (1 to 6); no display driver is used"});
  }
}

// The value is narrowed to 8 bits before the test, so 256 becomes 0 and is reported like a plain
// 0.
void CheckTsrSettings(const VcIniFile& tsr, std::vector<VcFinding>& out) {
  if (uint8_t(IniValueToInt(VcValue(tsr, "TSR Settings", "DelayFactor"))) == 0)
    out.push_back({tsr.name, LineOf(tsr, "TSR Settings", "DelayFactor"),
                   "DelayFactor is 0 (or missing); velktsr refuses to start"});
}

// The names of the saved playlists: each key names a list file that the
// chooser shows, PlaylistDir's *.m3u files.
void CheckListNames(const VcIniFile& names, const VcIniFile& main, std::vector<VcFinding>& out) {
  // Each key is appended to this folder as it stands, so the check needs the closing backslash.
  const std::string dir = VcValue(main, "Player Settings", "PlaylistDir");
  if (dir.empty() || dir.back() != '\\') return;   // named by the main file's checks
  const VcBlock* b = VcFindBlock(names, "PlayList");
  if (b == nullptr) return;
  for (const VcEntry& e : b->entries) {
    const std::string upper = VcUpper(e.key);
    // The length test keeps size() - 4 from wrapping below zero on short keys. The next test turns
    // the drive letter into a number counted from A, so "C:" asks for drive 2, and the file is
    // looked for only when that drive is mapped.
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".M3U") != 0)
      out.push_back({names.name, e.line, "\"" + e.key + "\" is no .m3u file name; the playlist chooser never shows this name"});
    else if (dir.size() >= 2 && dir[1] == ':' && !DosDriveMapped(uint8_t(VcUpper(dir.substr(0, 1))[0] - 'A')))
      continue;   // a drive of its own: not looked at here
    else if (!DosFileExists(dir + e.key))
      out.push_back({names.name, e.line, e.key + " is not in PlaylistDir (" + dir + "); the playlist chooser never shows this name"});
  }
}


// ---- Keys ---------------------------------------------------------------------------

// The key characters of [Keyboard Settings] with the built-in one each
// keeps when its value is empty (config/settings.cpp).
struct KeyChar {
  const char* key;
  uint8_t builtIn;
};
constexpr KeyChar kKeyChars[] = {
    {"LeftChar", '4'},   {"RightChar", '6'},        {"ExitChar", '-'},       {"UpChar", '8'},
    {"DownChar", '2'},   {"EnterChar", 13},         {"TagChar", '+'},        {"TagAllChar", '*'},
    {"LCDHelpChar", '/'}, {"ScrollToggleChar", '5'}, {"LoopToggleChar", '0'}, {"JumpChar", '+'},
    {"Up10Char", '3'},   {"Down10Char", '1'},
};

// Where the programs test the keys, each place with the keys it tests; keys
// of one job there (the database browser moves up on LeftChar and UpChar
// alike) are joined by "|". Keys that never meet may be the same: TagChar
// and JumpChar are both "+" by default.
struct KeyPlace {
  const char* name;
  std::vector<const char*> jobs;
};
const KeyPlace kKeyPlaces[] = {
    {"the menus", {"UpChar", "DownChar", "EnterChar", "ExitChar"}},
    {"the song lists",
     {"LoopToggleChar", "TagChar", "ScrollToggleChar", "UpChar", "DownChar", "LCDHelpChar", "TagAllChar", "EnterChar",
      "ExitChar"}},
    {"the database browser",
     {"LoopToggleChar", "ScrollToggleChar", "LeftChar|UpChar", "RightChar|DownChar", "Down10Char", "Up10Char",
      "LCDHelpChar", "JumpChar", "EnterChar", "ExitChar"}},
    {"the text entry", {"RightChar", "LeftChar", "EnterChar", "ExitChar"}},
};

// The job of `key` in a place: its index, or -1 when the place does not test it.
int JobOf(const KeyPlace& place, const std::string& key) {
  for (size_t i = 0; i < place.jobs.size(); ++i) {
    const std::string job = std::string("|") + place.jobs[i] + "|";
    if (job.find("|" + key + "|") != std::string::npos) return int(i);
  }
  return -1;
}

std::string KeyShown(uint8_t c) {
  if (c == 13) return "Enter (#13)";
  if (c == 27) return "Esc (#27)";
  if (c <= 32 || c >= 127) return "#" + std::to_string(unsigned(c));
  return "\"" + std::string(1, char(c)) + "\"";
}

void CheckKeyChars(const VcIniFile& main, std::vector<VcFinding>& out) {
  constexpr size_t n = std::size(kKeyChars);
  uint8_t value[n];
  const VcEntry* given[n];
  for (size_t i = 0; i < n; ++i) {
    given[i] = VcFindEntry(main, "Keyboard Settings", kKeyChars[i].key);
    const std::string v = given[i] != nullptr ? given[i]->value : std::string();
    value[i] = v.empty() ? kKeyChars[i].builtIn : ParseKeyChar(v);
    if (v.empty()) given[i] = nullptr;
  }
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b) {
      if (value[a] != value[b] || value[a] == 0 || (given[a] == nullptr && given[b] == nullptr)) continue;
      std::string places;
      for (const KeyPlace& p : kKeyPlaces) {
        const int ja = JobOf(p, kKeyChars[a].key), jb = JobOf(p, kKeyChars[b].key);
        if (ja < 0 || jb < 0 || ja == jb) continue;
        places += (places.empty() ? "" : ", ") + std::string(p.name);
      }
      if (places.empty()) continue;
      // Named at the later line of the two (a built-in key has none).
      const bool bLater = given[a] == nullptr || (given[b] != nullptr && given[b]->line > given[a]->line);
      const size_t at = bLater ? b : a, other = bLater ? a : b;
      const std::string otherText = given[other] != nullptr
                                        ? std::string(kKeyChars[other].key) + " (line " + std::to_string(given[other]->line) + ")"
                                        : std::string(kKeyChars[other].key) + " (its built-in key)";
      const size_t comma = places.rfind(", ");
      if (comma != std::string::npos) places.replace(comma, 2, " and ");
      out.push_back({main.name, given[at]->line,
                     std::string(kKeyChars[at].key) + "=" + given[at]->value + " is the key " + KeyShown(value[at]) +
                         ", the same as " + otherText + "; in " + places +
                         " a press of it is taken for both, and neither can be given alone"});
    }
}

// ---- Genre groups --------------------------------------------------------------------

// Genre#data as GenreData (library/genres.cpp) reads it: elements between
// commas, each cut to three characters, a non-number counting as 0; an
// empty element ends the list; 20 are kept.
void CheckGenreData(const VcIniFile& main, std::vector<VcFinding>& out) {
  for (int g = 1; g <= kMaxTagEntries; ++g) {
    const std::string n = std::to_string(g);
    if (VcValue(main, "Genres", "Genre" + n + "name").empty()) break;
    const VcEntry* e = VcFindEntry(main, "Genres", "Genre" + n + "data");
    if (e == nullptr || e->value.empty()) continue;
    const std::string key = e->key;
    auto add = [&](const std::string& text) { out.push_back({main.name, e->line, key + ": " + text}); };
    std::string v = e->value;
    if (v.back() != ',') v += ',';
    size_t kept = 0;
    for (size_t start = 0; start < v.size();) {
      const size_t comma = v.find(',', start);
      const std::string element = v.substr(start, comma - start);
      if (element.empty()) {
        std::string rest = v.substr(start + 1);
        while (!rest.empty() && rest.back() == ',') rest.pop_back();
        if (!rest.empty()) add("an empty element ends the list; \"" + rest + "\" after it is not read");
        break;
      }
      const std::string cut = element.substr(0, 3);
      const int genre = int(uint8_t(DecimalValue(cut)));
      int64_t number = 0;
      const bool plain = VcParseNumber(cut, number) == kVcNumOk && cut.find('$') == std::string::npos;
      if (++kept == kGroupGenres + 1)
        add("more than " + std::to_string(kGroupGenres) + " genres; \"" + element + "\" and those after it are not kept");
      if (kept > kGroupGenres) break;
      if (!plain || DecimalValue(cut) != number)
        add("\"" + element + "\" is not a genre number; it counts as genre " + std::to_string(genre) +
            (genre == 0 ? " (Blues)" : ""));
      else if (element.size() > 3)
        add("\"" + element + "\" is cut to its first three characters, \"" + cut + "\"; it counts as genre " +
            std::to_string(genre));
      else if (number < 0 || number > kLastGenre)
        add(element + " is no ID3v1 genre (0 to " + std::to_string(kLastGenre) + "); it counts as genre " +
            std::to_string(genre) + ", which only a song tagged with that bare number has");
      start = comma + 1;
    }
  }
}

// ---- The player's options ------------------------------------------------------------

// velkplay's switches (player/vp_args.cpp), in any case: /X /R /1 /Z /P and
// /V:n with n from 0 to 100.
bool VelkplaySwitch(const std::string& word) {
  const std::string u = VcUpper(word);
  if (u == "/X" || u == "/R" || u == "/1" || u == "/Z" || u == "/P") return true;
  if (u.size() < 4 || u.size() > 6 || u.compare(0, 3, "/V:") != 0) return false;
  unsigned v = 0;
  for (size_t i = 3; i < u.size(); ++i) {
    if (u[i] < '0' || u[i] > '9') return false;
    v = v * 10 + unsigned(u[i] - '0');
  }
  return v <= 100;
}

constexpr char kVelkplaySwitches[] =
    "/Z shuffle, /R repeat the list, /1 repeat one song, /X leave at the end, /P start paused, /V:n volume 0 to 100";

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (size_t at = text.find_first_not_of(' '); at != std::string::npos; at = text.find_first_not_of(' ', at)) {
    const size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Whether the program word of Player is our player: by its name (VELKPLAY,
// also with .EXE or .COM, on any path), or by the file the command
// interpreter finds for it (a name in the current folder, also with .COM
// or .EXE, then on the host PATH; a DOS path through the drives) when that
// file, its links followed, is a velkplay.
bool PlayerIsVelkplay(const std::string& program) {
  if (program.find('/') != std::string::npos) return false;   // the interpreter refuses it
  const size_t slash = program.find_last_of("\\:");
  std::string base = VcUpper(slash == std::string::npos ? program : program.substr(slash + 1));
  if (base.size() > 4 && (base.compare(base.size() - 4, 4, ".EXE") == 0 || base.compare(base.size() - 4, 4, ".COM") == 0))
    base.resize(base.size() - 4);
  if (base == "VELKPLAY") return true;
  std::string host;
  for (const char* ext : {"", ".COM", ".EXE"})
    if (host.empty() && DosFileExists(program + ext)) host = DosHostPath(program + ext);
  if (host.empty() && slash == std::string::npos) {
    const std::string folder = HostFindOnPath(program);
    if (!folder.empty()) host = folder + "/" + program;
  }
  std::string real;
  if (host.empty() || !HostFsRealPath(host, real)) return false;
  return real.substr(real.rfind('/') + 1) == "velkplay";
}

// With velkplay as the player, each word of its options must be one of its
// switches: another "/" word is shown as ignored, and a word without "/"
// before the playlist is taken for what to play.
void CheckPlayerOptions(const VcIniFile& main, std::vector<VcFinding>& out) {
  const std::string player = VcValue(main, "Player Settings", "Player");
  const std::vector<std::string> playerWords = Words(player);
  if (playerWords.empty() || !PlayerIsVelkplay(playerWords[0])) return;
  const std::string switches = std::string(VcUpper(playerWords[0]).find("VELKPLAY") != std::string::npos
                                                ? "its switches: "
                                                : "Player=" + playerWords[0] + " is velkplay; its switches: ") +
                               kVelkplaySwitches;
  auto check = [&](const VcEntry* e, const std::vector<std::string>& words, bool itemAllowed) {
    bool item = false;
    for (const std::string& w : words) {
      if (w[0] != '/' && itemAllowed && !item) {
        item = true;   // MPXPlaylistNormal may name what to play (C:\*.*\*.*)
        continue;
      }
      if (VelkplaySwitch(w)) continue;
      const std::string what =
          w[0] == '/' ? "velkplay shows \"Unknown option ignored: " + w + "\" and plays without it"
          : itemAllowed ? "velkplay plays the first item it is given and ignores \"" + w + "\""
                        : "velkplay takes it for the song or list to play, and the list velk gives after it is ignored";
      out.push_back({main.name, e->line,
                     e->key + "=" + e->value + ": \"" + w + "\" is no switch of velkplay (" + switches + "); " + what});
    }
  };
  if (const VcEntry* e = VcFindEntry(main, "Player Settings", "Player"))
    check(e, std::vector<std::string>(playerWords.begin() + 1, playerWords.end()), false);
  if (const VcEntry* e = VcFindEntry(main, "Player Settings", "MPXPlaylistNormal")) check(e, Words(e->value), true);
  for (int o = 1; o <= kMaxTagEntries; ++o) {
    const std::string n = std::to_string(o);
    if (VcValue(main, "Play Options", "Option" + n + "name").empty()) break;
    if (const VcEntry* e = VcFindEntry(main, "Play Options", "Option" + n + "data")) check(e, Words(e->value), false);
  }
}

// ---- Texts on the display ------------------------------------------------------------

// The display's columns as velklcd.cfg gives them; 0 when unknown or refused.
int DisplayWidth(const VcIniFile& lcd) {
  if (!lcd.open) return 0;
  const int16_t length = IniValueToInt(VcValue(lcd, "LCD Settings", "lcdlength"));
  return length >= 1 && length <= 80 ? length : 0;
}

void CheckStartLines(const VcIniFile& main, int width, std::vector<VcFinding>& out) {
  if (width == 0) return;
  for (const char* key : {"StartLine1", "StartLine2", "StartLine3", "StartLine4"}) {
    const VcEntry* e = VcFindEntry(main, "Startup", key);
    // A line past its 40 characters is named by the value checks already.
    if (e == nullptr || e->value.size() > 40) continue;
    const std::string& kept = e->value;
    if (kept.size() > size_t(width))
      out.push_back({main.name, e->line,
                     std::string(key) + " is " + std::to_string(kept.size()) + " characters long; the display's " +
                         std::to_string(width) + " columns show \"" + kept.substr(0, size_t(width)) + "\""});
  }
}
// A menu entry's text as the list chooser shows it (ui/widgets.cpp): its
// directives put in, cut to 40 characters, centred; the chosen entry in
// brackets. Longer than the display, it is cut at its right edge; as long
// as the display is wide, the chosen entry loses its last character.
template <size_t N>
void CheckShownWidth(const VcIniFile& menu, const VcEntry& e, const std::string& disp,
                     const std::pair<const char*, std::string> (&directives)[N], int width,
                     std::vector<VcFinding>& out) {
  const std::string upper = VcUpper(disp);
  if (upper.find("$FILEINFO") != std::string::npos || upper.find("$PLAYOPTIONS") != std::string::npos) return;
  std::string text = disp;
  for (const auto& [name, value] : directives) {
    const size_t at = VcUpper(text).find(name);
    if (at != std::string::npos) text.replace(at, std::string(name).size(), value);
  }
  text = text.substr(0, kShownTextMax);
  const size_t w = size_t(width);
  const std::string shownAs = text == disp ? "" : " (shown as \"" + text + "\")";
  if (text.size() > w)
    out.push_back({menu.name, e.line,
                   e.key + " is " + std::to_string(text.size()) + " characters long" + shownAs + "; the display's " +
                       std::to_string(w) + " columns show \"" + text.substr(0, w) + "\""});
  else if (text.size() == w)   // one shorter loses only the closing bracket
    out.push_back({menu.name, e.line,
                   e.key + " is " + std::to_string(text.size()) + " characters long" + shownAs +
                       "; as the chosen entry, after its opening bracket, its last character is past the display's " +
                       std::to_string(w) + " columns: it shows as \"" + ("[" + text).substr(0, w) + "\""});
}

}  // namespace

void VcCheckMap(const VcIniFile& main, const char* key, std::vector<VcFinding>& out) {
  const std::string name = VcValue(main, "IR Settings", key).substr(0, 12);
  const int at = LineOf(main, "IR Settings", key);
  if (name.empty()) {
    out.push_back({main.name, at, std::string(key) + " names no button map; the remote's buttons give no keys"});
    return;
  }
  const DosHandle h = DosOpen(name, kOpenRead);
  if (h == kNoFile) {
    out.push_back({main.name, at, std::string(key) + "=" + name +
                                      ": the button map cannot be opened; the remote's buttons give no keys"});
    return;
  }
  std::string line;
  int number = 0;
  int entries = 0;
  bool ended = false;
  std::vector<std::pair<uint32_t, int>> codes;
  auto add = [&](const std::string& text) { out.push_back({name, number, text}); };
  // Digits only, nothing else: what the map's own number rule reads whole.
  auto digits = [](const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  while (DosReadLine(h, line)) {
    ++number;
    if (!line.empty() && line[0] == ';') continue;
    if (++entries > kMapEntries) {
      add("entry " + std::to_string(entries) + " is beyond the map's 40 entries; it is not loaded");
      continue;
    }
    const size_t eq = line.find('=');
    const size_t comma = line.find(',');
    const std::string scan = comma < eq ? line.substr(0, comma) : std::string();
    const std::string ascii = comma < eq ? line.substr(comma + 1, eq - comma - 1) : std::string();
    const std::string code = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (ended) {
      add("an entry after a button code of 0; the remote's search stops at that one, so this button is never found");
      continue;
    }
    if (eq == std::string::npos || comma > eq || !digits(scan) || !digits(ascii) || !digits(code)) {
      const uint32_t loaded = digits(code) ? Modulo(code, 65536) : 0;
      add(line.empty() ? std::string("an empty line is an entry with button code 0; the buttons after it are never found")
                       : "\"" + line + "\" is not SCAN,ASCII=CODE in decimal; it loads as button code " +
                             std::to_string(loaded));
      if (loaded == 0) ended = true;
      continue;
    }
    if (scan.size() > 3 || ascii.size() > 3 || std::stoul(scan) > 255 || std::stoul(ascii) > 255)
      add("a scan or character code above 255; it is kept modulo 256");
    // Past 65535 the code is kept modulo 65536, however long it is.
    const uint32_t value = Modulo(code, 65536);
    const size_t lead = std::min(code.find_first_not_of('0'), code.size());
    if (code.size() - lead > 5 || std::stoul("0" + code.substr(lead)) > 65535)
      add("button code " + code + " is above 65535; it is kept modulo 65536 as " + std::to_string(value));
    if (value == 0) {
      add("button code 0 ends the remote's search; this and the buttons after it are never found");
      ended = true;
      continue;
    }
    for (const auto& c : codes)
      if (c.first == value) {
        add("button code " + std::to_string(value) + " is already the entry of line " + std::to_string(c.second) +
            "; that first entry's key is the one given");
        break;
      }
    codes.push_back({value, number});
  }
  DosClose(h);
}

void VcCheckMenus(const VcIniFile& menu, const VcIniFile& main, const VcIniFile& lang, int width,
                  std::vector<VcFinding>& out) {
  // What a shown text's directives put in: the longer of the yes and no
  // words, the player; a list's or the options' texts are not known here.
  std::string yes = VcValue(lang, "Other Settings", "ChoiceYes").substr(0, 10);
  std::string no = VcValue(lang, "Other Settings", "ChoiceNo").substr(0, 10);
  if (yes.empty()) yes = "Yes";
  if (no.empty()) no = "No";
  const std::string& choice = yes.size() >= no.size() ? yes : no;
  const std::pair<const char*, std::string> directives[] = {
      {"$HELPBOXES", choice}, {"$USEGENRES", choice}, {"$MP3PROG", VcValue(main, "Player Settings", "Player")}};

  // Sections reached from the ones velk runs, along "[name]" entries.
  std::set<std::string, VcNameLess> reached;
  std::deque<std::pair<std::string, int>> todo;   // section, line that leads there
  for (const char* root : kRootMenus) todo.push_back({root, 0});
  while (!todo.empty()) {
    const auto [name, from] = todo.front();
    todo.pop_front();
    if (!reached.insert(VcUpper(name)).second) continue;
    const VcBlock* b = VcFindBlock(menu, name);
    if (b == nullptr || VcValue(menu, name, "Disp1").empty()) {
      const std::string why = b == nullptr ? "there is no section [" + name + "]" : "[" + name + "] has no Disp1";
      if (from != 0)
        out.push_back({menu.name, from, "goes to [" + name + "], but " + why +
                                            "; velk shows \"Error in Menu config file!\" and ends that walk"});
      else
        out.push_back({menu.name, b != nullptr ? b->header : 0,
                       why + ", which velk runs" +
                           (name == "Start Menu" ? "; velk shows \"Error in Menu config file!\" and ends at once"
                                                 : " to play; velk shows \"Error in Menu config file!\" instead of playing")});
      continue;
    }
    // A section of one entry is never shown: velk takes its Data at once.
    const bool shown = !VcValue(menu, name, "Disp2").empty();
    for (int n = 1; n <= kMenuMaxEntries; ++n) {
      const VcEntry* d = VcFindEntry(menu, name, "Disp" + std::to_string(n));
      const std::string disp = d != nullptr ? d->value.substr(0, 100) : std::string();
      if (disp.empty()) break;
      if (shown && width > 0) CheckShownWidth(menu, *d, disp, directives, width, out);
      const VcEntry* e = VcFindEntry(menu, name, "Data" + std::to_string(n));
      const int line = e != nullptr ? e->line : d->line;
      const std::string data = e != nullptr ? e->value.substr(0, 100) : std::string();
      auto add = [&](const std::string& text) { out.push_back({menu.name, line, text}); };
      if (data.empty()) {
        add("Data" + std::to_string(n) + " is empty or missing; choosing \"" + disp + "\" does nothing");
      } else if (data[0] == '[') {
        std::string target = data.size() >= 2 ? data.substr(1, data.size() - 2) : std::string();
        if (data.back() != ']')
          add(data + " does not end in \"]\"; it goes to the section [" + target + "]");
        todo.push_back({target, line});
      } else if (VcUpper(data.substr(0, 5)) == "SHELL" || VcUpper(data.substr(0, 4)) == "PLAY" || data == "Quit") {
        // a command line, a play line or the quit question
      } else if (data == "Error") {
        add("Data \"Error\" takes the menu error path; velk shows \"Error in Menu config file!\" and ends that walk");
      } else if (VcUpper(data) == "QUIT") {
        add(data + " is not Quit (case matters); it reads as the number 0 and does nothing");
      } else {
        int64_t code = 0;
        const VcNumber kind = VcParseNumber(data, code);
        if (kind != kVcNumOk)
          add("Data \"" + data + "\" is no menu form and no number; it reads as 0 and does nothing");
        else if (!MenuCommandKnown(IniValueToInt(data)))
          add("Data " + data + " is no command code; choosing \"" + disp + "\" does nothing");
      }
    }
  }
  for (const VcBlock& b : menu.blocks) {
    if (b.header == 0 || !b.valid) continue;
    if (reached.count(VcUpper(b.name)) != 0) continue;
    if (VcFindBlock(menu, b.name) != &b) continue;   // a second block: named by the line checks
    out.push_back({menu.name, b.header, "[" + b.name + "] is never reached from [Start Menu] or the play sections; velk never shows it"});
  }
}

bool VcCheckJukebox(const std::string& mainFile, const VcScreen* screen, std::vector<VcFinding>& findings) {
  std::vector<VcFinding> out;
  VcIniFile main;
  if (!VcReadFile(mainFile, main)) return false;
  // The display's width and the language texts are what the main file's
  // and the menus' shown texts are measured with.
  VcIniFile lcd, lang;
  const bool lcdOpen = VcReadFile(VcFileName(kVcLcd), lcd);
  const int width = DisplayWidth(lcd);
  const bool langOpen = VcReadFile(VcFileName(kVcLang), lang);

  VcCheckIni(main, kVcMain, "", 0, out);
  CheckMainSettings(main, out);
  CheckKeyChars(main, out);
  CheckGenreData(main, out);
  CheckPlayerOptions(main, out);
  CheckStartLines(main, width, out);

  VcIniFile menu;
  if (VcReadFile(VcFileName(kVcMenu), menu)) {
    VcCheckIni(menu, kVcMenu, "", 0, out);
    VcCheckMenus(menu, main, lang, width, out);
  } else {
    out.push_back({menu.name, 0, "cannot be opened; velk ends at its first menu (\"Cannot open VELK Menu config!\")"});
  }

  if (lcdOpen) {
    std::string driver;
    uint8_t type = 0;
    CheckLcd(lcd, driver, type, out);
    VcCheckIni(lcd, kVcLcd, driver, type, out);
  } else {
    out.push_back({lcd.name, 0, "cannot be opened; velk and velktsr stop at start-up (\"Error opening LCD config file: velklcd.cfg!\")"});
  }

  if (langOpen) VcCheckIni(lang, kVcLang, "", 0, out);
  VcIniFile file;
  if (VcReadFile(VcFileName(kVcNames), file)) {
    VcCheckIni(file, kVcNames, "", 0, out);
    CheckListNames(file, main, out);
  }
  if (VcReadFile(VcFileName(kVcTsr), file)) {
    VcCheckIni(file, kVcTsr, "", 0, out);
    CheckTsrSettings(file, out);
    if (screen != nullptr && screen->drawn) VcCheckTsrPositions(file, *screen, out);
  }

  // The main file first, then the others in the order they were checked;
  // each file's findings by line.
  std::vector<std::string> order = {main.name};
  for (const VcFinding& f : out)
    if (std::find(order.begin(), order.end(), f.file) == order.end()) order.push_back(f.file);
  std::stable_sort(out.begin(), out.end(), [&](const VcFinding& a, const VcFinding& b) {
    const auto ia = std::find(order.begin(), order.end(), a.file), ib = std::find(order.begin(), order.end(), b.file);
    return ia != ib ? ia < ib : a.line < b.line;
  });
  findings.insert(findings.end(), out.begin(), out.end());
  return true;
}

std::string VcFindingLine(const VcFinding& f) {
  // One finding, one line of plain characters: a line feed or carriage
  // return in a quoted value is shown by name, any other control byte, DEL
  // and the bytes above it as \xHH (a binary line never reaches the
  // terminal raw). A button map's name comes from the user too.
  auto plain = [](const std::string& raw) {
    std::string text;
    for (char c : raw) {
      const uint8_t b = uint8_t(c);
      if (c == '\n') {
        text += "<LF>";
      } else if (c == '\r') {
        text += "<CR>";
      } else if (b < 32 || b >= 127) {
        constexpr char kHex[] = "0123456789ABCDEF";
        text += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
      } else {
        text += c;
      }
    }
    return text;
  };
  const std::string file = plain(f.file), text = plain(f.text);
  return f.line > 0 ? file + ":" + std::to_string(f.line) + ": " + text : file + ": " + text;
}
