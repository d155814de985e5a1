// Genre groups and play options of the main configuration file ([Genres],
// [Play Options]), the genre filter, and the play-option text.
#pragma once

#include <string>

// Read while the main configuration file is open, before the saved state
// sets the tags: groups start tagged, options untagged.
void GenresLoad();
void PlayOptionsLoad();

// Whether a song (its info text) passes the genre filter: always while
// UseGenres is off; otherwise only when a tagged group holds its genre.
bool GenreAllowed(const std::string& info);

// Appends a blank and the data of every tagged play option, in list order,
// to `text` (cut to 255). In verbose mode it then waits for Enter on the PC
// keyboard, so each expansion can be followed on the console.
void BuildPlayOptions(std::string& text);
