// The jukebox's files one by one: the main configuration file (with the
// button maps it names), the menus, the display, the language texts, the
// playlist names and velktsr.cfg; each read through the small PC's DOS
// services as the programs read it.
#include "tools/velkcheck/check.h"

#include <algorithm>
#include <deque>

#include "config/ini.h"
#include "display/uart_layer.h"
#include "frontend/menu.h"
#include "frontend/menu_commands.h"
#include "platform/dos/dos.h"
#include "tools/velkcheck/check_internal.h"

namespace {

// The sections velk itself runs: the start menu, and the playing commands'.
constexpr const char* kRootMenus[] = {"Start Menu", "Play", "Play Single", "Play Single Loop", "Play Drive"};
constexpr uint8_t kMapEntries = 40;

int LineOf(const VcIniFile& f, const std::string& section, const std::string& key) {
  const VcEntry* e = VcFindEntry(f, section, key);
  if (e != nullptr) return e->line;
  const VcBlock* b = VcFindBlock(f, section);
  return b != nullptr ? b->header : 0;
}

void CheckMainSettings(const VcIniFile& main, std::vector<VcFinding>& out) {
  const std::string dir = VcValue(main, "Player Settings", "PlaylistDir");
  if (dir.empty() || dir.back() != '\\')
    out.push_back({main.name, LineOf(main, "Player Settings", "PlaylistDir"),
                   dir.empty() ? "PlaylistDir is not set; velk stops at start-up (\"PlayListDirectory must end in '\\' !\")"
                               : "PlaylistDir=" + dir +
                                     " does not end in a backslash; velk stops at start-up (\"PlayListDirectory must end in '\\' !\")"});
  const bool remote = VcFlagValue(VcValue(main, "IR Settings", "UseIR")) || VcFlagValue(VcValue(main, "IR Settings", "UseX10"));
  if (remote) {
    // The receiver needs a port with a receive interrupt.
    const uint8_t port = uint8_t(IniValueToInt(VcValue(main, "IR Settings", "Comport")));
    if (port < 1 || port > 4 || kUartPorts[port - 1].irq == 0)
      out.push_back({main.name, LineOf(main, "IR Settings", "Comport"),
                     "Comport " + std::to_string(port) +
                         " is no port the receiver can use (1 or 2); velk says \"UART Error: Comport " +
                         std::to_string(port) + " is not a valid comport!\" and the remote gives no keys"});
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
    out.push_back({lcd.name, LineOf(lcd, "LCD Settings", "LCD"),
                   "LCD=" + driver + " names a section that is not there; no display driver is used"});
  } else if (type < 1 || type > 6) {
    out.push_back({lcd.name, LineOf(lcd, driver, "LCDType"),
                   "LCDType " + std::to_string(type) + " is no display kind (1 to 6); no display driver is used"});
  }
}

void CheckTsrSettings(const VcIniFile& tsr, std::vector<VcFinding>& out) {
  if (uint8_t(IniValueToInt(VcValue(tsr, "TSR Settings", "DelayFactor"))) == 0)
    out.push_back({tsr.name, LineOf(tsr, "TSR Settings", "DelayFactor"),
                   "DelayFactor is 0 (or missing); velktsr refuses to start"});
}

// The names of the saved playlists: each key names a list file that the
// chooser shows, PlaylistDir's *.m3u files.
void CheckListNames(const VcIniFile& names, const VcIniFile& main, std::vector<VcFinding>& out) {
  const std::string dir = VcValue(main, "Player Settings", "PlaylistDir");
  if (dir.empty() || dir.back() != '\\') return;   // named by the main file's checks
  const VcBlock* b = VcFindBlock(names, "PlayList");
  if (b == nullptr) return;
  for (const VcEntry& e : b->entries) {
    const std::string upper = VcUpper(e.key);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".M3U") != 0)
      out.push_back({names.name, e.line, "\"" + e.key + "\" is no .m3u file name; the playlist chooser never shows this name"});
    else if (dir.size() >= 2 && dir[1] == ':' && !DosDriveMapped(uint8_t(VcUpper(dir.substr(0, 1))[0] - 'A')))
      continue;   // a drive of its own: not looked at here
    else if (!DosFileExists(dir + e.key))
      out.push_back({names.name, e.line, e.key + " is not in PlaylistDir (" + dir + "); the playlist chooser never shows this name"});
  }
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
      add(line.empty() ? std::string("an empty line is an entry with button code 0; the buttons after it are never found")
                       : "\"" + line + "\" is not SCAN,ASCII=CODE in decimal; it loads as button code " +
                             std::to_string(digits(code) ? std::stoul(code.substr(0, 9)) % 65536 : 0));
      if (!digits(code) || std::stoul(code.substr(0, 9)) % 65536 == 0) ended = true;
      continue;
    }
    if (scan.size() > 3 || ascii.size() > 3 || std::stoul(scan) > 255 || std::stoul(ascii) > 255)
      add("a scan or character code above 255; it is kept modulo 256");
    const uint32_t value = uint32_t(code.size() > 9 ? 65536u : std::stoul(code) % 65536);
    if (code.size() > 5 || std::stoul(code.substr(0, 9)) > 65535)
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

