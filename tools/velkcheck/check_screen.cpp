// velktsr.cfg's screen positions against our player's own screen: each
// position must land on the mark velkplay draws there (its "Mpx", the codec,
// the times, the status letters ...), or velktsr reads other cells. The
// screen is the one velkplay drew, paused on a silent two-second song
// (VcDrawnSong), read back as characters.
#include <algorithm>

#include "config/ini.h"
#include "tools/velkcheck/check_internal.h"

namespace {

// A read-only view of the drawn screen with rows and columns counted from 1, while the array below
// counts from 0. It keeps a reference, so the VcScreen must outlive it.
struct Screen {
  const VcScreen& s;
  // Cells outside the 25 rows and 80 columns read as blanks.
  char At(int row, int col) const {
    // Positions come from the user's file and can be any value from 0 to 255, so this test keeps
    // such a number from indexing outside the array.
    if (row < 1 || row > 25 || col < 1 || col > 80) return ' ';
    return char(s.ch[row - 1][col - 1]);
  }
  std::string Cells(int row, int col, int count) const {
    std::string t;
    // Cells past column 80 are blanks and never continue on the next row; a count of zero or less
    // gives an empty text.
    for (int i = 0; i < count; ++i) t += At(row, col + i);
    return t;
  }
  std::string Row(int row) const { return Cells(row, 1, 80); }
  // Where `text` stands first (row, column), or false.
  bool Find(const std::string& text, int& row, int& col) const {
    // Rows are searched from the top, each on its own, so a text broken over two rows is not
    // found. Without a match, row and col keep the caller's values.
    for (int r = 1; r <= 25; ++r) {
      const size_t at = Row(r).find(text);
      if (at != std::string::npos) {
        row = r;
        col = int(at) + 1;
        return true;
      }
    }
    return false;
  }
};

std::string NoBlanks(std::string t) {
  t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
  return t;
}

std::string Shown(std::string t) {
  // Line-drawing characters and control bytes become "?" before the trimming, so only real blanks
  // at the end are dropped.
  for (char& c : t)
    if (uint8_t(c) < 32 || uint8_t(c) > 126) c = '?';
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return "\"" + t + "\"";
}

}  // namespace

