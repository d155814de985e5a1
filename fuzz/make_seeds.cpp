// Writes the seed corpus of the fuzz targets into one folder a target:
// small tagged files of each kind with the variants the readers treat
// specially (ID3v2 tags of each version, unsynchronised, with extended
// headers, frame flags and an appended tag for the ID3v2 target), databases (one of the full store), playlists, configuration
// files, saved states, key scripts, terminal bytes, host names and DOS
// paths, menus, command lines, machine settings, a shared machine file,
// short songs of each format the player decodes (made by ffmpeg when it is
// installed) and peers' lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/board/device_area.h"
#include "platform/machine/machine.h"
#include "tests/support/audio_files.h"
#include "tests/support/tag_files.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string LittleEndian(uint32_t v, int bytes) {
  std::string b;
  for (int i = 0; i < bytes; ++i) b.push_back(char(v >> (8 * i)));
  return b;
}

// A 16-bit PCM wav file of a square wave, made here (no tool needed).
std::string SquareWav(uint32_t rate, uint16_t channels, uint32_t frames) {
  std::string data;
  for (uint32_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < channels; ++c) data += LittleEndian(uint16_t(i % 20 < 10 ? 6000 : -6000), 2);
  return "RIFF" + LittleEndian(uint32_t(36 + data.size()), 4) + "WAVEfmt " + LittleEndian(16, 4) +
         LittleEndian(1, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
         LittleEndian(rate * channels * 2, 4) + LittleEndian(channels * 2u, 2) + LittleEndian(16, 2) + "data" +
         LittleEndian(uint32_t(data.size()), 4) + data;
}

// A short tone encoded by ffmpeg with `codec` (its options and format);
// empty when ffmpeg is not installed or fails.
std::string FfmpegTone(const fs::path& scratch, uint32_t rate, int channels, double seconds, const std::string& codec) {
  static const bool there = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
  if (!there) return "";
  const fs::path out = scratch / "tone";
  const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=" +
                          std::to_string(rate) + ":duration=" + std::to_string(seconds) + " -ac " +
                          std::to_string(channels) + " -map_metadata -1 -fflags +bitexact " + codec + " '" +
                          out.string() + "'";
  if (std::system(cmd.c_str()) != 0) return "";
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  return bytes;
}

// The decode target's seeds: a control byte (the file name: 0 MP3, 1 FLA,
// 2 OGG, 3 WAV, 4 AAC; plus 5 times the output rate's choice and 20 times
// the seek's), then the file. Without ffmpeg only the wav files.
void DecodeSeeds(const fs::path& root) {
  const fs::path folder = root / "decode";
  const fs::path scratch = root / "decode-scratch";
  fs::create_directories(scratch);
  auto seed = [&](const std::string& name, uint8_t control, const std::string& file) {
    if (!file.empty()) Write(folder, name, std::string(1, char(control)) + file);
  };
  seed("wav", 3, SquareWav(8000, 1, 800));
  seed("wav-stereo-44k", 3 + 5 * 2 + 20, SquareWav(44100, 2, 2000));
  seed("wav-8ch", 3 + 5 * 1, SquareWav(48000, 8, 300));
  const std::string mp3 = FfmpegTone(scratch, 44100, 2, 0.3, "-c:a libmp3lame -b:a 32k -f mp3");
  seed("mp3", 0, mp3);
  seed("mp3-seek", 0 + 5 * 3 + 40, mp3);
  // Joined MP3 files of another rate and channels: the stream changes.
  const std::string mp3Mono = FfmpegTone(scratch, 22050, 1, 0.3, "-c:a libmp3lame -b:a 24k -f mp3");
  if (!mp3.empty() && !mp3Mono.empty()) seed("mp3-joined", 0 + 5 * 1, mp3Mono + mp3);
  seed("mp2", 0, FfmpegTone(scratch, 32000, 2, 0.2, "-c:a mp2 -b:a 64k -f mp2"));
  const std::string flac = FfmpegTone(scratch, 8000, 2, 0.3, "-c:a flac -f flac");
  seed("flac", 1, flac);
  seed("flac-seek", 1 + 5 * 2 + 20, flac);
  seed("flac-24bit", 1, FfmpegTone(scratch, 48000, 1, 0.1, "-c:a flac -sample_fmt s32 -f flac"));
  const std::string ogg = FfmpegTone(scratch, 22050, 2, 0.3, "-c:a libvorbis -q:a 0 -f ogg");
  seed("ogg", 2, ogg);
  // A chained Ogg stream: two streams of other rates one after the other.
  const std::string oggMono = FfmpegTone(scratch, 11025, 1, 0.2, "-c:a libvorbis -q:a 0 -f ogg");
  if (!ogg.empty() && !oggMono.empty()) seed("ogg-chained", 2 + 5 * 3, ogg + oggMono);
  seed("opus", 2, FfmpegTone(scratch, 48000, 2, 0.2, "-c:a libopus -b:a 16k -f ogg"));
  const std::string aac = FfmpegTone(scratch, 44100, 2, 0.3, "-c:a aac -b:a 32k -f adts");
  seed("aac", 4, aac);
  seed("aac-seek", 4 + 5 * 1 + 40, aac);
  seed("m4a", 4, FfmpegTone(scratch, 22050, 1, 0.2, "-c:a aac -b:a 24k -f ipod"));
  seed("ac3", 4, FfmpegTone(scratch, 48000, 2, 0.2, "-c:a ac3 -b:a 64k -f ac3"));
  std::error_code ec;
  fs::remove_all(scratch, ec);
}

// The peer lines target's seeds: a byte for the longest line and the flood
// share, then steps (turns with their reads' sizes and bytes, clock steps,
// answers asked for).
std::string PeerRead(const std::string& bytes) {
  // A turn (step 0) whose read takes `bytes` (at most 127 of them).
  return std::string(1, '\0') + char(bytes.size()) + bytes;
}

void PeerLineSeeds(const fs::path& root) {
  const fs::path folder = root / "peer_lines";
  // 512 bytes a line, a share of 256 (LCDd): the greeting and its answers.
  const char lcdd = char(6 + 8 * 6);
  Write(folder, "lcdd", std::string(1, lcdd) + "\x03" + PeerRead("connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n") +
                            PeerRead("success\nhuh? Invalid command \"x\"\nlisten velk\n") + "\x02\x80" +
                            PeerRead("ignore velk\r\nsucc") + PeerRead("ess\n"));
  // 256 bytes a line (lircd): button events, a reply block, a stream's end.
  const char lirc = char(5 + 8 * 6);
  Write(folder, "lirc", std::string(1, lirc) + PeerRead("0000000000f40bf0 00 KEY_UP myremote\n") +
                            PeerRead("BEGIN\nLIST\nSUCCESS\nEND\n0000000000f40bf0 01 KEY_UP myremote\n") +
                            "\x02\x10" + PeerRead("00000 00 KEY_OK  remote  extra\n") + std::string("\x00\xff", 2));
  // A flood of empty lines, and a line far too long, in full reads.
  std::string flood(1, char(4 + 8 * 2));
  for (int i = 0; i < 12; ++i) flood += std::string("\x01\x8f", 2) + std::string(248, '\n');
  Write(folder, "flood", flood);
  std::string longLine(1, char(3 + 8 * 3));
  for (int i = 0; i < 6; ++i) longLine += std::string(1, '\0') + "\xe0" + std::string(896, 'x');
  Write(folder, "long", longLine + PeerRead("\r\nnext\n"));
  // Answers asked for, then as many lines in that second, then a new second.
  std::string asked(1, char(4 + 8 * 1));
  asked += std::string(10, '\x03') + PeerRead(std::string(15, '\n')) + "\x02\x7d" + PeerRead(std::string(6, '\n'));
  Write(folder, "asked", asked);
  // The press box: 64 bytes a line, no flood share.
  Write(folder, "box", std::string(1, char(4 + 8 * 7)) + "\x03" + PeerRead("000000000101\n00000000\r\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  DecodeSeeds(root);
  PeerLineSeeds(root);
  const std::vector<std::string> comments = {"ARTIST=Band", "TITLE=Song \xE2\x80\x93 Live", "ALBUM=Disc",
                                             "GENRE=Rock"};
  const std::string list = VorbisCommentList("vendor", comments);

  Write(root / "mp3", "tag", AudioFiller(200) + Id3v1Tag("Song-Title", "Band_Name", "Disc", 17));
  Write(root / "mp3", "notag", AudioFiller(300));
  Write(root / "mp3", "short", Id3v1Tag("A", "B", "C", 255).substr(0, 100));

  // ID3v2 in MP3 files as they are, then the ID3v2 target's inputs: a
  // control byte (version 2 + byte % 3, bit 80h appended), the header's
  // flags, a size change, and the tag's body.
  auto v2Frames = [](uint8_t version, uint8_t encoding, const std::string& artist) {
    const char* const ids[2][4] = {{"TP1", "TT2", "TAL", "TCO"}, {"TPE1", "TIT2", "TALB", "TCON"}};
    const auto& id = ids[version == 2 ? 0 : 1];
    return Id3v2TextFrame(version, id[0], encoding, artist) + Id3v2TextFrame(version, id[1], 0, "Song-Title") +
           Id3v2TextFrame(version, id[2], 3, "Disc â Live") + Id3v2TextFrame(version, id[3], 0, "(17)Rock");
  };
  const std::string utf16 = "\xFF\xFE" + Utf16Bytes(u"Bj\u00F6rk", false);
  Write(root / "mp3", "id3v23", Id3v2Mp3File(Id3v2Tag(3, 0, v2Frames(3, 1, utf16), 64), 300));
  Write(root / "mp3", "id3v24", Id3v2Mp3File(Id3v2Tag(4, 0, v2Frames(4, 3, "Bj\xC3\xB6rk"), 64), 300));
  Write(root / "mp3", "both", Id3v2Mp3File(Id3v2Tag(2, 0, v2Frames(2, 0, "Band")), 300) + Id3v1Tag("T", "A", "L", 1));
  auto control = [](uint8_t version, bool appended, uint8_t flags) {
    return std::string{char(version - 2 + (appended ? 0x80 : 0)), char(flags), 0};
  };
  Write(root / "id3v2", "v22", control(2, false, 0) + v2Frames(2, 1, utf16) + std::string(32, '\0'));
  Write(root / "id3v2", "v22unsync", control(2, false, 0x80) + Id3Unsynchronise(v2Frames(2, 1, utf16)));
  Write(root / "id3v2", "v23", control(3, false, 0) + v2Frames(3, 0, "Bj\xF6rk") + std::string(32, '\0'));
  Write(root / "id3v2", "v23unsync", control(3, false, 0x80) +
                                         Id3Unsynchronise(Id3v2Frame(3, "TXXX", std::string(1, '\0') +
                                                                                   std::string(254, '\xFF')) +
                                                          v2Frames(3, 1, utf16)));
  Write(root / "id3v2", "v23ext", control(3, false, 0x40) + BigEndianBytes(6, 4) + std::string(6, '\0') +
                                      v2Frames(3, 1, utf16));
  Write(root / "id3v2", "v23flags", control(3, false, 0) + Id3v2Frame(3, "TIT2", std::string("\x07\x00T", 3), 0x20) +
                                        Id3v2Frame(3, "TPE1", BigEndianBytes(2, 4) + "xx", 0x80) + v2Frames(3, 2, Utf16Bytes(u"Band", true)));
  Write(root / "id3v2", "v24", control(4, false, 0) + v2Frames(4, 3, "Bj\xC3\xB6rk") + std::string(32, '\0'));
  const std::string body = std::string(1, '\x01') + utf16;
  Write(root / "id3v2", "v24unsync", control(4, false, 0) +
                                         Id3v2Frame(4, "TPE1", Id3Syncsafe(uint32_t(body.size())) + Id3Unsynchronise(body), 0x03) +
                                         Id3v2Frame(4, "TIT2", Id3Unsynchronise(std::string("\x00" "Caf\xFF", 5)), 0x02));
  Write(root / "id3v2", "v24ext", control(4, false, 0x40) + Id3Syncsafe(12) + "\x01\x20\x05" + "\x01\x02\x03\x04\x05" +
                                      v2Frames(4, 0, "Band"));
  Write(root / "id3v2", "v24plain", control(4, false, 0) + "TXXX" + BigEndianBytes(300, 4) + std::string(3, '\0') +
                                        std::string(299, 'x') + v2Frames(4, 0, "Band"));
  Write(root / "id3v2", "v24appended", control(4, true, 0x10) + v2Frames(4, 3, "Band"));
  Write(root / "id3v2", "v24art", control(4, false, 0) + Id3v2Frame(4, "APIC", std::string(5000, 'P')) +
                                      v2Frames(4, 0, "Band"));
  Write(root / "id3v2", "bigger", std::string{1, 0, 100} + v2Frames(3, 0, "Band"));
  Write(root / "id3v2", "smaller", std::string{2, 0, char(-20)} + v2Frames(4, 0, "Band"));

  Write(root / "m4a", "plain", M4aFile({Mp4Item("\xA9" "ART", "Band"), Mp4Item("\xA9" "nam", "Song"),
                                        Mp4Item("\xA9" "alb", "Disc"), Mp4Item("gnre", BigEndianBytes(18, 2), 0)},
                                       300, false, 200));
  Write(root / "m4a", "moovlast", M4aFile({Mp4Item("\xA9" "nam", Utf16Bytes(u"Song", true), 2),
                                           Mp4Item("\xA9" "gen", "Jazz")},
                                          600, true, 100));
  Write(root / "opu", "plain", OpusFile(list, 300));
  Write(root / "opu", "paged", OpusFile(VorbisCommentList("v", {"COMMENT=" + std::string(600, 'c'), "ARTIST=A"}), 300, 255));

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
  // The full store and a few songs beyond it.
  std::string full = std::string(200, ' ');
  for (int n = 1; n <= 14803; ++n) {
    const std::string num = std::to_string(n);
    full += record("C:\\MUSIC\\F" + std::to_string(n / 100) + "\\S" + num + ".MP3", "Band" + num + "-Song-Disc-" +
                   std::to_string(n % 148));
  }
  Write(root / "m3d", "full", full);
  // Playlists: DOS paths of the fuzz database, long and odd lines.
  Write(root / "m3u", "plain", "C:\\A.MP3\r\nC:\\B.MP3\r\nC:\\SUB\\C.OGG\r\n");
  Write(root / "m3u", "odd", "c:/a.mp3\nC:\\..\\..\\A.MP3\rC:\\*.*\r\n" + std::string(300, 'x') + "\r\n\x1a");
  // Configuration files: sections, keys, values with blanks and semicolons,
  // numbers, flags, a long line, a lone CR and Ctrl-Z.
  Write(root / "ini", "velk", "[Startup]\r\nStartupCommand=1,3,Y,#,\r\nStartDelay=$10\r\n\r\n[Player Settings]\r\n"
                              "PlaylistDir=C:\\LISTS\\ ; ;\r\nNumLockOff=True\r\n[frontend settings]\r\n"
                              "SearchStars=*+*+\r\nSearchBarCount=-5\r\n[Keyboard Settings]\r\nEnterChar=#13\r\n");
  Write(root / "ini", "odd", "A=above\r\n[Start Menu] \r\n[Start Menu]\r\nDisp1 = x\r\nDisp1=A=B=C\rData1=70000\n"
                             "Data2=" + std::string(300, 'v') + "\r\n[LCD Settings]\r\nlcdlines=4\x1a[Genres]\r\n");
  Write(root / "ini", "lf", "[Genres]\nGenre1=Rock\nGenre2=$ff\n");
  // Saved states: this version with flags, another version, a short file.
  std::string state = "1.49b2\r\nMUSIC.M3D\r\n1\r\n0\r\n";
  for (int k = 0; k < 70; ++k) state += k % 3 ? "0\r\n" : "01\r\n";
  Write(root / "state", "full", state + "1\r\n");
  Write(root / "state", "other", "1.48\r\n" + std::string(40, 'N') + "\r\n1\r\n");
  Write(root / "state", "short", "1.49b2\r\n");
  // Key characters, then a key script.
  Write(root / "keys", "units", "#27\n1,3,Y,#,2,n,#");
  Write(root / "keys", "odd", "a\n9,0,y,N,#");
  Write(root / "keys", "hex", "#$1B\n#");
  // Terminal bytes: the first byte sets the piece length.
  Write(root / "terminal", "arrows", "\x03\x1b[A\x1b[B\x1b[5~x\x1bOPq\r");
  Write(root / "terminal", "broken", std::string("\x01\x1b[1\x1b[99;5Hz\x1b\x1b\x1bO", 15) + "\x7f\x08\t");
  // Host names, an empty line, then DOS paths.
  Write(root / "dos", "names", "f 01 Song.flac\nf 01 song.flac\nf README\nd Some Folder\nf .hidden\n"
                               "f a.b.c.d\nf LONGFILENAME.MP3\nl out\t../../secret\nl up\t..\nl self\t.\n\n"
                               "C:\\D\\*.*\nC:\\D\\01SONG~1.FLA\nC:\\..\\..\\X.TXT\nC:\\D\\OUT\nC:\\D\\UP\\NEW.TXT\n"
                               "c:/d/./../d/new2.txt\nC:\\D\\SOME~1\\..\\..\\..\\Y\nZ:\\A\nC:\\D\\SELF\\SELF\\A.B");
  // A link out of the drive under the very name a program writes.
  Write(root / "dos", "linkout", "l OUT\t../../secret\nl NEW.TXT\t../../new.txt\n\nC:\\D\\OUT\nC:\\D\\NEW.TXT\n");
  Write(root / "dos", "plain", "f A.MP3\nf B.OGG\n\nA.MP3\nC:\\D\\NEW\\\nC:\\D\\NEW\\X.TXT\nC:NAME.\n");
  // Menus: velkmenu.cfg, then FileInfo, Player, key script, option data.
  const std::string menu = "[Start Menu]\r\nDisp1=Play\r\nData1=[Play Menu]\r\nDisp2=Quit\r\nData2=Quit\r\n"
                           "[Play Menu]\r\nDisp1=Single\r\nData1=PLAY c $MP3PROG $PLAYOPTIONS \"$FILEINFO\"\r\n"
                           "Disp2=Shell\r\nData2=SHELL c dir $helpboxes $USEGENRES $FileInfo\r\nDisp3=Back\r\n"
                           "Data3=[Start Menu]\r\n";
  Write(root / "menu", "play", menu + std::string(1, '\0') + "C:\\MUSIC\\A.MP3" + '\0' + "velkplay" + '\0' + "1," +
                                   '\0' + "/loop");
  Write(root / "menu", "loop", "[Start Menu]\r\nDisp1=Self\r\nData1=[Start Menu]\r\n[A]\r\nDisp1=x\r\nData1=[B]\r\n"
                               "[B]\r\nDisp1=y\r\nData1=[A]\r\n" + std::string(1, '\0') + "$MP3PROG" + '\0' +
                               "$FILEINFO" + '\0' + "2,");
  // velkcmd argument lists (NUL between arguments) and typed lines.
  Write(root / "velkcmd", "oneword", std::string("/C\0velkplay\0C:\\MUSIC\\A.MP3\0/shuffle", 34));
  Write(root / "velkcmd", "joined", std::string("/cdir\0C:\\", 9));
  Write(root / "velkcmd", "typed", "  CD..\t ");
  Write(root / "velkcmd", "blanks", "\tTYPE  C:\\A B\\C.TXT  ");
  // Machine settings: one line a variable, in the target's order.
  Write(root / "machine_settings", "all", "virtual\n08:30:00\n1000\nC=.;D=/tmp\nH\nhd44780\nnone\n\n4x20\n"
                                          "16,14,1,17,4\n1\n65535\n");
  Write(root / "machine_settings", "bad", "real\n23:59\n999999999\nC=\nz\nppdev:/dev/null\n\nnone\n2x40\n1,2,3,4\n0\n");
  // A shared machine file as a program lays it out: BIOS data with an empty
  // keyboard buffer, a blank screen, LPT1 with the emulated 4x20 panel.
  {
    std::vector<uint8_t> block(sizeof(MachineBlock), 0);
    auto* m = reinterpret_cast<MachineBlock*>(block.data());
    m->magic = kMachineMagic;
    m->version = kMachineVersion;
    m->bda[kBdaVideoCols] = kTextCols;
    m->bda[kBdaVideoRows] = 24;
    const uint16_t words[][2] = {{kBdaKbdStart, kBdaKbdBuffer}, {kBdaKbdEnd, kBdaKbdBuffer + 32},
                                 {kBdaKbdHead, kBdaKbdBuffer}, {kBdaKbdTail, kBdaKbdBuffer}};
    for (const auto& w : words) std::memcpy(m->bda + w[0], &w[1], 2);
    for (uint32_t i = 0; i < kTextBytes; i += 2) {
      m->text[i] = ' ';
      m->text[i + 1] = 0x07;
    }
    auto* d = reinterpret_cast<DeviceArea*>(m->devices);
    d->lpt[0].attached = 1;
    d->lcd.present = 1;
    d->lcd.lines = 4;
    d->lcd.length = 20;
    d->lcd.pinRs = 16;
    d->lcd.pinRw = 14;
    d->lcd.pinE = 1;
    d->lcd.pinE2 = 17;
    d->lcd.lpt = 1;
    for (auto& c : d->lcd.ctrl) {
      std::memset(c.ddram, ' ', sizeof c.ddram);
      c.increment = 1;
      c.displayOn = 1;
      c.eightBit = 1;
      c.twoLines = 1;
    }
    Write(root / "machine_file", "panel", std::string(block.begin(), block.end()));
    Write(root / "machine_file", "short", std::string(block.begin(), block.begin() + 400));
  }
  return 0;
}