void VcCheckMenus(const VcIniFile& menu, std::vector<VcFinding>& out) {
  // Sections reached from the ones velk runs, along "[name]" entries.
  std::vector<std::string> reached;
  std::deque<std::pair<std::string, int>> todo;   // section, line that leads there
  for (const char* root : kRootMenus) todo.push_back({root, 0});
  while (!todo.empty()) {
    const auto [name, from] = todo.front();
    todo.pop_front();
    const std::string upper = VcUpper(name);
    if (std::find(reached.begin(), reached.end(), upper) != reached.end()) continue;
    reached.push_back(upper);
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
    for (int n = 1; n <= kMenuMaxEntries; ++n) {
      const std::string disp = VcValue(menu, name, "Disp" + std::to_string(n));
      if (disp.empty()) break;
      const VcEntry* e = VcFindEntry(menu, name, "Data" + std::to_string(n));
      const int line = e != nullptr ? e->line : VcFindEntry(menu, name, "Disp" + std::to_string(n))->line;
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
    if (std::find(reached.begin(), reached.end(), VcUpper(b.name)) != reached.end()) continue;
    if (VcFindBlock(menu, b.name) != &b) continue;   // a second block: named by the line checks
    out.push_back({menu.name, b.header, "[" + b.name + "] is never reached from [Start Menu] or the play sections; velk never shows it"});
  }
}

bool VcCheckJukebox(const std::string& mainFile, const VcScreen* screen, std::vector<VcFinding>& findings) {
  std::vector<VcFinding> out;
  VcIniFile main;
  if (!VcReadFile(mainFile, main)) return false;
  VcCheckIni(main, kVcMain, "", 0, out);
  CheckMainSettings(main, out);

  VcIniFile menu;
  if (VcReadFile(VcFileName(kVcMenu), menu)) {
    VcCheckIni(menu, kVcMenu, "", 0, out);
    VcCheckMenus(menu, out);
  } else {
    out.push_back({menu.name, 0, "cannot be opened; velk ends at its first menu (\"Cannot open VELK Menu config!\")"});
  }

  VcIniFile lcd;
  if (VcReadFile(VcFileName(kVcLcd), lcd)) {
    std::string driver;
    uint8_t type = 0;
    CheckLcd(lcd, driver, type, out);
    VcCheckIni(lcd, kVcLcd, driver, type, out);
  } else {
    out.push_back({lcd.name, 0, "cannot be opened; velk and velktsr stop at start-up (\"Error opening LCD config file: velklcd.cfg!\")"});
  }

  VcIniFile file;
  if (VcReadFile(VcFileName(kVcLang), file)) VcCheckIni(file, kVcLang, "", 0, out);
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
  // One finding, one line: a line feed or other control byte in a quoted
  // value is shown by name.
  std::string text;
  for (char c : f.text) {
    if (c == '\n') text += "<LF>";
    else if (c == '\r') text += "<CR>";
    else if (uint8_t(c) < 32) text += "<" + std::to_string(unsigned(uint8_t(c))) + ">";
    else text += c;
  }
  return f.line > 0 ? f.file + ":" + std::to_string(f.line) + ": " + text : f.file + ": " + text;
}
