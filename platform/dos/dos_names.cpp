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

// The short form of a host name that does not fit 8.3: up to three valid
// characters of its base, "~", four base-36 digits of the name's hash, and
// the first three valid characters after the extension dot (the last dot that
// is not the first character), e.g. "01 Song.flac" -> "01S~xxxx.FLA".
std::string DosHashedName(std::string_view hostName, uint32_t attempt) {
  size_t dot = hostName.rfind('.');
  if (dot == 0) dot = std::string_view::npos;
  const std::string_view base = hostName.substr(0, dot);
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
    for (char c : hostName.substr(dot + 1)) {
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
