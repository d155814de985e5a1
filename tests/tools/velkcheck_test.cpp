// The configuration checker on small broken jukeboxes: each case changes
// one file of a clean jukebox and names the findings it must give, with
// their file and line, and no others.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/sim_pc.h"
#include "tools/velkcheck/check.h"
#include "tools/velkcheck/check_internal.h"

namespace {

// Runs the checker inside the test process on a simulated PC whose drive SetUp fills with four
// clean files. A test overwrites, adds or removes files, then Check starts the PC, runs the
// checker and returns each finding as a line of text. The table from Cases is walked by one test
// on a single fixture object, which lays the clean files down again before each row and clears the
// optional ones after it. The other tests cover what the table cannot express, such as links on
// the drive, the cost of the menu walk and refused or missing files.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  // Ends each line in CR LF, as the clean files need, since a lone LF among such lines is a
  // finding. Cases that want a lone LF or raw bytes join their text by hand.
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

const std::string kMain = Lines({"[Player Settings]", "Player=velkplay", "PlaylistDir=C:\\LISTS\\", "[IR Settings]",
                                 "UseIR=0"});
// Holds the start menu and the four sections velk runs to play; leaving one of those out is a
// finding. Cases that replace the start menu keep the rest with
// kMenu.substr(kMenu.find("[Play]")), where the closing bracket makes the search stop at [Play]
// and not at a longer name.
const std::string kMenu = Lines({"[Start Menu]", "Disp1=Songs", "Data1=21", "Disp2=Quit", "Data2=Quit", "[Play]",
                                 "Disp1=Play", "Data1=PLAY $MP3PROG $FILEINFO", "[Play Single]", "Disp1=Play",
                                 "Data1=PLAY $MP3PROG $FILEINFO", "[Play Single Loop]", "Disp1=Play",
                                 "Data1=PLAY $MP3PROG $FILEINFO", "[Play Drive]", "Disp1=Play",
                                 "Data1=PLAY $MP3PROG $FILEINFO"});
// LCD names the section that holds the driver's keys, and LCDType in that section decides which
// keys the driver reads. The lcdlength of 20 is the width the cases on long texts are measured
// against.
const std::string kLcd = Lines({"[LCD Settings]", "lcdlines=4", "lcdlength=20", "LCD=HD44780", "[HD44780]", "LCDType=1",
                                "RS_Pin=16", "Enable_Pin=1"});
const std::string kTsr = Lines({"[TSR Settings]", "DelayFactor=4", "[MPXPlay Settings]", "MpxLine=1", "MpxCol=30"});

// One row of the table: a set of changes to the clean jukebox and the complete list of findings
// they give.
struct Case {
  const char* what;
  // Written over the clean files by name; a file not named here keeps its clean text.
  std::vector<std::pair<const char*, std::string>> files;   // replaced or added
  // Compared by position, so they stand in the order the checker gives them. The first part leaves
  // out the line number where a finding is about a file as a whole, as with a missing play
  // section. An empty list means that the change must pass without a finding.
  std::vector<std::pair<std::string, std::string>> findings; // "file:line", a part of the text
};

std::vector<Case> Cases() {
  // The kept values follow from the width of each number. Unsigned 16 bits: 70000 - 65536 = 4464,
  // and -1 becomes 65535. Signed 16 bits: 40000 - 65536 = -25536, and -40000 + 65536 = 25536.
  // Eight bits: 300 - 256 = 44, and genre -5 becomes 256 - 5 = 251. Button code 12345678901 leaves
  // 7221 after 188380 times 65536. The overlong line has 11 characters of "StartLine1=" and 250 of
  // text, 261 in all; the first 255 leave a value of 244.
  return {
      {"a blank before =",
       {{"VELK.CFG", Lines({"[Player Settings]", "Player =velkplay", "PlaylistDir=C:\\LISTS\\"})}},
       {{"VELK.CFG:2", "a blank before \"=\""}}},
      {"a blank inside a key",
       {{"VELK.CFG", Lines({"[Player Settings]", "PlaylistDir=C:\\LISTS\\", "Num LockOff=1"})}},
       {{"VELK.CFG:3", "a blank inside the key \"Num LockOff\""}}},
      {"units after a number",
       {{"VELK.CFG", kMain + Lines({"[Startup]", "StartDelay=500ms"})}},
       {{"VELK.CFG:7", "StartDelay=500ms has text after the number; it reads as 0"}}},
      {"blanks inside the brackets of a header",
       {{"VELK.CFG", kMain + Lines({"[ Startup ]", "StartDelay=5"})}},
       {{"VELK.CFG:6", "blanks inside the brackets"}}},
      {"a comment after a header",
       {{"VELK.CFG", kMain + Lines({"[Startup] ; the start", "StartDelay=5"})}},
       {{"VELK.CFG:6", "text after \"]\""}}},
      {"a blank before a header: its keys fall into the section above",
       {{"VELK.CFG", kMain + Lines({" [Startup]", "StartDelay=5"})}},
       {{"VELK.CFG:6", "a blank before \"[\""}, {"VELK.CFG:7", "read from [Startup], not from [IR Settings]"}}},
      {"a section nothing reads, with the nearest name",
       {{"VELK.CFG", kMain + Lines({"[Start up]", "StartDelay=5"})}},
       {{"VELK.CFG:6", "no program reads a section [Start up] (nearest: [Startup])"}}},
      {"a misspelt key, with the nearest one",
       {{"VELK.CFG", kMain + Lines({"[FrontEnd Settings]", "ScrolDelay=150", "Frobnicate=1"})}},
       {{"VELK.CFG:7", "(nearest: ScrollDelay); it is passed over"},
        {"VELK.CFG:8", "no program reads a key \"Frobnicate\" in [FrontEnd Settings]; it is passed over"}}},
      {"a key of another section",
       {{"VELK.CFG", Lines({"[Player Settings]", "PlaylistDir=C:\\LISTS\\", "DisplayLogo=1"})}},
       {{"VELK.CFG:3", "\"DisplayLogo\" is read from [FrontEnd Settings], not from [Player Settings]"}}},
      {"an LF line among CR LF lines",
       {{"VELK.CFG", kMain + "[Startup]\r\nStartDelay=5\nStartLine1=Hi\r\n"}},
       {{"VELK.CFG:7", "a line ending in LF alone among CR LF lines"},
        {"VELK.CFG:7", "StartDelay=5<LF>StartLine1=Hi is not a number; it reads as 0"}}},
      {"numbers out of their widths",
       {{"VELK.CFG", kMain + Lines({"[FrontEnd Settings]", "SearchBarLine=256", "ScreenClearDelay=70000",
                                    "SearchBarCount=$FFFFFFFFF"})},
        {"velktsr.cfg", Lines({"[TSR Settings]", "DelayFactor=300", "RefreshDelay=-1"})}},
       {{"VELK.CFG:7", "SearchBarLine=256 is out of 8 bits (0 to 255); it is kept as 0"},
        {"VELK.CFG:8", "ScreenClearDelay=70000 is out of 16 bits (0 to 65535); it is kept as 4464"},
        {"VELK.CFG:9", "is beyond 32 bits; it reads as 0"},
        {"velktsr.cfg:2", "DelayFactor=300 is out of 8 bits (0 to 255); it is kept as 44"},
        {"velktsr.cfg:3", "RefreshDelay=-1 is out of 16 bits (0 to 65535); it is kept as 65535"}}},
      // A signed 16-bit value keeps -32768 to 32767: past that it wraps,
      // and the message names the range it is kept in.
      {"signed 16-bit numbers past their range",
       {{"VELK.CFG", kMain + Lines({"[Startup]", "StartDelay=40000", "[FrontEnd Settings]", "ScrollDelay=-40000",
                                    "ScrollPause=32767", "SearchBarCount=-32768"})}},
       {{"VELK.CFG:7", "StartDelay=40000 is out of 16 bits (-32768 to 32767); it is kept as -25536"},
        {"VELK.CFG:9", "ScrollDelay=-40000 is out of 16 bits (-32768 to 32767); it is kept as 25536"}}},
      {"PlaylistDir without its backslash",
       {{"VELK.CFG", Lines({"[Player Settings]", "PlaylistDir=C:\\LISTS"})}},
       {{"VELK.CFG:2", "does not end in a backslash; velk stops at start-up"}}},
      {"PlaylistDir missing",
       {{"VELK.CFG", Lines({"[Player Settings]", "Player=velkplay"})}},
       {{"VELK.CFG:1", "PlaylistDir is not set; velk stops at start-up"}}},
      {"flags, key characters, texts, repeats and lines above the first header",
       {{"VELK.CFG", Lines({"Player=velkplay", "[Player Settings]", "PlaylistDir=C:\\LISTS\\", "NumLockOff=yes",
                            "PlaylistDir=C:\\OTHER\\", "[Keyboard Settings]", "EnterChar=#x", "UpChar=Up", "5=9x",
                            "[Startup]", "StartLine1=0123456789012345678901234567890123456789TOO LONG",
                            "[Player Settings]", "Player=other"})}},
       {{"VELK.CFG:1", "stands above the first section header"},
        {"VELK.CFG:4", "NumLockOff=yes is not a flag value; it reads as false"},
        {"VELK.CFG:5", "PlaylistDir given again in [Player Settings]; the first one is read"},
        {"VELK.CFG:7", "EnterChar=#x: no number after \"#\"; it reads as character 0"},
        {"VELK.CFG:8", "UpChar=Up is more than one character; only \"U\" is used"},
        {"VELK.CFG:9", "5=9x is more than one character; only \"9\" is used"},
        {"VELK.CFG:11", "StartLine1 is 48 characters long; only its first 40 are kept"},
        {"VELK.CFG:12", "[Player Settings] given again; only the first such section is read"}}},
      {"a line longer than the reader takes",
       {{"VELK.CFG", kMain + Lines({"[Startup]"}) + "StartLine1=" + std::string(250, 'x') + "\r\n"}},
       {{"VELK.CFG:7", "the line is 261 characters long; the programs read its first 255 only"},
        {"VELK.CFG:7", "StartLine1 is 244 characters long; only its first 40 are kept"}}},
      {"menus: a missing section, a play section missing, one never reached",
       {{"velkmenu.cfg", Lines({"[Start Menu]", "Disp1=Songs", "Data1=[Songs]", "Disp2=Quit", "Data2=Quit", "[Old]",
                                "Disp1=Old", "Data1=21", "[Play]", "Disp1=P", "Data1=PLAY x", "[Play Single]",
                                "Disp1=P", "Data1=PLAY x", "[Play Single Loop]", "Disp1=P", "Data1=PLAY x"})}},
       {{"velkmenu.cfg", "there is no section [Play Drive], which velk runs to play"},
        {"velkmenu.cfg:3", "goes to [Songs], but there is no section [Songs]"},
        {"velkmenu.cfg:6", "[Old] is never reached from [Start Menu] or the play sections"}}},
      {"menus: Data lines that do nothing, an entry after the list's end",
       {{"velkmenu.cfg", Lines({"[Start Menu]", "Disp1=a", "Data1=33", "Disp2=b", "Data2=quit", "Disp3=c",
                                "Data3=[Start Menu", "Disp4=d", "Disp6=lost", "Data6=21"}) +
                             kMenu.substr(kMenu.find("[Play]"))}},
       {{"velkmenu.cfg:3", "Data 33 is no command code; choosing \"a\" does nothing"},
        {"velkmenu.cfg:5", "quit is not Quit (case matters)"},
        {"velkmenu.cfg:7", "[Start Menu does not end in \"]\"; it goes to the section [Start Men]"},
        {"velkmenu.cfg:7", "goes to [Start Men], but there is no section [Start Men]"},
        {"velkmenu.cfg:8", "Data4 is empty or missing; choosing \"d\" does nothing"},
        {"velkmenu.cfg:9", "Disp6 comes after the list's end (Disp5 is empty or missing); it is never read"},
        {"velkmenu.cfg:10", "Data6 comes after the list's end"}}},
      {"button maps that will not load",
       {{"VELK.CFG", Lines({"[Player Settings]", "PlaylistDir=C:\\LISTS\\", "[IR Settings]", "UseIR=1", "OBRI=velk.map",
                            "MPXPlay=play.map", "Comport=1"})},
        {"velk.map", Lines({"; the front end's buttons", "72,0=601", "80,0=601", "13,300=70000", "up=5", "77,0=0",
                            "75,0=603"})}},
       {{"VELK.CFG:6", "MPXPlay=play.map: the button map cannot be opened; the remote's buttons give no keys"},
        {"velk.map:3", "button code 601 is already the entry of line 2"},
        {"velk.map:4", "a scan or character code above 255; it is kept modulo 256"},
        {"velk.map:4", "button code 70000 is above 65535; it is kept modulo 65536 as 4464"},
        {"velk.map:5", "\"up=5\" is not SCAN,ASCII=CODE in decimal; it loads as button code 5"},
        {"velk.map:6", "button code 0 ends the remote's search"},
        {"velk.map:7", "an entry after a button code of 0"}}},
      // The map's loader reads a code digit by digit modulo 65536, however
      // long it is; leading zeros are no excess.
      {"button codes past 65535 are kept modulo 65536",
       {{"VELK.CFG", Lines({"[Player Settings]", "PlaylistDir=C:\\LISTS\\", "[IR Settings]", "UseIR=1", "OBRI=velk.map",
                            "MPXPlay=velk.map", "Comport=1"})},
        {"velk.map", Lines({"72,0=12345678901", "75,0=0000601", "80,0=131072"})}},
       {{"velk.map:1", "button code 12345678901 is above 65535; it is kept modulo 65536 as 7221"},
        {"velk.map:1", "button code 12345678901 is above 65535; it is kept modulo 65536 as 7221"},
        {"velk.map:3", "button code 131072 is above 65535; it is kept modulo 65536 as 0"},
        {"velk.map:3", "button code 0 ends the remote's search"},
        {"velk.map:3", "button code 131072 is above 65535; it is kept modulo 65536 as 0"},
        {"velk.map:3", "button code 0 ends the remote's search"}}},
      {"a remote on a port without a receive interrupt, a map not named",
       {{"VELK.CFG", Lines({"[Player Settings]", "PlaylistDir=C:\\LISTS\\", "[IR Settings]", "UseX10=1", "Comport=3",
                            "MPXPlay=velk.map"})},
        {"velk.map", Lines({"72,0=601"})}},
       {{"VELK.CFG:3", "OBRI names no button map; the remote's buttons give no keys"},
        {"VELK.CFG:5", "Comport 3 is no port the receiver can use (1 or 2); velk says \"UART Error: Comport 3 is not a valid comport!\""}}},
      {"the display: a key of another kind, a driver section that is not there",
       {{"velklcd.cfg", Lines({"[LCD Settings]", "lcdlines=4", "lcdlength=20", "LCD=HD44780", "[HD44780]", "LCDType=1",
                               "BaudRate=9600", "[Serial]", "LCDType=2", "BaudRate=9600"})}},
       {{"velklcd.cfg:7", "the driver of LCDType 1 reads no key \"BaudRate\"; it is passed over"}}},
      {"the display: a size the display front refuses",
       {{"velklcd.cfg", Lines({"[LCD Settings]", "lcdlines=5", "lcdlength=81", "LCD=HD44780", "[HD44780]",
                               "LCDType=1"})}},
       {{"velklcd.cfg:2", "lcdlines 5 is not 0 to 4; velk and velktsr stop at start-up"},
        {"velklcd.cfg:3", "lcdlength 81 is not 0 to 80; velk and velktsr stop at start-up"}}},
      {"the display: LCD names no section",
       {{"velklcd.cfg", Lines({"[LCD Settings]", "lcdlines=4", "lcdlength=20", "LCD=HD44870", "[HD44780]",
                               "LCDType=1"})}},
       {{"velklcd.cfg:4",
         "LCD=HD44870 names a section that is not there (did you mean [HD44780]?); no display driver is used"}}},
      {"the display: LCD names no section, none near it",
       {{"velklcd.cfg", Lines({"[LCD Settings]", "lcdlines=4", "lcdlength=20", "LCD=Serial", "[HD44780]",
                               "LCDType=1", "[VFD]", "LCDType=4"})}},
       {{"velklcd.cfg:4", "LCD=Serial names a section that is not there (the sections there: [HD44780], [VFD]); no "
                          "display driver is used"}}},
      {"playlist names: a list that is not there, a name that is no list, a name too long",
       {{"fileinfo.cfg", Lines({"[PlayList]", "ROCK.M3U=Rock music", "JAZZ.M3U=Jazz", "NOTES.TXT=Notes",
                                "POP.M3U=0123456789012345678901234567890123456789 and more"})},
        {"LISTS/ROCK.M3U", ""}, {"LISTS/POP.M3U", ""}},
       {{"fileinfo.cfg:3", "JAZZ.M3U is not in PlaylistDir (C:\\LISTS\\); the playlist chooser never shows this name"},
        {"fileinfo.cfg:4", "\"NOTES.TXT\" is no .m3u file name"},
        {"fileinfo.cfg:5", "POP.M3U is 49 characters long; only its first 40 are kept"}}},
      {"velktsr: DelayFactor 0, keys of its lines",
       {{"velktsr.cfg", Lines({"[TSR Settings]", "DelayFactor=0", "[Line2]", "LineAValue=%FNM", "LineATime=20",
                               "LineEValue=x", "[Line5]", "LineAValue=x"})}},
       {{"velktsr.cfg:2", "DelayFactor is 0 (or missing); velktsr refuses to start"},
        {"velktsr.cfg:6", "no program reads a key \"LineEValue\" in [Line2] (nearest: LineAValue)"},
        {"velktsr.cfg:7", "no program reads a section [Line5]; its lines are passed over"}}},
      {"velkplay's options: a switch it does not know, a word it plays, a second item",
       {{"VELK.CFG", Lines({"[Player Settings]", "Player=VELKPLAY.EXE /z /Y", "PlaylistDir=C:\\LISTS\\",
                            "MPXPlaylistNormal=C:\\*.*\\*.* /x other", "[Play Options]", "Option1name=Shuffle",
                            "Option1data=-shuffle", "Option2name=Repeat", "Option2data=/R /1 /v:100",
                            "Option3name=Loud", "Option3data=/V:101", "Option5name=not read", "Option5data=-x"})}},
       {{"VELK.CFG:2", "Player=VELKPLAY.EXE /z /Y: \"/Y\" is no switch of velkplay (its switches: /Z shuffle, /R repeat "
                       "the list, /1 repeat one song, /X leave at the end, /P start paused, /V:n volume 0 to 100); "
                       "velkplay shows \"Unknown option ignored: /Y\" and plays without it"},
        {"VELK.CFG:4", "\"other\" is no switch of velkplay (its switches: /Z shuffle, /R repeat the list, /1 repeat one "
                       "song, /X leave at the end, /P start paused, /V:n volume 0 to 100); velkplay plays the first item "
                       "it is given and ignores \"other\""},
        {"VELK.CFG:7", "Option1data=-shuffle: \"-shuffle\" is no switch of velkplay (its switches: /Z shuffle, /R repeat "
                       "the list, /1 repeat one song, /X leave at the end, /P start paused, /V:n volume 0 to 100); "
                       "velkplay takes it for the song or list to play, and the list velk gives after it is ignored"},
        {"VELK.CFG:11", "\"/V:101\" is no switch of velkplay"},
        {"VELK.CFG:12", "Option5name comes after the list's end (Option4name is empty or missing)"},
        {"VELK.CFG:13", "Option5data comes after the list's end"}}},
      {"another player's options are not velkplay's business",
       {{"VELK.CFG", Lines({"[Player Settings]", "Player=C:\\MPXPLAY\\MPXPLAY.EXE", "PlaylistDir=C:\\LISTS\\",
                            "MPXPlaylistNormal=-f0", "[Play Options]", "Option1name=Shuffle", "Option1data=-shuffle"})}},
       {}},
      // Keys that the same loop tests for different jobs; keys of one job
      // (LeftChar and UpChar in the database browser) or of places that
      // never meet (TagChar and JumpChar) may be the same.
      {"two key characters that are the same key",
       {{"VELK.CFG", kMain + Lines({"[Keyboard Settings]", "UpChar=8", "DownChar=8"})}},
       {{"VELK.CFG:8", "DownChar=8 is the key \"8\", the same as UpChar (line 7); in the menus, the song lists and "
                       "the database browser a press of it is taken for both, and neither can be given alone"}}},
      {"a key character the same as a built-in one; keys that never meet",
       {{"VELK.CFG", kMain + Lines({"[Keyboard Settings]", "EnterChar=#45", "LeftChar=8", "TagChar=+", "JumpChar=+",
                                    "TagAllChar=#43"})}},
       {{"VELK.CFG:7", "EnterChar=#45 is the key \"-\", the same as ExitChar (its built-in key); in the menus, the "
                       "song lists, the database browser and the text entry a press of it is taken for both"},
        {"VELK.CFG:11", "TagAllChar=#43 is the key \"+\", the same as TagChar (line 9); in the song lists a press of "
                        "it is taken for both"}}},
      {"genre numbers that are no genres",
       {{"VELK.CFG", kMain + Lines({"[Genres]", "Genre1name=Rock", "Genre1data=1,17,200,rock,1000,-5,147",
                                    "Genre2name=Pop", "Genre2data=13,,62,", "Genre3name=Many",
                                    "Genre3data=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21",
                                    "Genre4name=Fine", "Genre4data=0, 1,147,"})}},
       {{"VELK.CFG:8", "Genre1data: 200 is no ID3v1 genre (0 to 147); it counts as genre 200, which only a song tagged "
                       "with that bare number has"},
        {"VELK.CFG:8", "Genre1data: \"rock\" is not a genre number; it counts as genre 0 (Blues)"},
        {"VELK.CFG:8", "Genre1data: \"1000\" is cut to its first three characters, \"100\"; it counts as genre 100"},
        {"VELK.CFG:8", "Genre1data: -5 is no ID3v1 genre (0 to 147); it counts as genre 251"},
        {"VELK.CFG:10", "Genre2data: an empty element ends the list; \"62\" after it is not read"},
        {"VELK.CFG:12", "Genre3data: more than 20 genres; \"20\" and those after it are not kept"}}},
      // Texts wider than the display, measured as shown: directives put in,
      // the chosen entry after "[" (a text one shorter than the display
      // loses only the "]"); a section of one entry is never shown.
      {"texts wider than the display",
       {{"VELK.CFG", kMain + Lines({"[Startup]", "StartLine1=Welcome to the jukebox!", "StartLine2=Twenty characters..."})},
        {"velklang.cfg", Lines({"[Other Settings]", "ChoiceNo=Nein, danke"})},
        {"velkmenu.cfg", Lines({"[Start Menu]", "Disp1=Find a song by the artist name", "Data1=21",
                                "Disp2=Exactly twenty chars", "Data2=21", "Disp3=Help boxes: $HELPBOXES", "Data3=80",
                                "Disp4=Nineteen characters", "Data4=Quit"}) +
                             Lines({"[Play]", "Disp1=Play the songs you chose just now", "Data1=PLAY x"}) +
                             kMenu.substr(kMenu.find("[Play Single]"))}},
       {{"VELK.CFG:7", "StartLine1 is 23 characters long; the display's 20 columns show \"Welcome to the jukeb\""},
        {"velkmenu.cfg:2", "Disp1 is 30 characters long; the display's 20 columns show \"Find a song by the a\""},
        {"velkmenu.cfg:4", "Disp2 is 20 characters long; as the chosen entry, after its opening bracket, its last "
                           "character is past the display's 20 columns: it shows as \"[Exactly twenty char\""},
        {"velkmenu.cfg:6", "Disp3 is 22 characters long (shown as \"Help boxes: Nein, dank\"); the display's 20 columns "
                           "show \"Help boxes: Nein, da\""},
        {"velklang.cfg:2", "ChoiceNo is 11 characters long; only its first 10 are kept"}}},
      // A binary line's bytes reach the terminal as text: DEL, the bytes
      // above it and the control bytes escaped.
      {"DEL and high bytes are shown escaped",
       {{"VELK.CFG", kMain + "[Startup]\r\nStartDelay=5\x7F\xE9\t\r\n"}},
       {{"VELK.CFG:7", "StartDelay=5\\x7F\\xE9\\x09 is not a number; it reads as 0"}}},
      {"the nearest name keeps the number written",
       {{"VELK.CFG", kMain + Lines({"[Keyboard Settings]", "11=x", "[Genres]", "Genre2nam=Pop", "Genre1name=Rock",
                                    "[Startup]", "StartDelya=3"})},
        {"velktsr.cfg", kTsr + Lines({"[Lin3]", "LineAValue=x"})}},
       {{"VELK.CFG:7", "no program reads a key \"11\" in [Keyboard Settings]; it is passed over"},
        {"VELK.CFG:9", "(nearest: Genre2name)"},
        {"VELK.CFG:12", "(nearest: StartDelay)"},
        {"velktsr.cfg:6", "no program reads a section [Lin3] (nearest: [Line3])"}}},
  };
}

// Holds one simulated PC per test. Tests with a loop call SetUp and Check again and again on the
// same object, so files left on the drive by one round are still there in the next.
class VelkcheckTest : public ::testing::Test {
 protected:
  // Called by googletest before the test and by hand within loops to undo the last round. It
  // rewrites these four files and removes nothing, so a file a round has added stays until the
  // test clears it.
  void SetUp() override {
    pc_.WriteFile("VELK.CFG", kMain);
    pc_.WriteFile("velkmenu.cfg", kMenu);
    pc_.WriteFile("velklcd.cfg", kLcd);
    pc_.WriteFile("velktsr.cfg", kTsr);
  }
  // Starts the PC on the files as they are now, runs the checker with VELK.CFG as the main file,
  // and turns each finding into the text a user would read. The order is the checker's own.
  std::vector<std::string> Check() {
    pc_.Start();
    std::vector<VcFinding> findings;
    // False means that the main file could not be read. The tests that expect a refusal or use
    // another main file call the checker directly.
    EXPECT_TRUE(VcCheckJukebox("VELK.CFG", nullptr, findings));
    std::vector<std::string> lines;
    // Gives "file:line: text", or "file: text" for a finding without a line.
    for (const VcFinding& f : findings) lines.push_back(VcFindingLine(f));
    return lines;
  }
  // Files are written to its drive first and Start follows; HostPath gives the place of a file on
  // the host for the calls that remove or link it.
  SimPc pc_;
};

// Makes one text of the findings, "" when there are none. Comparing that with "" rather than
// testing for an empty list makes a failure print the findings themselves.
std::string Joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += "  " + l + "\n";
  return t;
}

