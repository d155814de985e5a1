// The one table of what the programs read from their configuration files:
// each key with its section, how its value is read and the width it is kept
// in. velk's settings (main configuration file and velklang.cfg), the genre
// groups and play options, the menus, the display drivers' velklcd.cfg,
// velktsr.cfg and the playlist names of fileinfo.cfg.
#include "config/genre_lists.h"
#include "frontend/menu.h"
#include "tools/velkcheck/check.h"

namespace {

// Masks for VcKey::lcdKinds, where bit n stands for LCDType n: kPar is type 1, kSer type 2, kVfd
// type 4 and kSerPar type 6. A driver key used by several types joins them with "|": kPar | kVfd
// is 2 + 16 = 18, so CharDelay belongs to types 1 and 4. The field has 8 bits, so types 0 to 7 are
// all it can express; a type 8 would need a wider field in VcKey.
constexpr uint8_t kPar = 1 << 1, kSer = 1 << 2, kVfd = 1 << 4, kSerPar = 1 << 6;
// How far "#" counts in the Genre# and Option# keys. It is taken from the programs' own limit, so
// the table follows when that limit changes. The cast fits it to VcKey::count, which has 16 bits:
// a limit above 65535 would wrap without a message, and 65536 would become 0.
constexpr uint16_t kTags = uint16_t(kMaxTagEntries);
// The same for the menus' Disp# and Data# keys, from the menu's own entry limit and with the same
// 16-bit bound.
constexpr uint16_t kEntries = uint16_t(kMenuMaxEntries);

}  // namespace

