// The menus' built-in commands: the one table of every command a menu entry
// reaches by its number.
#include "frontend/menu_commands.h"

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "display/lcd.h"
#include "frontend/browser.h"
#include "frontend/menu.h"
#include "frontend/playlist.h"
#include "library/cd.h"
#include "library/database.h"
#include "library/scan.h"
#include "library/search.h"
#include "library/sort.h"
#include "library/tag_list.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "remote/button_map.h"
#include "ui/widgets.h"

namespace {

// Every command the menus reach by number, in one table: its code, the help
// boxes shown first (when help boxes are on), and what it does. Codes that
// are not in the table do nothing.

void TagPlayOptions() { TagList(PlayOptionList, PlayOptionCount); }
// MenuExpandDirectives puts this flag in for $HELPBOXES, so commands run after the switch get the
// new value.
void SwitchHelpBoxes() { FrontEndState.HelpBoxes = !FrontEndState.HelpBoxes; }
void SwitchUseGenres() { FrontEndState.UseGenres = !FrontEndState.UseGenres; }
void TagGenreGroups() { TagList(GenreGroupList, GenreGroupCount); }
// The numbers follow the fields as the browser reads them with SongInfoField: 1 artist, 2 title, 3
// album.
void SearchArtist() { SearchCommand(1); }
void SearchTitle() { SearchCommand(2); }
void SearchAlbum() { SearchCommand(3); }
// The table holds functions without parameters, so each sort order needs its own small function.
void SortByArtist() { SongStoreSort(kSortArtist); }
void SortByAlbum() { SongStoreSort(kSortAlbum); }
void SortByTitle() { SongStoreSort(kSortTitle); }
void SortByPath() { SongStoreSort(kSortPath); }

// The playlist is emptied before the message appears, and there is no question first; saved
// playlist files are not touched.
void ClearPlaylistCommand() {
  PlaylistClear();
  LcdClear();
  LcdWriteLine(1, "Playlist Cleared!");
  LcdCursorOn();
  Delay(500);
  LcdCursorOff();
}

// Cancel in the chooser gives an empty name, which is passed on untested, so IrMapLoad and
// IrMapSaveCommand receive it as well.
void RemoteMapLoad() { IrMapLoad(MenuChooseMapFile()); }
void RemoteMapSave() { IrMapSaveCommand(MenuChooseMapFile()); }

struct MenuCommandEntry {
  // Has the type that MenuRun passes through MenuHooks after converting the Data text to a number.
  int16_t code;
  const char* help;         // nullptr: no help box
  const char* secondHelp;   // nullptr: no second help box
  void (*run)();
};

// A code must appear only once, since the search stops at the first match. A new command needs
// just one row here: MenuCommand and MenuCommandKnown both read this table. No row has code 0.
constexpr MenuCommandEntry kMenuCommands[] = {
    {5, nullptr, nullptr, TagPlayOptions},
    {20, nullptr, nullptr, DbInfoCommand},
    {21, nullptr, nullptr, DatabaseBrowse},
    {22, "This will add songs on disk to the database in memory.", nullptr, ScanAddCommand},
    {23, "This will load a database on disk into memory.", nullptr, DbLoadCommand},
    {24, "This saves all songs in memory to a database file (M3D).", nullptr, DbSaveCommand},
    {25, "Clearing the database wipes out all songs in memory. All changes made to the database will be lost unless saved.",
     nullptr, DbClearCommand},
    {30, nullptr, nullptr, SearchArtist},
    {31, nullptr, nullptr, SearchTitle},
    {32, nullptr, nullptr, SearchAlbum},
    {40, nullptr, nullptr, PlayPlaylist},
    {41, nullptr, nullptr, PlaylistLoad},
    {42, nullptr, nullptr, PlaylistReview},
    {43, nullptr, nullptr, PlaylistSave},
    {44, nullptr, nullptr, ClearPlaylistCommand},
    {50, "All songs in the database will be sent to the playlist file VELKALL.M3U", nullptr, PlayAll},
    {51, "This command plays all of the songs on a selected drive. No Database is needed.", nullptr, PlayDrive},
    {60, nullptr, nullptr, PlayerStart},
    {70, nullptr, nullptr, CdPlayCommand},
    {71, nullptr, nullptr, CdChooseCommand},
    {72, nullptr, nullptr, CdEjectCommand},
    {80, nullptr, nullptr, SwitchHelpBoxes},
    {81, nullptr, nullptr, SwitchUseGenres},
    {82, "Tag the Genre Styles that you want to appear in searches.",
     "Use + to tag. Press Enter to Exit", TagGenreGroups},
    {90, nullptr, nullptr, IrShowStatus},
    {91, nullptr, nullptr, IrLearnButtons},
    {92, nullptr, nullptr, IrMapClear},
    {93, nullptr, nullptr, RemoteMapLoad},
    {94, nullptr, nullptr, RemoteMapSave},
    {100, nullptr, nullptr, SortByArtist},
    {101, nullptr, nullptr, SortByAlbum},
    {102, nullptr, nullptr, SortByTitle},
    {103, nullptr, nullptr, SortByPath},
};

}  // namespace

// Code 82 shows its two help texts in order and then runs TagGenreGroups; code 83 matches no row
// and falls out of the loop. HelpBox is called without testing the HelpBoxes flag here.
void MenuCommand(int16_t code) {
  for (const MenuCommandEntry& c : kMenuCommands) {
    if (c.code != code) continue;
    if (c.help != nullptr) HelpBox(c.help, LcdLines);
    if (c.secondHelp != nullptr) HelpBox(c.secondHelp, LcdLines);
    c.run();
    return;
  }
}

// Searches the same table as MenuCommand, so the answer cannot differ from what a menu entry would
// run.
bool MenuCommandKnown(int16_t code) {
  for (const MenuCommandEntry& c : kMenuCommands)
    if (c.code == code) return true;
  return false;
}