// The ground the table stands on: a finding in the clean files would turn up as an extra one in
// the rows that keep those files, and fail them by their count.
TEST_F(VelkcheckTest, ACleanJukeboxHasNoFindings) { EXPECT_EQ(Joined(Check()), ""); }

TEST_F(VelkcheckTest, EachBrokenFileIsNamedWithItsLine) {
  for (const Case& c : Cases()) {
    // Puts the row's description into each failure message below, since the rows share the same
    // lines of code.
    SCOPED_TRACE(c.what);
    // Brings back the clean text of the four files before the row's own are laid over it.
    SetUp();
    for (const auto& [name, text] : c.files) pc_.WriteFile(name, text);
    const std::vector<std::string> lines = Check();
    // Has to be fatal, as the loop below uses the index of a line for c.findings too. It leaves
    // the whole test, so the rows after a wrong count are not run. Comparing the counts is also
    // what catches findings the row does not name.
    ASSERT_EQ(lines.size(), c.findings.size()) << Joined(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& where = c.findings[i].first;
      // The colon after `where` closes the line number: "VELK.CFG:1" is 10 characters, and the
      // first 11 of the line must be "VELK.CFG:1:", which "VELK.CFG:12:" does not match. For a
      // `where` without a number this checks the file name alone, and the text below has to tell
      // the finding apart.
      EXPECT_EQ(lines[i].compare(0, where.size() + 1, where + ":"), 0) << lines[i] << "\nexpected at " << where;
      // Looks for a part of the text, so a row can leave out wording that another row already
      // spells out in full.
      EXPECT_NE(lines[i].find(c.findings[i].second), std::string::npos) << lines[i];
    }
    // Left empty rather than removed. The clean VELK.CFG names no button map, so later rows do not
    // look at it; a row that names velk.map has to bring its own text.
    pc_.WriteFile("velk.map", "");
    // These two files are optional and SetUp does not write them, so a leftover would add its
    // findings to later rows. The result is not checked, because most rows have no such file to
    // remove.
    std::remove(pc_.HostPath("fileinfo.cfg").c_str());
    std::remove(pc_.HostPath("velklang.cfg").c_str());
  }
}

