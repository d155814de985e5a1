// TagLib reading the same files as our scan: artist, title, album and
// genre of each, as a player's library does.
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "bench/anchors.h"

bool TagLibInstalled() { return true; }

size_t TagLibReadAll(const std::vector<std::string>& hostPaths) {
  size_t read = 0;
  for (const std::string& path : hostPaths) {
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || file.tag() == nullptr) continue;
    const TagLib::Tag* tag = file.tag();
    const size_t letters = tag->artist().size() + tag->title().size() + tag->album().size() + tag->genre().size();
    if (letters > 0) ++read;
  }
  return read;
}
