// The genre groups and play options: loading, the genre filter, and the
// text the tagged options add to the player's command line.
#include "library/genres.h"

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/ini.h"
#include "config/short_string.h"
#include "library/song_info.h"
#include "platform/bios/console.h"

namespace {

// Reads entries "<prefix>1name", "<prefix>2name", ... until a name is empty
// or the list is full; more entries than the list holds are passed over.
template <typename Count, typename ReadData>
void LoadTagList(const char* section, const char* prefix, TagEntry* list, Count& count,
                 bool tagged, ReadData readData) {
  count = 0;
  for (int n = 1; count < kMaxTagEntries; ++n) {
    const std::string key = prefix + std::to_string(n);
    const std::string name = IniReadString(section, key + "name");
    if (name.empty()) return;
    TagEntry& entry = list[count];
    count = Count(count + 1);
    entry.name = name;
    entry.data = readData(IniReadString(section, key + "data"));
    entry.tagged = tagged;
  }
}

// "1,17,79" gives the characters 1, 17 and 79. An empty element ends the
// list; an element is cut to three characters and a non-number counts as 0.
std::string GenreData(std::string v) {
  std::string data;
  if (v.empty() || v.back() != ',') v += ',';
  for (size_t comma = v.find(','); comma != std::string::npos && comma >= 1; comma = v.find(',')) {
    const int32_t k = DecimalValue(Cut(v.substr(0, comma), 3));
    if (data.size() < 20) data += char(uint8_t(k));
    v = v.substr(comma + 1);
  }
  return data;
}

}  // namespace

void GenresLoad() {
  LoadTagList("Genres", "Genre", GenreGroupList, GenreGroupCount, true, GenreData);
}

void PlayOptionsLoad() {
  LoadTagList("Play Options", "Option", PlayOptionList, PlayOptionCount, false,
              [](const std::string& v) { return v; });
}

bool GenreAllowed(const std::string& info) {
  if (!FrontEndState.UseGenres) return true;
  const char genre = char(uint8_t(SongInfoGenre(info)));
  for (int i = 0; i < GenreGroupCount && i < kMaxTagEntries; ++i)
    if (GenreGroupList[i].tagged && GenreGroupList[i].data.find(genre) != std::string::npos)
      return true;
  return false;
}

void BuildPlayOptions(std::string& text) {
  for (int i = 0; i < PlayOptionCount && i < kMaxTagEntries; ++i)
    if (PlayOptionList[i].tagged) text = Cut(text + " " + PlayOptionList[i].data, 255);
  if (FrontEndState.Verbose) ConReadLine();
}