// CharacterSet is read by the HD44780-based drivers (LCDType 1, 2 and 6),
// not by the VFD's or the Gameboy's. Its value is a text the checker does
// not weigh (velk says on its console when it names no character set).
TEST_F(VelkcheckTest, CharacterSetIsAKeyOfTheHd44780Kinds) {
  // Nine rounds, three kinds by three values. The values differ in letter case and form, and none
  // of them may give a finding, which shows that the key is accepted whatever it holds.
  for (int kind : {1, 2, 6}) {
    for (const char* value : {"A00", "a02", "raw"}) {
      SCOPED_TRACE(std::to_string(kind) + " " + value);
      // The display file is replaced in full below; this restores the other three as well, so each
      // round starts from the same jukebox.
      SetUp();
      // The section is called Glass to show that its name is free: LCD points to it, and LCDType
      // alone decides the kind. The last two lines are joined by hand because their values change
      // with the loop.
      pc_.WriteFile("velklcd.cfg", Lines({"[LCD Settings]", "lcdlines=4", "lcdlength=20", "LCD=Glass", "[Glass]"}) +
                                       "LCDType=" + std::to_string(kind) + "\r\nCharacterSet=" + value + "\r\n");
      EXPECT_EQ(Joined(Check()), "");
    }
  }
  // The counterpart: the same key under a kind that does not read it gives exactly one finding.
  for (int kind : {3, 4}) {
    SetUp();
    pc_.WriteFile("velklcd.cfg", Lines({"[LCD Settings]", "lcdlines=4", "lcdlength=20", "LCD=Glass", "[Glass]"}) +
                                     "LCDType=" + std::to_string(kind) + "\r\nCharacterSet=A02\r\n");
    const std::vector<std::string> lines = Check();
    ASSERT_EQ(lines.size(), 1u) << Joined(lines);
    EXPECT_EQ(lines[0], "velklcd.cfg:7: the driver of LCDType " + std::to_string(kind) +
                            " reads no key \"CharacterSet\"; it is passed over");
  }
}