// The fields of a row go by position: file, section, key, kind, width, count, listHead, lcdKinds.
// Rows of kind kVcText carry a width and the others 0; a row with "#" in its section or key
// carries a count; "@" rows, and no others, have lcdKinds set, with 0xFF for LCDType because that
// key belongs to every type. "#" starts at 1, so the digit keys need two rows: "#" with count 9
// covers 1 to 9, and "0" stands by itself. Of each numbered name and data pair, the name row is
// the listHead.
const VcKey kVcKeys[] = {
    // velk's settings, main configuration file.
    {kVcMain, "Startup", "StartupCommand", kVcText, 100, 0, false, 0},
    {kVcMain, "Startup", "StartLine1", kVcText, 40, 0, false, 0},
    {kVcMain, "Startup", "StartLine2", kVcText, 40, 0, false, 0},
    {kVcMain, "Startup", "StartLine3", kVcText, 40, 0, false, 0},
    {kVcMain, "Startup", "StartLine4", kVcText, 40, 0, false, 0},
    {kVcMain, "Startup", "StartDelay", kVcInt16, 0, 0, false, 0},
    {kVcMain, "FrontEnd Settings", "SearchStars", kVcText, 255, 0, false, 0},
    {kVcMain, "FrontEnd Settings", "SearchBarCount", kVcInt16, 0, 0, false, 0},
    {kVcMain, "FrontEnd Settings", "SearchBarLine", kVcInt8, 0, 0, false, 0},
    {kVcMain, "FrontEnd Settings", "ScreenClearDelay", kVcUInt16, 0, 0, false, 0},
    {kVcMain, "FrontEnd Settings", "DisplayLogo", kVcFlag, 0, 0, false, 0},
    {kVcMain, "FrontEnd Settings", "ScrollPause", kVcInt16, 0, 0, false, 0},
    {kVcMain, "FrontEnd Settings", "ScrollDelay", kVcInt16, 0, 0, false, 0},
    {kVcMain, "Player Settings", "Player", kVcText, 255, 0, false, 0},
    {kVcMain, "Player Settings", "MPXPlaylistNormal", kVcText, 255, 0, false, 0},
    {kVcMain, "Player Settings", "PlaylistDir", kVcText, 255, 0, false, 0},
    {kVcMain, "Player Settings", "DatabaseDir", kVcText, 255, 0, false, 0},
    {kVcMain, "Player Settings", "NumLockOff", kVcFlag, 0, 0, false, 0},
    {kVcMain, "IR Settings", "UseIR", kVcFlag, 0, 0, false, 0},
    {kVcMain, "IR Settings", "UseX10", kVcFlag, 0, 0, false, 0},
    {kVcMain, "IR Settings", "Delay", kVcInt16, 0, 0, false, 0},
    {kVcMain, "IR Settings", "Comport", kVcInt8, 0, 0, false, 0},
    {kVcMain, "IR Settings", "OBRI", kVcText, 12, 0, false, 0},
    {kVcMain, "IR Settings", "MPXPlay", kVcText, 12, 0, false, 0},
    {kVcMain, "Keyboard Settings", "LeftChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "RightChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "ExitChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "UpChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "DownChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "EnterChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "TagChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "TagAllChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "LCDHelpChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "ScrollToggleChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "LoopToggleChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "JumpChar", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "Up10Char", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "Down10Char", kVcKeyChar, 0, 0, false, 0},
    {kVcMain, "Keyboard Settings", "#", kVcChar, 0, 9, false, 0},
    {kVcMain, "Keyboard Settings", "0", kVcChar, 0, 0, false, 0},
    // The genre groups and play options (same file).
    {kVcMain, "Genres", "Genre#name", kVcText, 255, kTags, true, 0},
    {kVcMain, "Genres", "Genre#data", kVcText, 255, kTags, false, 0},
    {kVcMain, "Play Options", "Option#name", kVcText, 255, kTags, true, 0},
    {kVcMain, "Play Options", "Option#data", kVcText, 255, kTags, false, 0},
    // The menus: any section.
    {kVcMenu, "*", "Disp#", kVcText, 100, kEntries, true, 0},
    {kVcMenu, "*", "Data#", kVcText, 100, kEntries, false, 0},
    // The display: geometry, the driver section and the drivers' keys.
    // The geometry is read whole and refused outside 0 to 4 lines and 0 to
    // 80 columns (check.cpp names that).
    {kVcLcd, "LCD Settings", "lcdlines", kVcInt16, 0, 0, false, 0},
    {kVcLcd, "LCD Settings", "lcdlength", kVcInt16, 0, 0, false, 0},
    {kVcLcd, "LCD Settings", "LCD", kVcText, 255, 0, false, 0},
    {kVcLcd, "@", "LCDType", kVcInt8, 0, 0, false, 0xFF},
    {kVcLcd, "@", "CharDelay", kVcUInt16, 0, 0, false, kPar | kVfd},
    {kVcLcd, "@", "ControlDelay", kVcUInt16, 0, 0, false, kPar | kVfd | kSerPar},
    {kVcLcd, "@", "LPTPort", kVcUInt16, 0, 0, false, kPar | kVfd | kSerPar},
    {kVcLcd, "@", "4bit", kVcFlag, 0, 0, false, kPar},
    {kVcLcd, "@", "RS_Pin", kVcInt8, 0, 0, false, kPar | kVfd},
    {kVcLcd, "@", "RW_Pin", kVcInt8, 0, 0, false, kPar | kVfd},
    {kVcLcd, "@", "Enable_Pin", kVcInt8, 0, 0, false, kPar | kVfd},
    {kVcLcd, "@", "Enable_Pin2", kVcInt8, 0, 0, false, kPar},
    {kVcLcd, "@", "Line#Offset", kVcInt8, 0, 4, false, kPar},
    {kVcLcd, "@", "UseNormalCustom", kVcFlag, 0, 0, false, kSer},
    {kVcLcd, "@", "Comport", kVcInt8, 0, 0, false, kSer},
    {kVcLcd, "@", "BaudRate", kVcUInt16, 0, 0, false, kSer},
    {kVcLcd, "@", "Stopbits", kVcInt8, 0, 0, false, kSer},
    {kVcLcd, "@", "DisableCustomChar", kVcFlag, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "InitString", kVcText, 40, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "CommandChar", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "GotoXYOffset", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "GotoXY", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "CursorHome", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "StartRow", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "StartColumn", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "blinkOn", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "blinkoff", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "HideCursor", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "ShowCursor", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "ClearScreen", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "Backlighton", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "Backlightoff", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "CustomCharStart", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "CustomCharOffset1", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "CustomCharOffset2", kVcInt8, 0, 0, false, kSer | kSerPar},
    {kVcLcd, "@", "CustomChar", kVcText, 12, 0, false, kSer | kSerPar},
    // The HD44780-based kinds: the table from code page 437 to the glass's
    // ROM (A00, A02 or raw; any other value is a console line and A00).
    {kVcLcd, "@", "CharacterSet", kVcText, 255, 0, false, kPar | kSer | kSerPar},
    // velk's language texts.
    {kVcLang, "Other Settings", "ChoiceNo", kVcText, 10, 0, false, 0},
    {kVcLang, "Other Settings", "ChoiceYes", kVcText, 10, 0, false, 0},
    {kVcLang, "Other Settings", "ChoiceOK", kVcText, 10, 0, false, 0},
    {kVcLang, "Other Settings", "Loading", kVcText, 12, 0, false, 0},
    {kVcLang, "Other Settings", "Artist", kVcText, 12, 0, false, 0},
    {kVcLang, "Other Settings", "Album", kVcText, 12, 0, false, 0},
    {kVcLang, "Other Settings", "Song", kVcText, 12, 0, false, 0},
    {kVcLang, "Other Settings", "Songs", kVcText, 12, 0, false, 0},
    // velktsr.
    {kVcTsr, "TSR Settings", "DelayFactor", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "TSR Settings", "RefreshDelay", kVcUInt16, 0, 0, false, 0},
    {kVcTsr, "TSR Settings", "ScrollDelay", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "TSR Settings", "ScrollPause", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "TSR Settings", "DisplayLogo", kVcFlag, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "PauseCheck", kVcFlag, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "BrtLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "BrtCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "CodecLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "CodecCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "CpuLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "CpuCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "FileLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "InfoLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "InfoStartCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "InfoEndCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "MeterLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "MpxLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "MpxCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "PauseLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "PauseCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "PLLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "PLCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "PLLen", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "SampLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "SampCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "Stat1Line", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "Stat1Col", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "Stat2Line", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "Stat2Col", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "TimeLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "TimeStartCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "TimeEndCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "VolLine", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "MPXPlay Settings", "VolCol", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "Keyboard Settings", "ChangeLineValue", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "Keyboard Settings", "ScrollingValue", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "Keyboard Settings", "LineUpValue", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "Keyboard Settings", "LineDownValue", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "Keyboard Settings", "PlayViewToggle", kVcInt8, 0, 0, false, 0},
    {kVcTsr, "Keyboard Settings", "KeyboardEnabled", kVcFlag, 0, 0, false, 0},
    {kVcTsr, "LCD Output", "ShowNumLock", kVcFlag, 0, 0, false, 0},
    {kVcTsr, "Line#", "LineAValue", kVcText, 50, 4, false, 0},
    {kVcTsr, "Line#", "LineBValue", kVcText, 50, 4, false, 0},
    {kVcTsr, "Line#", "LineCValue", kVcText, 50, 4, false, 0},
    {kVcTsr, "Line#", "LineDValue", kVcText, 50, 4, false, 0},
    {kVcTsr, "Line#", "LineATime", kVcUInt16, 0, 4, false, 0},
    {kVcTsr, "Line#", "LineBTime", kVcUInt16, 0, 4, false, 0},
    {kVcTsr, "Line#", "LineCTime", kVcUInt16, 0, 4, false, 0},
    {kVcTsr, "Line#", "LineDTime", kVcUInt16, 0, 4, false, 0},
    {kVcTsr, "Line#", "LineAScroll", kVcFlag, 0, 4, false, 0},
    {kVcTsr, "Line#", "LineBScroll", kVcFlag, 0, 4, false, 0},
    {kVcTsr, "Line#", "LineCScroll", kVcFlag, 0, 4, false, 0},
    {kVcTsr, "Line#", "LineDScroll", kVcFlag, 0, 4, false, 0},
    // velk's names of the saved playlists: a key per list file, the name
    // shown cut to 40 characters.
    {kVcNames, "PlayList", "*", kVcText, 40, 0, false, 0},
};

// Worked out from the array itself, so a new row is counted without further change. This has to
// stand in the file that defines the table: where only an extern declaration without a size is
// seen, sizeof cannot be used. No end marker closes the table, so a loop over it must stop at this
// count. A const at namespace scope is private to its file unless an extern declaration comes
// first, which holds for the table and for this count.
const size_t kVcKeyCount = sizeof(kVcKeys) / sizeof(kVcKeys[0]);

// The result points to a string literal: it stays valid for the whole run and must not be freed or
// written to. The switch has a case for each VcFile value and no default, so a compiler that
// checks enum switches can warn when a new file is added to the enum but not here.
const char* VcFileName(VcFile file) {
  switch (file) {
    // This is the usual name only. velkcheck's second argument can name another main configuration
    // file, and this function knows nothing of that choice, so a text about the file really read
    // has to take its name from elsewhere.
    case kVcMain: return "VELK.CFG";
    case kVcMenu: return "velkmenu.cfg";
    // One file with two sorts of rows in the table: the fixed "LCD Settings" section and the
    // driver section, written "@", whose name is the value of the LCD key in that first section.
    case kVcLcd: return "velklcd.cfg";
    case kVcLang: return "velklang.cfg";
    // velkcheck_main.cpp spells this name out again when it decides whether to draw the player's
    // screen, so a change here has to be made there too.
    case kVcTsr: return "velktsr.cfg";
    // The playlist names have a single row in the table, with "*" as its key, since each list file
    // brings a key of its own.
    case kVcNames: return "fileinfo.cfg";
  }
  // Reached only when a number outside the enum was cast to VcFile. Without this line such a call
  // would run off the end of a function that must return a value, which is undefined.
  return "";
}

// Gives an upper-case copy and leaves the argument as it was. The table spells its names in mixed
// case, blinkOn beside blinkoff for example, so names can be matched regardless of case only when
// both sides have been brought to one form: "blinkOn" and "BlinkON" both become "BLINKON". Digits
// and signs stay, so "4bit" becomes "4BIT" and a "#" is kept.
std::string VcUpperName(const std::string& name) {
  std::string s = name;
  // Only the letters a to z are changed, whatever the locale: "b" is 98, and 98 - 97 + 65 gives
  // 66, "B". Bytes from 128 up, such as accented letters in a DOS code page, fail the range test
  // whether char is signed (they are negative) or unsigned (they lie above "z"), so they pass
  // through unchanged, and two names that differ only in the case of such a letter stay different.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
