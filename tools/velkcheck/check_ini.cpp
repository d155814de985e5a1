// The checks every configuration file gets, by the reader's own rules: line
// ends, headers, keys and values against the table of what the programs
// read; and the lookup of a value as the reader finds it, with its line.
#include <algorithm>
#include <set>

#include "config/ini.h"
#include "platform/dos/dos.h"
#include "tools/velkcheck/check.h"
#include "tools/velkcheck/check_internal.h"

namespace {

// Turns a file into blocks of entries with line numbers, then measures each block against kVcKeys
// and adds findings to a list. VcReadFile has to run first: it fills the lines, the raw bytes, the
// blocks and the two name indexes that the later functions share. VcFindBlock, VcFindEntry and
// VcValue answer lookups through those indexes, while VcKeyOf and VcSectionKnown ask the table
// what may be read. VcCheckIni drives the checks, handing line ends to VcCheckLineEnds and the
// value of each recognised key to VcCheckValue. Parsing sees 255 characters of a line, though the
// stored lines may be longer.
constexpr size_t kLineMax = 255;

// Changes a to z only; other characters, accented letters included, pass through as they are, so
// names that differ in those stay different.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// "#" in a pattern matches a decimal number 1..count without leading zeros.
bool PatternMatch(const std::string& pattern, const std::string& text, uint16_t count, int& number) {
  const std::string p = Upper(pattern), t = Upper(text);
  const size_t hash = p.find('#');
  if (hash == std::string::npos) return p == t;
  const std::string head = p.substr(0, hash), tail = p.substr(hash + 1);
  // At least one character must be left for the number. This also keeps head and tail from
  // overlapping in a short text, and keeps the start position of the tail compare from going below
  // zero.
  if (t.size() <= head.size() + tail.size()) return false;
  if (t.compare(0, head.size(), head) != 0 || t.compare(t.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string digits = t.substr(head.size(), t.size() - head.size() - tail.size());
  // Five digits at most keep std::stoi in range (99999 is the largest it gets). A first digit of 0
  // refuses both "0" and forms such as "07".
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  // Set before the range test, so after a false return `number` may hold a value beyond `count`;
  // use it only when the match succeeded.
  number = std::stoi(digits);
  return number >= 1 && number <= count;
}

}  // namespace

uint64_t VcNameCompares = 0;

std::string VcUpper(const std::string& s) { return Upper(s); }

// Starts from an empty VcIniFile, so nothing of an earlier read survives. When the open fails only
// the name is set, `open` is not set to true, and there are no blocks, not even the one for lines
// above the first header.
bool VcReadFile(const std::string& name, VcIniFile& file) {
  file = VcIniFile();
  file.name = name;
  const DosHandle h = DosOpen(name, kOpenRead);
  if (h == kNoFile) return false;
  file.open = true;
  std::string line;
  // Read wider than the reader does, so that a cut line can be named.
  while (DosReadLine(h, line, 4096)) file.lines.push_back(line);
  // The handle stands at the end after the line pass, so it goes back to the start for a second
  // pass. That one keeps the bytes as they are, because VcCheckLineEnds has to see which
  // characters end each line.
  DosSeek(h, 0, kSeekSet);
  char buffer[4096];
  for (int32_t got; (got = DosRead(h, buffer, sizeof buffer)) > 0;) file.raw.append(buffer, size_t(got));
  DosClose(h);
  // Blocks of sections as the reader sees them.
  VcBlock top;
  // Header 0 marks the block of lines above the first section. It is always blocks[0], so
  // blocks.back() is valid before any header has been met; real headers have line numbers from 1.
  top.header = 0;
  file.blocks.push_back(top);
  for (size_t i = 0; i < file.lines.size(); ++i) {
    // Only the first 255 characters are parsed. A "]" or "=" further right does not count here, so
    // such a line can become a header without an end or no entry at all.
    const std::string text = file.lines[i].substr(0, std::min(file.lines[i].size(), kLineMax));
    const int number = int(i + 1);
    if (!text.empty() && text[0] == '[') {
      VcBlock b;
      b.header = number;
      b.headerText = text;
      const size_t close = text.find(']');
      // The first "]" must be the last character. "[Main]" is valid; "[Main] x" and even "[Main] "
      // with one trailing blank are not. An invalid header still opens a block, so the lines below
      // it are not credited to the section before.
      b.valid = close == text.size() - 1 && close >= 1;
      b.name = close == std::string::npos ? text.substr(1) : text.substr(1, close - 1);
      file.blocks.push_back(b);
      continue;
    }
    const size_t eq = text.find('=');
    // Lines without "=" make no entry, but they stay in file.lines, where the last pass of
    // VcCheckIni looks at them.
    if (eq == std::string::npos) continue;
    // A comment line answers no read, whatever it holds.
    const size_t first = text.find_first_not_of(" \t");
    if (text[first] == ';') continue;
    VcEntry e;
    e.line = number;
    // The key keeps its blanks: "Name =x" gives the key "Name ", which a lookup of "Name" does not
    // find. VcCheckIni relies on this to report the blank. The value loses only trailing blanks
    // and semicolons, so "5 ;" becomes "5" but "5 ; note" stays whole.
    e.key = text.substr(0, eq);
    e.value = text.substr(eq + 1);
    while (!e.value.empty() && (e.value.back() == ' ' || e.value.back() == ';')) e.value.pop_back();
    file.blocks.back().entries.push_back(e);
  }
  // The indexes the lookups go through: the first of each name, as the
  // reader finds it.
  for (size_t i = 0; i < file.blocks.size(); ++i) {
    VcBlock& b = file.blocks[i];
    // Only valid headers enter the section index, so VcFindBlock never returns the top block or
    // one with a broken header. The indexes hold positions in the vectors, so blocks and entries
    // must not be reordered afterwards.
    if (b.header != 0 && b.valid) file.sections.emplace(Upper(b.name), i);
    for (size_t j = 0; j < b.entries.size(); ++j) b.keys.emplace(Upper(b.entries[j].key), j);
  }
  return true;
}

// The pointer leads into file.blocks; it holds only as long as the file object lives and its
// blocks are not changed.
const VcBlock* VcFindBlock(const VcIniFile& file, const std::string& section) {
  const auto at = file.sections.find(Upper(section));
  return at == file.sections.end() ? nullptr : &file.blocks[at->second];
}

const VcEntry* VcFindEntry(const VcIniFile& file, const std::string& section, const std::string& key) {
  const VcBlock* b = VcFindBlock(file, section);
  if (b == nullptr) return nullptr;
  const auto at = b->keys.find(Upper(key));
  return at == b->keys.end() ? nullptr : &b->entries[at->second];
}

// A missing section, a missing key and an empty value all give "". The list check in VcCheckIni
// depends on that, as an empty or a missing name ends a list.
std::string VcValue(const VcIniFile& file, const std::string& section, const std::string& key) {
  const VcEntry* e = VcFindEntry(file, section, key);
  return e ? e->value : std::string();
}

bool VcFlagValue(const std::string& value) { return value == "1" || Upper(value) == "TRUE"; }

// Accepts leading blanks, one sign, then decimal digits or "$" with hex digits: "-12" gives -12,
// "$1F" gives 31, "-$10" gives -16. `number` is 0 unless the result is kVcNumOk, so callers must
// look at the result to tell a real 0 from a failure.
VcNumber VcParseNumber(const std::string& value, int64_t& number) {
  number = 0;
  size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  // Nothing at all is kVcNumEmpty, which VcCheckValue lets pass; blanks alone are a bad number.
  if (i == value.size()) return value.empty() ? kVcNumEmpty : kVcNumBad;
  bool negative = false;
  if (value[i] == '+' || value[i] == '-') negative = value[i++] == '-';
  const bool hex = i < value.size() && value[i] == '$';
  if (hex) ++i;
  const size_t first = i;
  int64_t v = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * (hex ? 16 : 10) + d;
    // Once past 32 bits the value is held at 0x100000000, so a long row of digits cannot overflow
    // int64_t and still fails the range test below.
    if (v > 0xFFFFFFFFll) v = 0x100000000ll;
  }
  // No digit after the sign or "$", as in "-", "$" or "abc".
  if (i == first) return kVcNumBad;
  if (i < value.size()) {
    const char c = value[i];
    // What stopped the digits decides the kind: a blank, a letter or "%" counts as text after a
    // number ("50%", "10ms", and "1F" without "$"), anything else, such as the point in "1.5", as
    // no number.
    const bool unit = c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%';
    return unit ? kVcNumUnits : kVcNumBad;
  }
  if (negative) v = -v;
  // Hex may use all 32 bits, decimal only the signed range: "$FFFFFFFF" is accepted as 4294967295,
  // while the same number written in decimal is an overflow.
  if (hex ? (v > 0xFFFFFFFFll || v < -0xFFFFFFFFll) : (v > 2147483647ll || v < -2147483648ll)) return kVcNumOverflow;
  number = v;
  return kVcNumOk;
}

// The first entry that fits wins, so the order of the table matters: a "*" entry hides later
// entries of the same file that it also covers. "@" stands for the driver's section and "*" for
// any name. `number` has a meaning only when an entry is returned, and is 0 for a key without "#".
const VcKey* VcKeyOf(VcFile file, const std::string& section, const std::string& key, uint8_t lcdType,
                     const std::string& driverSection, int& number) {
  for (size_t i = 0; i < kVcKeyCount; ++i) {
    const VcKey& k = kVcKeys[i];
    if (k.file != file) continue;
    int sectionNumber = 0;
    const std::string s = k.section;
    if (s == "@") {
      if (driverSection.empty() || Upper(section) != Upper(driverSection)) continue;
      // lcdKinds holds one bit for each LCD type: type 3 needs bit 8. 0xFF lets every type
      // through, also those above 7, for which the mask has no bit.
      if (k.lcdKinds != 0xFF && (lcdType > 7 || (k.lcdKinds & (1u << lcdType)) == 0)) continue;
    } else if (s != "*" && !PatternMatch(s, section, k.count, sectionNumber)) {
      continue;
    }
    // The number in a section name is matched but not handed out; the caller gets the key's number
    // only.
    number = 0;
    if (std::string(k.key) == "*" || PatternMatch(k.key, key, k.count, number)) return &k;
  }
  return nullptr;
}

// Looks at section names alone and leaves lcdKinds out, so the driver's section is known even if
// its LCD type reads none of the keys in it. A single "*" section in the table makes every section
// of that file known.
bool VcSectionKnown(VcFile file, const std::string& section, const std::string& driverSection) {
  for (size_t i = 0; i < kVcKeyCount; ++i) {
    const VcKey& k = kVcKeys[i];
    if (k.file != file) continue;
    const std::string s = k.section;
    int n = 0;
    if (s == "*") return true;
    if (s == "@" ? !driverSection.empty() && Upper(section) == Upper(driverSection) : PatternMatch(s, section, k.count, n))
      return true;
  }
  return false;
}

size_t VcEditDistance(const std::string& a, const std::string& b) {
  const std::string x = Upper(a), y = Upper(b);
  // One row of the distance table is enough. Before a cell is overwritten `up` saves its old
  // value, which becomes the diagonal neighbour of the next cell. "Delya" against "Delay" gives 2,
  // since a swap counts as two changes.
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[y.size()];
}

// The real name nearest to `name` among the keys of one section (or the
// sections of one file): close enough to be a slip of the pen.
std::string VcNearest(const std::string& name, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    const size_t d = VcEditDistance(name, c);
    // Only a smaller distance replaces the best one, so among equals the first candidate wins.
    // Without candidates `best` stays empty and the function returns "".
    if (best.empty() || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  // A third of the shorter name, rounded up: two letters swapped in "Delya"
  // are a slip, "0" for "11" is not.
  const size_t most = (std::min(name.size(), best.size()) + 2) / 3;
  return bestDistance <= most ? best : std::string();
}

// The name a pattern stands for when it is offered as the nearest one: with
// the number the user wrote, or 1; "" when that number is out of its range.
static std::string Spelled(const char* pattern, uint16_t count, const std::string& like) {
  std::string p = pattern;
  const size_t hash = p.find('#');
  if (hash == std::string::npos) return p;
  std::string digits;
  // Digits are gathered from the whole of `like`, wherever they stand. With the pattern "Name#"
  // and a count of 8, "Nmae3" gives "Name3", while "Nmae9" gives "" because PatternMatch refuses
  // 9.
  for (char c : like)
    if (c >= '0' && c <= '9') digits += c;
  const std::string name = p.substr(0, hash) + (digits.empty() ? "1" : digits) + p.substr(hash + 1);
  int n = 0;
  return PatternMatch(p, name, count, n) ? name : std::string();
}

void VcCheckLineEnds(const VcIniFile& file, std::vector<VcFinding>& out) {
  const std::string& raw = file.raw;
  // Nothing from the DOS end-of-file character 1Ah onward is looked at. Without that character,
  // find returns npos and the size is the limit.
  const size_t end = std::min(raw.size(), raw.find('\x1a'));
  // npos is never below `end`, so a file without CR, or with CR only after the end mark, counts as
  // LF only.
  const bool anyCr = raw.find('\r') < end;
  if (!anyCr) return;   // LF lines only: read with LF as the line end
  int line = 1;
  for (size_t i = 0; i < end; ++i) {
    // A line is counted at its CR, and an LF right after it is skipped as part of the same end.
    // Any LF that still reaches the other branch therefore stands alone; only the first one is
    // reported.
    if (raw[i] == '\r') {
      ++line;
      if (i + 1 < end && raw[i + 1] == '\n') ++i;
    } else if (raw[i] == '\n') {
      out.push_back({file.name, line,
                     "a line ending in LF alone among CR LF lines; the programs read it and the next line as one line"});
      return;
    }
  }
}

void VcCheckValue(const VcIniFile& file, const VcEntry& e, const VcKey& k, std::vector<VcFinding>& out) {
  const std::string& v = e.value;
  const std::string name = e.key;
  auto add = [&](const std::string& text) { out.push_back({file.name, e.line, text}); };
  switch (k.kind) {
    case kVcText:
      if (v.size() > k.width)
        add(name + " is " + std::to_string(v.size()) + " characters long; only its first " + std::to_string(k.width) +
            " are kept");
      break;
    case kVcFlag:
      if (!v.empty() && !VcFlagValue(v) && v != "0" && Upper(v) != "FALSE")
        add(name + "=" + v + " is not a flag value; it reads as false (only 1 or TRUE are true)");
      break;
    case kVcKeyChar:
      // "#" with a number names a character by its code, and only the low 8 bits are kept: "#300"
      // gives 300 & 255 = 44, "#-1" gives 255. A lone "#" has no number and is reported as well.
      if (!v.empty() && v[0] == '#') {
        int64_t n = 0;
        if (VcParseNumber(v.substr(1), n) != kVcNumOk)
          add(name + "=" + v + ": no number after \"#\"; it reads as character 0");
        else if (n < 0 || n > 255)
          add(name + "=" + v + " is out of 8 bits; it is kept as character " + std::to_string(n & 0xFF));
      } else if (v.size() > 1) {
        add(name + "=" + v + " is more than one character; only \"" + v.substr(0, 1) + "\" is used");
      }
      break;
    case kVcChar:
      if (v.size() > 1)
        add(name + "=" + v + " is more than one character; only \"" + v.substr(0, 1) +
            "\" is used (no \"#\" number form here)");
      break;
    case kVcInt8:
    case kVcInt16:
    // `n` is the number as written and decides whether it fits. Once it parses, the value named in
    // the finding comes from IniValueToInt, cut to the key's width. Empty values and those that do
    // not parse return before that.
    case kVcUInt16: {
      int64_t n = 0;
      switch (VcParseNumber(v, n)) {
        case kVcNumEmpty: return;
        case kVcNumUnits: add(name + "=" + v + " has text after the number; it reads as 0"); return;
        case kVcNumBad: add(name + "=" + v + " is not a number; it reads as 0"); return;
        case kVcNumOverflow: add(name + "=" + v + " is beyond 32 bits; it reads as 0"); return;
        case kVcNumOk: break;
      }
      const int16_t read = IniValueToInt(v);
      if (k.kind == kVcInt8 && (n < 0 || n > 255))
        add(name + "=" + v + " is out of 8 bits (0 to 255); it is kept as " + std::to_string(uint8_t(read)));
      else if (k.kind == kVcInt16 && (n < -32768 || n > 32767))
        add(name + "=" + v + " is out of 16 bits (-32768 to 32767); it is kept as " + std::to_string(read));
      else if (k.kind == kVcUInt16 && (n < 0 || n > 65535))
        add(name + "=" + v + " is out of 16 bits (0 to 65535); it is kept as " + std::to_string(uint16_t(read)));
      break;
    }
  }
}

// Needs a file filled by VcReadFile. Findings are appended in order of the passes, not by line
// number: line ends, long lines, then sections with their keys and lists, and at last lines
// without "=". An empty driverSection means that no section is taken as the driver's when the
// table is searched.
void VcCheckIni(const VcIniFile& file, VcFile kind, const std::string& driverSection, uint8_t lcdType,
                std::vector<VcFinding>& out) {
  auto add = [&](int line, const std::string& text) { out.push_back({file.name, line, text}); };
  VcCheckLineEnds(file, out);
  for (size_t i = 0; i < file.lines.size(); ++i)
    if (file.lines[i].size() > kLineMax)
      add(int(i + 1), "the line is " + std::to_string(file.lines[i].size()) +
                          " characters long; the programs read its first 255 only");
  // Section names the programs read in this file, for the nearest one.
  auto sectionNames = [&](const std::string& like) {
    // Collects each name once, with "@" replaced by the driver's section. "*" is left out because
    // it is no name to offer, and numbered names take the number from `like`.
    std::vector<std::string> names;
    for (size_t i = 0; i < kVcKeyCount; ++i)
      if (kVcKeys[i].file == kind) {
        std::string s = kVcKeys[i].section;
        if (s == "@") s = driverSection;
        if (s == "*") continue;
        s = Spelled(s.c_str(), kVcKeys[i].count, like);
        if (!s.empty() && std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
      }
    return names;
  };
  std::set<std::string, VcNameLess> seen;
  // Each test that fails ends the work on that block, so a bad header gives one finding instead of
  // one more for every line below it.
  for (const VcBlock& b : file.blocks) {
    if (b.header == 0) {
      for (const VcEntry& e : b.entries)
        add(e.line, "\"" + e.key + "\" stands above the first section header; no program reads it");
      continue;
    }
    const std::string& t = b.headerText;
    if (!b.valid) {
      if (t.find(']') == std::string::npos)
        add(b.header, "the header has no \"]\"; it names no section, and its lines are read by nothing");
      else
        add(b.header, "text after \"]\" in the header; it names no section, and its lines are read by nothing");
      continue;
    }
    if (!b.name.empty() && (Blank(b.name.front()) || Blank(b.name.back()))) {
      add(b.header, "blanks inside the brackets of [" + b.name + "]; it is not the section [" +
                        b.name.substr(b.name.find_first_not_of(" \t") == std::string::npos ? 0 : b.name.find_first_not_of(" \t")) +
                        "], and its lines are read by nothing");
      continue;
    }
    const std::string upper = Upper(b.name);
    // The name is taken before the table is asked, so an unknown section given twice is reported
    // first as unknown and then as repeated. Broken headers never get here and take no name.
    if (!seen.insert(upper).second) {
      add(b.header, "[" + b.name + "] given again; only the first such section is read, this one is passed over");
      continue;
    }
    if (!VcSectionKnown(kind, b.name, driverSection)) {
      // Driver sections that LCD does not name may stand beside it unread.
      bool driverSpare = false;
      if (kind == kVcLcd)
        for (const VcEntry& e : b.entries)
          if (Upper(e.key) == "LCDTYPE") driverSpare = true;
      if (driverSpare) continue;
      const std::string near = VcNearest(b.name, sectionNames(b.name));
      add(b.header, "no program reads a section [" + b.name + "]" + (near.empty() ? "" : " (nearest: [" + near + "])") +
                        "; its lines are passed over");
      continue;
    }
    std::set<std::string, VcNameLess> keysHere;
    for (const VcEntry& e : b.entries) {
      // The blank tests come before the table lookup, since a key with blanks would otherwise be
      // reported as unknown and the real cause would stay hidden.
      const std::string& key = e.key;
      // A blank before "=" or inside the key.
      if (!key.empty() && (Blank(key.back()) || Blank(key.front()))) {
        // The second text is the key without its outer blanks: for " Key " the first letter is at
        // 1 and the last at 3, so substr takes 3 + 1 - 1 = 3 characters. A key of blanks only is
        // shown whole.
        add(e.line, "a blank before \"=\" or before the key \"" + key + "\"; the line answers no read of \"" +
                        key.substr(key.find_first_not_of(" \t") == std::string::npos ? 0 : key.find_first_not_of(" \t"),
                                   key.find_last_not_of(" \t") + 1 - std::min(key.size(), key.find_first_not_of(" \t"))) +
                        "\" and is passed over");
        continue;
      }
      if (key.find(' ') != std::string::npos || key.find('\t') != std::string::npos) {
        add(e.line, "a blank inside the key \"" + key + "\"; no program reads such a key, the line is passed over");
        continue;
      }
      int number = 0;
      const VcKey* k = VcKeyOf(kind, b.name, key, lcdType, driverSection, number);
      if (k == nullptr) {
        if (!key.empty() && key[0] == ';') continue;   // a comment holding "="
        // Only keys that this section can really answer are candidates, for the driver's section
        // only those of the current LCD type, so that the name offered would work where the line
        // stands.
        std::vector<std::string> candidates;
        for (size_t i = 0; i < kVcKeyCount; ++i) {
          const VcKey& c = kVcKeys[i];
          int n = 0;
          if (c.file != kind || std::string(c.key) == "*") continue;
          const std::string s = c.section;
          if (s == "@" ? Upper(b.name) == Upper(driverSection) && (c.lcdKinds == 0xFF || (lcdType <= 7 && (c.lcdKinds & (1u << lcdType))))
                       : (s == "*" || PatternMatch(s, b.name, c.count, n)))
            if (const std::string name = Spelled(c.key, c.count, key); !name.empty()) candidates.push_back(name);
        }
        // A key of a list past its end, or read in another section.
        std::string other;
        // 300 replaces the entry's own count here, so a number past the end of a list still finds
        // the key's section. Entries with the key "#" are left out, as they would claim every
        // plain number.
        for (size_t i = 0; i < kVcKeyCount && other.empty(); ++i) {
          const VcKey& c = kVcKeys[i];
          int n = 0;
          const std::string s = c.section;
          if (c.file == kind && s != "@" && s != "*" && std::string(c.key) != "#" && PatternMatch(c.key, key, 300, n))
            other = s;
        }
        const std::string near = VcNearest(key, candidates);
        if (!other.empty() && Upper(other) != Upper(b.name) && other.find('#') == std::string::npos)
          add(e.line, "\"" + key + "\" is read from [" + other + "], not from [" + b.name + "]; here it is passed over");
        else if (kind == kVcLcd && Upper(b.name) == Upper(driverSection))
          add(e.line, "the driver of LCDType " + std::to_string(lcdType) + " reads no key \"" + key + "\"" +
                          (near.empty() ? "" : " (nearest: " + near + ")") + "; it is passed over");
        else
          add(e.line, "no program reads a key \"" + key + "\" in [" + b.name + "]" +
                          (near.empty() ? "" : " (nearest: " + near + ")") + "; it is passed over");
        continue;
      }
      const std::string upperKey = Upper(key);
      // Only keys the table knows reach this set; an unknown key given twice is reported as
      // unknown both times. A repeated key skips VcCheckValue, because its value is not used.
      if (!keysHere.insert(upperKey).second) {
        add(e.line, key + " given again in [" + b.name + "]; the first one is read, this one is passed over");
        continue;
      }
      VcCheckValue(file, e, *k, out);
    }
    // Lists end at their first empty name: entries after it are never read.
    for (size_t i = 0; i < kVcKeyCount; ++i) {
      // Each listHead entry must have "#" in its key: the replace below puts the number there and
      // would throw without it.
      const VcKey& head = kVcKeys[i];
      int n = 0;
      if (head.file != kind || !head.listHead) continue;
      if (std::string(head.section) != "*" && !PatternMatch(head.section, b.name, head.count, n)) continue;
      std::string p = head.key;
      int end = 1;
      // `end` becomes the first number without a value, or count + 1 for a full list. With names
      // 1, 2 and 4 given it stops at 3, so entries numbered 3 or more are reported.
      for (;; ++end) {
        std::string k = p;
        k.replace(k.find('#'), 1, std::to_string(end));
        if (end > head.count || VcValue(file, b.name, k).empty()) break;
      }
      for (const VcEntry& e : b.entries) {
        for (size_t j = 0; j < kVcKeyCount; ++j) {
          const VcKey& member = kVcKeys[j];
          int m = 0;
          if (member.file != kind || std::string(member.section) != std::string(head.section)) continue;
          // Members are all keys of the same table section, not just the names, so other numbered
          // keys past the end are found too. A key without "#" leaves `m` at 0, which is below
          // `end`, and is passed by.
          if (!PatternMatch(member.key, e.key, member.count, m) || m < end) continue;
          std::string last = p;
          last.replace(last.find('#'), 1, std::to_string(end));
          add(e.line, e.key + " comes after the list's end (" + last + " is empty or missing); it is never read");
          break;
        }
      }
    }
  }
  // Lines that look like a key of the section but have no "=".
  const VcBlock* current = nullptr;
  // Moves forward with the lines, never back, which works because the blocks stand in the order of
  // their headers. Broken headers count too, so `current` is the block the line really falls in.
  size_t blockIndex = 0;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const std::string& text = file.lines[i];
    while (blockIndex + 1 < file.blocks.size() && file.blocks[blockIndex + 1].header <= int(i + 1)) ++blockIndex;
    current = &file.blocks[blockIndex];
    if (text.empty() || text[0] == '[' || text[0] == ';' || text.find('=') != std::string::npos) continue;
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    if (text[start] == '[') {
      add(int(i + 1), "a blank before \"[\"; the line is no section header, and the lines after it still belong to the section above");
      continue;
    }
    if (current->header == 0 || !current->valid) continue;
    // The word ends at a blank, a tab or a colon, so "Delay: 5" and "Delay 5" both give "Delay".
    // If none follows, the count is large enough for substr to run to the end of the line.
    const std::string word = text.substr(start, text.find_first_of(" \t:", start) - start);
    int n = 0;
    const VcKey* k = VcKeyOf(kind, current->name, word, lcdType, driverSection, n);
    // An entry with the key "*" fits any word, so plain text in such a section would be reported
    // as a key; those matches are dropped.
    if (k != nullptr && std::string(k->key) != "*")
      add(int(i + 1), "no \"=\" after the key " + word + "; the line is passed over");
  }
}