// Player names a program that is velkplay under another name: the file the
// command interpreter finds for it, its link followed.
TEST_F(VelkcheckTest, APlayerThatIsVelkplayUnderAnotherNameIsKnown) {
  // The files are empty, so neither their contents nor a run of them can tell the checker what
  // they are; the name at the end of the link has to.
  pc_.WriteFile("BIN/velkplay", "");
  // The target is relative and is resolved from BIN, where the link stands. The link is made once
  // before the loop, since a second symlink call on the same name would fail.
  ASSERT_EQ(symlink("velkplay", pc_.HostPath("BIN/PLAYER.EXE").c_str()), 0);
  pc_.WriteFile("BIN/OTHER.EXE", "");
  // The first two spellings lead to the same link, the second without its extension, as the
  // command interpreter would take it. The third is an ordinary file that is not velkplay.
  for (const std::string player : {"C:\\BIN\\PLAYER.EXE", "C:\\BIN\\PLAYER", "C:\\BIN\\OTHER.EXE"}) {
    SCOPED_TRACE(player);
    SetUp();
    pc_.WriteFile("VELK.CFG", "[Player Settings]\r\nPlayer=" + player + "\r\n" +
                                  Lines({"PlaylistDir=C:\\LISTS\\", "[Play Options]", "Option1name=Shuffle",
                                         "Option1data=-shuffle"}));
    const std::vector<std::string> lines = Check();
    // Another player's options are not judged, so the same -shuffle passes without a finding.
    if (player.find("OTHER") != std::string::npos) {
      EXPECT_EQ(Joined(lines), "");
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << Joined(lines);
    // The message quotes Player as it is written in the file, not the name the link leads to, so a
    // user can see why velkplay's rules apply.
    EXPECT_EQ(lines[0], "VELK.CFG:6: Option1data=-shuffle: \"-shuffle\" is no switch of velkplay (Player=" + player +
                            " is velkplay; its switches: /Z shuffle, /R repeat the list, /1 repeat one song, /X leave "
                            "at the end, /P start paused, /V:n volume 0 to 100); velkplay takes it for the song or list "
                            "to play, and the list velk gives after it is ignored");
  }
}

// The menu walk and the lookups grow as n log n with the number of
// sections: checking four times the sections costs well under sixteen
// times the name comparisons (a walk that looked each name up in a list
// would cost that). Counted, not timed.
TEST_F(VelkcheckTest, ManyMenuSectionsAreCheckedInNLogNSteps) {
  // Builds a menu with the given number of sections, checks it once and returns the number of name
  // comparisons made.
  auto comparesFor = [&](int sections) {
    SetUp();
    std::string menu = Lines({"[Start Menu]", "Disp1=Go", "Data1=[S1]", "Disp2=Quit", "Data2=Quit"}) +
                       kMenu.substr(kMenu.find("[Play]"));
    for (int i = 1; i <= sections; ++i) {
      // Each section leads to the next, and the last one runs a command instead. This chain makes
      // every section reachable from the start menu; one left out would be reported as never
      // reached.
      const std::string next = i < sections ? "[S" + std::to_string(i + 1) + "]" : "21";
      // The strings behind c_str() live until the end of this statement, long enough for Lines to
      // copy them. The second entry leads back to the start menu, so the walk meets a loop in each
      // section and has to stop at places it has already seen.
      menu += Lines({("[S" + std::to_string(i) + "]").c_str(), "Disp1=Next", ("Data1=" + next).c_str(), "Disp2=Back",
                     "Data2=[Start Menu]"});
    }
    pc_.WriteFile("velkmenu.cfg", menu);
    // A counter shared by the whole process, so it is set to 0 right before the check and read
    // right after it.
    VcNameCompares = 0;
    // No findings means that the walk reached the whole chain; a walk that gave up early would
    // make few comparisons and pass the limit below without having done the work.
    EXPECT_EQ(Joined(Check()), "");
    return VcNameCompares;
  };
  // The smaller menu runs first; both use the same PC, and the second call writes its menu over
  // the first.
  const uint64_t small = comparesFor(750), large = comparesFor(3000);
  // Shows that the counter really counts: at least one comparison per section has to be there
  // before the ratio means anything.
  EXPECT_GT(small, 750u);
  // Four times the sections at n log n cost about 4 * log2(3000) / log2(750), or 4 * 11.6 / 9.6, a
  // little under 5 times as much; a quadratic walk costs 16 times. The limit of 8 lies between the
  // two and leaves room for the work that does not depend on the menu.
  EXPECT_LT(large, 8 * small) << small << " name comparisons for 750 sections, " << large << " for 3000";
}

TEST_F(VelkcheckTest, AFolderWithoutItsMainFileIsRefused) {
  // Started by hand, since Check expects the checker to succeed.
  pc_.Start();
  std::vector<VcFinding> findings;
  // VELK.CFG was written before Start; take it away on the drive.
  ASSERT_TRUE(std::remove(pc_.HostPath("VELK.CFG").c_str()) == 0);
  // The return value alone tells a refusal from a clean jukebox, as the list of findings is empty
  // in both cases.
  EXPECT_FALSE(VcCheckJukebox("VELK.CFG", nullptr, findings));
  EXPECT_TRUE(findings.empty());
}

// The clean VELK.CFG from SetUp stays on the drive beside the new file, so the one finding shows
// that the named file was read and not the usual one.
TEST_F(VelkcheckTest, TheMainFileMayHaveAnotherName) {
  pc_.WriteFile("MYJUKE.CFG", Lines({"[Player Settings]", "PlaylistDir=C:\\LISTS"}));
  pc_.Start();
  std::vector<VcFinding> findings;
  ASSERT_TRUE(VcCheckJukebox("MYJUKE.CFG", nullptr, findings));
  // Fatal, since findings[0] is read next.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(VcFindingLine(findings[0]).substr(0, 13), "MYJUKE.CFG:2:");
}

TEST_F(VelkcheckTest, MissingMenuAndDisplayFilesAreNamed) {
  // Checking the result makes sure that the file was there under this name; otherwise the test
  // would not be about taking it away.
  ASSERT_EQ(std::remove(pc_.HostPath("velkmenu.cfg").c_str()), 0);
  ASSERT_EQ(std::remove(pc_.HostPath("velklcd.cfg").c_str()), 0);
  const std::vector<std::string> lines = Check();
  // One finding for each missing file and no more: the checks that need their contents, such as
  // the play sections or the width of texts, must stay silent.
  ASSERT_EQ(lines.size(), 2u) << Joined(lines);
  // Without a line number, as there is no line to point to.
  EXPECT_EQ(lines[0], "velkmenu.cfg: cannot be opened; velk ends at its first menu (\"Cannot open VELK Menu config!\")");
  EXPECT_EQ(lines[1],
            "velklcd.cfg: cannot be opened; velk and velktsr stop at start-up (\"Error opening LCD config file: "
            "velklcd.cfg!\")");
}

}  // namespace
