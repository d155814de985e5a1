// The fields of a song's info text: artist-title-album-genre for a tagged
// song, or the "No" word, " ID3 Tag-" and the path for an untagged one.
#pragma once

#include <cstdint>
#include <string>

// The text without its trailing blanks, with every "_" turned into a blank.
std::string CleanTagText(const std::string& text);
// Field k of the info text: 1 artist, 2 title, 3 album (empty for other k).
std::string SongInfoField(const std::string& text, int k);
// The genre number after the third "-"; 0 when it is not a number, so an
// untagged song counts as genre 0.
int16_t SongInfoGenre(const std::string& text);

// A decimal number after optional leading blanks and an optional sign, the
// digits running to the end of the text; anything else, or a number beyond
// 32 bits, gives 0.
int32_t DecimalValue(const std::string& text);
