// Writes the seed corpus of the fuzz targets: small tagged files of each
// kind, with the variants the readers treat specially, into
// <folder>/mp3, ogg, fla, ape, cp437, m3d and m3u.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/audio_files.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::vector<std::string> comments = {"ARTIST=Band", "TITLE=Song \xE2\x80\x93 Live", "ALBUM=Disc",
                                             "GENRE=Rock"};
  const std::string list = VorbisCommentList("vendor", comments);

  Write(root / "mp3", "tag", AudioFiller(200) + Id3v1Tag("Song-Title", "Band_Name", "Disc", 17));
  Write(root / "mp3", "notag", AudioFiller(300));
  Write(root / "mp3", "short", Id3v1Tag("A", "B", "C", 255).substr(0, 100));

  Write(root / "ogg", "plain", OggVorbisFile(list, 500));
  Write(root / "ogg", "paged", OggVorbisFile(VorbisCommentList("v", {"COMMENT=" + std::string(600, 'c'),
                                                                    "ARTIST=A", "TITLE=T"}), 300, 300));
  Write(root / "ogg", "count255", OggVorbisFile(VorbisCommentListRaw("v", 255, {}), 300));

  const std::string info = FlacBlock(kFlacStreamInfo, FlacStreamInfoBody());
  Write(root / "fla", "plain", FlacTaggedFile(list, 300));
  Write(root / "fla", "seektable", FlacFile({info, FlacBlock(kFlacSeekTable, std::string(180, '\x11')),
                                             FlacBlock(kFlacVorbisComment, list),
                                             FlacBlock(kFlacPadding, std::string(64, '\0'), true)},
                                            300));
  Write(root / "fla", "picture", FlacFile({info, FlacBlock(kFlacPicture, std::string(100, 'P')),
                                           FlacBlock(kFlacVorbisComment, list, true)},
                                          300));
  Write(root / "fla", "nolast", FlacFile({info, FlacBlock(kFlacPadding, std::string(300, '\0'))}, 0));

  const std::vector<std::string> items = {ApeItem("Artist", "Band"), ApeItem("Title", "Song"),
                                          ApeItem("Album", "Disc"), ApeItem("Genre", "Jazz")};
  Write(root / "ape", "plain", AudioFiller(200) + ApeTag(items));
  Write(root / "ape", "header", AudioFiller(200) + ApeTag(items, true));
  std::vector<std::string> many;
  for (int k = 0; k < 20; ++k) many.push_back(ApeItem("Comment" + std::to_string(k), "text text"));
  many.push_back(ApeItem("Title", "Late"));
  Write(root / "ape", "windows", AudioFiller(100) + ApeTag(many));
  Write(root / "ape", "art", AudioFiller(100) + ApeTag({ApeItem("Cover Art (Front)", std::string(600, 'x'), 2),
                                                       ApeItem("Title", "After")}));

  Write(root / "cp437", "latin", std::string(1, char(30)) + "Bj\xC3\xB6rk Gu\xC3\xB0mundsd\xC3\xB3ttir");
  Write(root / "cp437", "marks", std::string(1, char(30)) + "\xE2\x80\x9CYes\xE2\x80\x9D \xE2\x80\xA6 \xC5\x92");
  Write(root / "cp437", "broken", std::string(1, char(10)) + "\xC3\x28\xE2\x82\xF0\x9F\x98\xED\xA0\x80\xFF");
  // Databases: record 0, then records of 200 characters (path, info).
  auto record = [](const std::string& path, const std::string& info) {
    std::string r = path;
    r.resize(100, ' ');
    r += info;
    r.resize(200, ' ');
    return r;
  };
  Write(root / "m3d", "three", std::string(200, ' ') + record("C:\\A.MP3", "Band-Song-Disc-17") +
                                   record("C:\\B.OGG", "Other-Title--0") + record("C:\\C.FLA", "No ID3 Tag-C--0"));
  Write(root / "m3d", "ragged", std::string(200, ' ') + record("C:\\A.MP3", "X-Y-Z-1").substr(0, 150));
  // Playlists: DOS paths of the fuzz database, long and odd lines.
  Write(root / "m3u", "plain", "C:\\A.MP3\r\nC:\\B.MP3\r\nC:\\SUB\\C.OGG\r\n");
  Write(root / "m3u", "odd", "c:/a.mp3\nC:\\..\\..\\A.MP3\rC:\\*.*\r\n" + std::string(300, 'x') + "\r\n\x1a");
  return 0;
}
