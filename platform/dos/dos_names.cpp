// 8.3 names and DOS path parsing, pure: nothing of the host or the drives.
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// FNV-1a, 32 bits, over the host name and, for the rare rehash after a clash,
// "~" and the attempt number in decimal.
uint32_t NameHash(std::string_view hostName, uint32_t attempt) {
  uint32_t h = 2166136261u;
  auto add = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 16777619u;
    }
  };
  add(hostName);
  if (attempt > 0) {
    add("~");
    add(std::to_string(attempt));
  }
  return h;
}

// The base letters of the accented Latin letters U+00C0..U+00FF and
// U+0100..U+017F, one character each; a digit stands for two letters (see
// kPairs) and "." for no letter (the signs x and /).
constexpr char kLatin1Base[] =
    "AAAAAA0CEEEEIIIIDNOOOOO.OUUUUY12"
    "AAAAAA0CEEEEIIIIDNOOOOO.OUUUUY1Y";
constexpr char kLatinExtABase[] =
    "AAAAAA" "CCCCCCCC" "DDDD" "EEEEEEEEEE" "GGGGGGGG" "HHHH" "IIIIIIIIII" "33" "JJ" "KKK" "LLLLLLLLLL"
    "NNNNNNNNN" "OOOOOO" "44" "RRRRRR" "SSSSSSSS" "TTTTTT" "UUUUUUUUUUUU" "WW" "YYY" "ZZZZZZ" "S";
static_assert(sizeof kLatin1Base - 1 == 64 && sizeof kLatinExtABase - 1 == 128);
// Ae, Thorn, sharp s (SS: what it upper-cases to, and what German writes
// for it without the letter), IJ, OE.
constexpr const char* kPairs[] = {"AE", "TH", "SS", "IJ", "OE"};

// What code point `cp` (from U+0080) folds to: its base letters, "" for a
// combining accent (U+0300..U+036F, left out), nullptr for anything else.
const char* LatinBase(uint32_t cp, char (&one)[2]) {
  char c = 0;
  if (cp >= 0xC0 && cp <= 0xFF) {
    c = kLatin1Base[cp - 0xC0];
  } else if (cp >= 0x100 && cp <= 0x17F) {
    c = kLatinExtABase[cp - 0x100];
  } else if (cp >= 0x218 && cp <= 0x21B) {
    c = cp < 0x21A ? 'S' : 'T';   // S and T with comma below (Romanian)
  } else if (cp >= 0x300 && cp <= 0x36F) {
    return "";
  }
  if (c == 0 || c == '.') return nullptr;
  if (c >= '0' && c <= '9') return kPairs[c - '0'];
  one[0] = c;
  one[1] = '\0';
  return one;
}

}  // namespace

char DosUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string DosUpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = DosUpper(c);
  return out;
}

// A character DOS allows in a file name (after upper-casing).
bool DosNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// Whether `name` is a valid 8.3 name as a program may write it (either case).
bool DosValidName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base) if (!DosNameChar(DosUpper(c))) return false;
  for (char c : ext) if (!DosNameChar(DosUpper(c))) return false;
  return true;
}

std::string DosFoldLatin(std::string_view hostName) {
  std::string out;
  out.reserve(hostName.size());
  for (size_t i = 0; i < hostName.size();) {
    const unsigned char b = static_cast<unsigned char>(hostName[i]);
    const unsigned char next = i + 1 < hostName.size() ? static_cast<unsigned char>(hostName[i + 1]) : 0;
    // Every letter folded lies in U+0080..U+07FF: two bytes in UTF-8.
    if (b >= 0xC2 && b <= 0xDF && (next & 0xC0) == 0x80) {
      const uint32_t cp = (uint32_t(b & 0x1F) << 6) | (next & 0x3F);
      char one[2];
      if (const char* base = LatinBase(cp, one)) {
        out += base;
        i += 2;
        continue;
      }
    }
    out.push_back(char(b));
    ++i;
  }
  return out;
}