// Expects a screen that was really drawn: the caller hands one over only after VcDrawPlayerScreen
// succeeded, and the drawn flag is not looked at here.
void VcCheckTsrPositions(const VcIniFile& tsr, const VcScreen& drawn, std::vector<VcFinding>& out) {
  const Screen screen{drawn};
  const char* mpx = "MPXPlay Settings";
  auto has = [&](const char* key) { return VcFindEntry(tsr, mpx, key) != nullptr; };
  // The cast keeps the low 8 bits, the width the table gives these keys: 257 becomes column 1, and
  // no result is negative.
  auto get = [&](const char* key) { return int(uint8_t(IniValueToInt(VcValue(tsr, mpx, key)))); };
  // A finding needs a line even for a key that is not in the file: then it is the section's header
  // line, and 0 without the section, which concerns the whole file.
  auto line = [&](const char* key) {
    const VcEntry* e = VcFindEntry(tsr, mpx, key);
    if (e != nullptr) return e->line;
    const VcBlock* b = VcFindBlock(tsr, mpx);
    return b != nullptr ? b->header : 0;
  };
  auto where = [&](const std::string& mark) {
    int r = 0, c = 0;
    return screen.Find(mark, r, c) ? " (it stands at row " + std::to_string(r) + ", column " + std::to_string(c) + ")"
                                   : std::string();
  };
  auto miss = [&](const char* rowKey, const char* colKey, const std::string& what, const std::string& read,
                  const std::string& mark, const std::string& effect) {
    // The finding points at the column key's line when that key is present, otherwise at the row
    // key's.
    out.push_back({tsr.name, line(colKey != nullptr && has(colKey) ? colKey : rowKey),
                   std::string(rowKey) + (colKey ? std::string("/") + colKey : std::string()) + " miss velkplay's " + what +
                       where(mark) + ": velktsr reads " + read + "; " + effect});
  };

  // The marks velktsr follows the player by: always needed.
  {
    const int r = get("MpxLine"), c = get("MpxCol");
    const std::string cells = screen.Cells(r, c, 3);
    if (cells != "Mpx")
      miss("MpxLine", "MpxCol", "\"Mpx\" mark", Shown(cells), "Mpx", "velktsr never sees the player and shows nothing of it");
  }
  {
    // The codec field must read WAV because the song the player was started on is a WAV file.
    const int r = get("CodecLine"), c = get("CodecCol");
    const std::string cells = screen.Cells(r, c, 3);
    if (cells != "WAV")
      miss("CodecLine", "CodecCol", "codec field", Shown(cells), "WAV",
           "the codec shows other cells, and velktsr cannot tell when the player stops");
  }
  // The player was started paused, so its pause mark must be on the screen. With PauseCheck off
  // the position is not compared.
  if (VcFlagValue(VcValue(tsr, mpx, "PauseCheck"))) {
    const int r = get("PauseLine"), c = get("PauseCol");
    if (screen.At(r, c) != 'P')
      out.push_back({tsr.name, line(has("PauseCol") ? "PauseCol" : "PauseLine"),
                     "PauseLine/PauseCol miss velkplay's pause mark: the cell holds " + Shown(std::string(1, screen.At(r, c))) +
                         " while paused, not \"P\"; velktsr never sees the player paused"});
  }
  // The fields: checked where the settings name them.
  if (has("TimeLine") || has("TimeStartCol") || has("TimeEndCol")) {
    const int r = get("TimeLine"), a = get("TimeStartCol"), b = get("TimeEndCol");
    // TimeEndCol belongs to the field, hence the + 1: columns 10 to 22 are 13 cells. An end before
    // the start gives an empty text and so a finding. Blanks are dropped, so a wider range around
    // the time still passes.
    const std::string cells = NoBlanks(screen.Cells(r, a, b - a + 1));
    if (cells != "00:00.0/00:02")
      miss("TimeLine", "TimeStartCol", "time field", Shown(cells) + " between TimeStartCol and TimeEndCol", "00:00.0/00:02",
           "the time tokens show that");
  }
  if (has("VolLine") || has("VolCol")) {
    const int r = get("VolLine"), c = get("VolCol");
    std::string cells;
    // The field has no end key: it runs to the next vertical line (0xB3 in code page 437) or the
    // screen's edge. Without the cast a signed char would never equal 0xB3.
    for (int col = c; col >= 1 && col <= 80 && uint8_t(screen.At(r, col)) != 0xB3; ++col) cells += screen.At(r, col);
    if (NoBlanks(cells) != "100%")
      miss("VolLine", "VolCol", "volume field", Shown(NoBlanks(cells)), "100%", "the volume token shows that");
  }
  if (has("PLLine") || has("PLCol") || has("PLLen")) {
    const int r = get("PLLine"), c = get("PLCol"), n = get("PLLen");
    // The list holds one song, so the position is 1/1. That fits in 3 cells, so a short PLLen can
    // pass here and is measured separately against 9, the length of 2000/2000.
    const std::string cells = NoBlanks(screen.Cells(r, c, n));
    if (cells != "1/1")
      miss("PLLine", "PLCol", "list position field", Shown(cells) + " in PLLen cells", "1/1", "the position tokens show that");
    else if (n < 9)
      out.push_back({tsr.name, line(has("PLLen") ? "PLLen" : "PLCol"),
                     "PLLen " + std::to_string(n) +
                         " is shorter than velkplay's widest list position (9 cells, 2000/2000); longer positions are cut"});
  }
  if (has("SampLine") || has("SampCol")) {
    // Blanks count here: "44100 Hz St" is exactly 11 cells, so a start one column off already
    // fails.
    const std::string cells = screen.Cells(get("SampLine"), get("SampCol"), 11);
    if (cells != "44100 Hz St")
      miss("SampLine", "SampCol", "sample-rate field", Shown(cells), "44100 Hz St", "the sample-rate token shows that");
  }
  if (has("BrtLine") || has("BrtCol")) {
    const int r = get("BrtLine"), c = get("BrtCol");
    // Two pieces are compared, five cells at the column and five more from 9 columns further; the
    // four cells between them are not looked at.
    if (screen.Cells(r, c, 5) != "16bit" || screen.Cells(r, c + 9, 5) != "44100")
      miss("BrtLine", "BrtCol", "bit-rate field", Shown(screen.Cells(r, c, 8)), "16bit", "the bit-rate token shows nonsense");
  }
  if (has("CpuLine") || has("CpuCol")) {
    const std::string cells = screen.Cells(get("CpuLine"), get("CpuCol"), 8);
    // Only the first three cells are compared; the other five appear in the finding's text alone.
    if (cells.compare(0, 3, "CPU") != 0)
      miss("CpuLine", "CpuCol", "CPU field", Shown(cells), "CPU", "the CPU token shows that");
  }
  if (has("Stat1Line") || has("Stat1Col")) {
    const int r = get("Stat1Line"), c = get("Stat1Col");
    std::string cells;
    for (int p : {0, 2, 4, 6}) cells += screen.Cells(r, c + p, 2);
    if (cells != "RPR1SHEX")
      miss("Stat1Line", "Stat1Col", "first status row (RP R1 SH EX)", Shown(cells) + " as its letters", "RPR1SHEX",
           "the status token ST1 shows the wrong indicators or none");
  }
  if (has("Stat2Line") || has("Stat2Col")) {
    const int r = get("Stat2Line"), c = get("Stat2Col");
    std::string cells;
    // The first four pairs stand four columns apart, with two skipped cells after each; the last
    // two pairs, at 16 and 18, touch. The mark searched for on a miss therefore has two blanks
    // between PA and ST.
    for (int p : {0, 4, 8, 12, 16, 18}) cells += screen.Cells(r, c + p, 2);
    if (cells != "PASTPLNSPRMU")
      miss("Stat2Line", "Stat2Col", "second status row (PA ST PL NS PR MU)", Shown(cells) + " as its letters", "PA  ST",
           "the status token ST2 shows the wrong indicators or none");
  }
  if (has("MeterLine")) {
    int r = 0, c = 0;
    // If "Level" stands nowhere on the screen there is no row to compare with, and nothing is
    // reported.
    if (screen.Find("Level", r, c) && get("MeterLine") != r)
      out.push_back({tsr.name, line("MeterLine"),
                     "MeterLine " + std::to_string(get("MeterLine")) + " misses velkplay's level meter (row " +
                         std::to_string(r) + "); the meter token shows other cells"});
  }
  if (has("InfoLine") || has("InfoStartCol") || has("InfoEndCol")) {
    const int r = get("InfoLine"), a = get("InfoStartCol"), b = get("InfoEndCol");
    std::string cells = screen.Cells(r, a, b - a + 1);
    // The title ends at the first two blanks in a row, so the padding up to InfoEndCol is cut off
    // while single blanks inside a title would stay.
    const size_t twoBlanks = cells.find("  ");
    if (twoBlanks != std::string::npos) cells.resize(twoBlanks);
    if (b < a || cells != "SONG.WAV")
      miss("InfoLine", "InfoStartCol", "song information rows", Shown(cells) + " as the title", "SONG.WAV",
           "the song information tokens show that");
  }
  if (has("FileLine")) {
    const std::string row = screen.Row(get("FileLine"));
    // The row must begin with the dashes in column 1 and hold the song's DOS path somewhere; the
    // path's own column is not checked.
    if (row.find("C:\\SONG.WAV") == std::string::npos || row.compare(0, 6, "----- ") != 0)
      out.push_back({tsr.name, line("FileLine"),
                     "FileLine " + std::to_string(get("FileLine")) + " misses velkplay's file row" + where("----- C:\\") +
                         ": velktsr reads " + Shown(row.substr(0, 40)) + "; the file name, the folder and the list view read other rows"});
  }
}