// The short form of a host name that does not fit 8.3: up to three valid
// characters of its base, "~", four base-36 digits of the name's hash, and
// the first three valid characters after the extension dot (the last dot that
// is not the first character), e.g. "01 Song.flac" -> "01S~xxxx.FLA". The
// characters are those of the name with its accented Latin letters folded
// ("Ärger Live.mp3" -> "ARG~xxxx.MP3"); the hash is of the host name itself.
std::string DosHashedName(std::string_view hostName, uint32_t attempt) {
  const std::string folded = DosFoldLatin(hostName);
  const std::string_view name = folded;
  size_t dot = name.rfind('.');
  if (dot == 0) dot = std::string_view::npos;
  const std::string_view base = name.substr(0, dot);
  std::string out;
  for (char c : base) {
    if (out.size() == 3) break;
    const char u = DosUpper(c);
    if (DosNameChar(u)) out.push_back(u);
  }
  out.push_back('~');
  uint32_t h = NameHash(hostName, attempt) % (36u * 36u * 36u * 36u);
  char digits[4];
  for (int i = 3; i >= 0; --i) {
    const uint32_t d = h % 36;
    digits[i] = char(d < 10 ? '0' + d : 'A' + d - 10);
    h /= 36;
  }
  out.append(digits, 4);
  if (dot != std::string_view::npos) {
    std::string ext;
    for (char c : name.substr(dot + 1)) {
      if (ext.size() == 3) break;
      const char u = DosUpper(c);
      if (DosNameChar(u)) ext.push_back(u);
    }
    if (!ext.empty()) out += "." + ext;
  }
  return out;
}

// A host name that is a valid 8.3 name keeps itself, upper-cased. Leading
// dots and bytes outside ASCII never fit.
bool DosNameFits(std::string_view hostName) {
  return !hostName.empty() && hostName[0] != '.' && DosValidName(hostName);
}

// A name in the 11-character form DOS compares: base padded to 8, extension
// padded to 3. "." and ".." are bases of their own.
void DosNameToFcb(std::string_view name, char out[11]) {
  std::memset(out, ' ', 11);
  if (name == "." || name == "..") {
    std::memcpy(out, name.data(), name.size());
    return;
  }
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  for (size_t i = 0; i < base.size() && i < 8; ++i) out[i] = base[i];
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) out[8 + i] = ext[i];
  }
}

// A search pattern in the same form: "*" fills the rest of its part with "?",
// and "?" matches any character there, a padding blank included.
void DosPatternToFcb(std::string_view pattern, char out[11]) {
  const std::string p = DosUpperText(pattern);
  if (p == "." || p == "..") {
    DosNameToFcb(p, out);
    return;
  }
  std::memset(out, ' ', 11);
  auto fill = [](std::string_view part, char* dst, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::memset(dst + i, '?', width - i);
        return;
      }
      dst[i] = part[i];
    }
  };
  const size_t dot = p.find('.');
  fill(std::string_view(p).substr(0, dot), out, 8);
  if (dot != std::string::npos) fill(std::string_view(p).substr(dot + 1), out + 8, 3);
}

bool DosFcbMatch(const char pattern[11], std::string_view name) {
  char n[11];
  DosNameToFcb(name, n);
  for (int i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != n[i]) return false;
  }
  return true;
}
std::vector<std::string> DosShortNames(const std::vector<std::string>& hostNames) {
  const size_t n = hostNames.size();
  std::vector<std::string> shortNames(n);
  std::unordered_set<std::string> taken;
  taken.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    if (!DosNameFits(hostNames[i])) continue;
    std::string name = DosUpperText(hostNames[i]);
    if (taken.insert(name).second) shortNames[i] = std::move(name);
  }
  // A name that fits once its accented Latin letters are folded takes the
  // folded name when no name that fits as it is holds it (of two that fold
  // alike, the first in byte order).
  for (size_t i = 0; i < n; ++i) {
    if (!shortNames[i].empty()) continue;
    const std::string folded = DosFoldLatin(hostNames[i]);
    if (folded == hostNames[i] || !DosNameFits(folded)) continue;
    std::string name = DosUpperText(folded);
    if (taken.insert(name).second) shortNames[i] = std::move(name);
  }
  for (size_t i = 0; i < n; ++i) {
    if (!shortNames[i].empty()) continue;
    for (uint32_t attempt = 0;; ++attempt) {
      std::string name = DosHashedName(hostNames[i], attempt);
      if (taken.insert(name).second) {
        shortNames[i] = std::move(name);
        break;
      }
    }
  }
  return shortNames;
}

bool DosPathDrive(std::string_view path, uint8_t currentDrive, uint8_t& drive, std::string_view& rest) {
  drive = currentDrive;
  rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = DosUpper(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    drive = uint8_t(letter - 'A');
    rest.remove_prefix(2);
  }
  return true;
}

bool DosPathAbsolute(std::string_view rest) { return !rest.empty() && (rest[0] == '\\' || rest[0] == '/'); }

void DosPathParts(std::string_view rest, std::vector<std::string>& parts) {
  if (DosPathAbsolute(rest)) parts.clear();
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = rest.size();
    std::string_view part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // DOS reads "NAME." as "NAME".
    if (part.find_first_not_of('.') != std::string_view::npos) {
      while (part.back() == '.') part.remove_suffix(1);
    }
    parts.emplace_back(part);
  }
}
