// velkweb's request rules: listening address, Host names, the token and its
// cookie, the routes, the press forms and the press rate.
#include "tools/velkweb/web_rules.h"

#include <cctype>

#include "tools/velkview/view_keys.h"

namespace {

// Decides what velkweb answers and what a press means, working on plain strings and a WebConfig.
// The start-up options are parsed into the config first; WebCheck then holds each request against
// it, using the Host, token, cookie and form helpers, and the first rule broken gives the status.
// Only after that is a press body turned into a button code, by the same key table velkview uses,
// and counted by WebRateTake. The functions take no locks, so a caller that shares a WebRate
// between threads must hold its own.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool AllDigits(const std::string& text) {
  // Callers pass the text on to std::stoi, which throws on empty or overflowing input; this test
  // and their length limits must stay ahead of that call.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A dotted IPv4 address: four numbers 0..255.
bool IsIpv4(const std::string& text) {
  int parts = 0;
  size_t at = 0;
  // The <= lets a trailing dot yield one more, empty part, so "1.2.3." is refused by AllDigits and
  // not taken as three numbers.
  while (at <= text.size()) {
    const size_t dot = text.find('.', at);
    const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    if (!AllDigits(part) || part.size() > 3 || std::stoi(part) > 255) return false;
    ++parts;
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return parts == 4;
}

// An IPv6 address as it stands between brackets: hex digits, ':' and '.'
// (an embedded IPv4 tail), at least one ':'.
bool IsIpv6(const std::string& text) {
  // The colon is what keeps out a plain name such as "cafe", which is all hex digits.
  if (text.empty() || text.size() > 45 || text.find(':') == std::string::npos) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  return true;
}

// The address part of a Host header ("name", "1.2.3.4", "[::1]") and its
// port ("" when none).
void SplitHost(const std::string& host, std::string& name, std::string& port) {
  // Starts as the whole header, so a bracket that never closes, or has something other than a port
  // after it, comes back unsplit with no port. "[::1]:8700" gives "[::1]" and "8700"; the brackets
  // stay, and WebHostAllowed compares with them.
  name = host;
  port.clear();
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return;
    name = host.substr(0, close + 1);
    if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
    else if (close + 1 != host.size()) name = host;
    return;
  }
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decode(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both hex digits must be there: "%4" at the end fails, while "%41" gives 4*16+1 = 65, 'A'.
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

// Names are matched exactly, case included. Several may share a code, since the remote knows only
// the code.
struct NamedButton {
  const char* name;
  uint16_t code;
};

// The demo's buttons (velk.map in the menus, mpxplay.map in the player):
// pause and the volume are the player's meaning of Enter, up and down.
constexpr NamedButton kButtons[] = {
    {"up", 0x0101},   {"down", 0x0102},     {"enter", 0x0103},   {"back", 0x0104},    {"next", 0x0105},
    {"previous", 0x0106}, {"pause", 0x0103}, {"volup", 0x0101}, {"voldown", 0x0102},
};

// The phone-pad digit of a letter, as on a telephone's keys.
char PadDigitOf(char c) {
  // The index is the digit itself; 0 and 1 carry no letters, so the search starts at 2. 's' is
  // found in row 7 and gives '7'.
  static const char* const kPad[10] = {"", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
  const char lower = char(std::tolower(static_cast<unsigned char>(c)));
  for (int d = 2; d <= 9; ++d)
    for (const char* p = kPad[d]; *p; ++p)
      if (*p == lower) return char('0' + d);
  return 0;
}

}  // namespace

bool WebParseListen(const std::string& text, WebConfig& config, std::string& error) {
  std::string address, port;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find("]:");
    if (close == std::string::npos) {
      error = "--listen takes ADDR:PORT ([ADDR]:PORT for IPv6), not '" + text + "'";
      return false;
    }
    // For "[::1]:8700" the "]:" is at 4: the address is the 3 characters from 1, the port starts
    // at 6.
    address = text.substr(1, close - 1);
    port = text.substr(close + 2);
    if (!IsIpv6(address)) {
      error = "--listen: '" + address + "' is not an IPv6 address";
      return false;
    }
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      error = "--listen takes ADDR:PORT, not '" + text + "'";
      return false;
    }
    address = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (!IsIpv4(address)) {
      error = "--listen: '" + address + "' is not an IPv4 address (an IPv6 one goes in brackets)";
      return false;
    }
  }
  if (!AllDigits(port) || port.size() > 5 || std::stoi(port) > 65535) {
    error = "--listen: the port is 0 to 65535, not '" + port + "'";
    return false;
  }
  // The config is written only once address and port have both passed, so a refused option leaves
  // it as it was. Port 0 is kept here; velkweb's main puts the bound port in its place before
  // serving, and WebHostAllowed relies on that.
  config.address = address;
  config.port = uint16_t(std::stoi(port));
  // The prefix is enough because the address has already passed as numeric. Without loopback,
  // velkweb's main makes a token when none was given.
  config.loopback = address.rfind("127.", 0) == 0 || address == "::1";
  config.wildcard = address == "0.0.0.0" || address == "::";
  return true;
}

bool WebAddHost(const std::string& name, WebConfig& config, std::string& error) {
  if (name.empty() || name.size() > 253) {
    error = "--host takes a name of 1 to 253 characters";
    return false;
  }
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') {
      error = "--host: '" + name + "' is not a host name (letters, digits, '-' and '.')";
      return false;
    }
  }
  if (config.hostCount >= kWebMostHosts) {
    error = "at most " + std::to_string(kWebMostHosts) + " --host names";
    return false;
  }
  // Stored in lower case because WebHostAllowed lowers the Host header before comparing.
  config.hosts[config.hostCount++] = Lower(name);
  return true;
}

bool WebCleanToken(const std::string& text, std::string& token, std::string& error) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  // Trimming drops the line end of a token file. The result is stored before it is checked, so the
  // caller must not use it when false comes back.
  token = text.substr(first, last - first);
  // These characters need no escaping in a URL or a cookie, and the token is put into both as it
  // stands.
  for (char c : token) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '~' && c != '-') {
      error = "the token holds a character other than A-Z a-z 0-9 . _ ~ -";
      return false;
    }
  }
  if (token.size() < 16 || token.size() > kWebTokenMost) {
    error = "the token is 16 to " + std::to_string(kWebTokenMost) + " characters long, not " +
            std::to_string(token.size());
    return false;
  }
  return true;
}

bool WebHostAllowed(const WebConfig& config, const std::string& hostHeader) {
  std::string name, port;
  SplitHost(Lower(hostHeader), name, port);
  const std::string ours = std::to_string(config.port);
  // A --host name passes with our port or with none. While serving on 8700, "jukebox" and
  // "jukebox:8700" match and "jukebox:9000" does not.
  for (uint8_t i = 0; i < config.hostCount; ++i)
    if (name == config.hosts[i] && (port.empty() || port == ours)) return true;
  if (port != ours) return false;
  const std::string listen = config.address.find(':') != std::string::npos ? "[" + config.address + "]"
                                                                            : config.address;
  if (name == Lower(listen)) return true;
  if (config.loopback && (name == "localhost" || name == "127.0.0.1" || name == "[::1]")) return true;
  // Listening on all addresses, the computer may be reached by any of them, so any numeric address
  // passes. A name still has to come from --host.
  if (config.wildcard) {
    if (IsIpv4(name)) return true;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']' && IsIpv6(name.substr(1, name.size() - 2)))
      return true;
  }
  return false;
}

bool WebTokenEquals(const std::string& given, const std::string& secret) {
  // Every byte of `given` is looked at whatever it holds; the secret is
  // read round so its length is never walked past.
  if (secret.empty()) return false;
  // The length flag is needed because the secret is read round: "abab" against "ab" differs in no
  // byte, and only this bit keeps them unequal. Nothing below can clear it.
  unsigned diff = given.size() == secret.size() ? 0u : 1u;
  for (size_t i = 0; i < given.size(); ++i)
    diff |= unsigned(static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(secret[i % secret.size()]));
  return diff == 0;
}

std::string WebCookieValue(const std::string& header) {
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    size_t from = at;
    while (from < end && header[from] == ' ') ++from;
    const size_t eq = header.find('=', from);
    // An '=' past the end belongs to a later cookie, as in "a; b=1", where "a" has none of its
    // own.
    if (eq != std::string::npos && eq < end && header.compare(from, eq - from, kWebCookie) == 0 &&
        eq - from == sizeof kWebCookie - 1) {
      size_t to = end;
      while (to > eq + 1 && header[to - 1] == ' ') --to;
      return header.substr(eq + 1, to - eq - 1);
    }
    at = end + 1;
  }
  return "";
}

// False covers a missing name, a name given twice and a broken escape alike: "b=up&b=down" is
// refused, not settled by order. The value may already have been written by then, so it counts
// only on true.
bool WebFormValue(const std::string& form, const std::string& name, std::string& value) {
  bool found = false;
  size_t at = 0;
  while (at <= form.size()) {
    size_t end = form.find('&', at);
    if (end == std::string::npos) end = form.size();
    const std::string pair = form.substr(at, end - at);
    const size_t eq = pair.find('=');
    std::string key;
    if (!Decode(pair.substr(0, eq), key)) return false;
    if (key == name) {
      if (found) return false;
      if (!Decode(eq == std::string::npos ? "" : pair.substr(eq + 1), value)) return false;
      found = true;
    }
    if (end == form.size()) break;
    at = end + 1;
  }
  return found;
}

WebVerdict WebCheck(const WebConfig& config, const WebRequest& request) {
  WebVerdict v;
  // The route is set before any check because the caller reads it from the verdict, but an unknown
  // path is answered with 404 only after Host and token have passed.
  if (request.path == "/") v.route = WebRoute::kPage;
  else if (request.path == "/events") v.route = WebRoute::kEvents;
  else if (request.path == "/press") v.route = WebRoute::kPress;
  if (request.headerBytes > kWebMostRequestBytes) {
    v.status = 431;
    v.why = "The request's headers are over 8 KB";
    return v;
  }
  if (!WebHostAllowed(config, request.host)) {
    v.status = 403;
    v.why = "This jukebox does not answer to that host name (start velkweb with --host NAME for another)";
    return v;
  }
  if (config.tokenNeeded) {
    std::string given;
    const bool inQuery = request.query.find("token=") != std::string::npos;
    // A token in the query goes before the cookie. One that is doubled or badly escaped becomes a
    // character no accepted token can hold, so it ends as a wrong token (403) and not as a missing
    // one (401).
    if (inQuery && !WebFormValue(request.query, "token", given)) given = "\x01";
    if (!inQuery) given = WebCookieValue(request.cookie);
    if (given.empty()) {
      v.status = 401;
      v.why = "This jukebox needs its token: open the address velkweb printed, with ?token=...";
      return v;
    }
    if (!WebTokenEquals(given, config.token)) {
      v.status = 403;
      v.why = "The token is not this jukebox's";
      return v;
    }
    // Only a token from the query needs storing; one from the cookie is already in the browser.
    v.setCookie = inQuery;
  }
  if (v.route == WebRoute::kNone) {
    v.status = 404;
    v.why = "Nothing here";
    return v;
  }
  if (v.route == WebRoute::kPress) {
    if (request.method != "POST") {
      v.status = 405;
      v.why = "A press is sent with POST";
      return v;
    }
    // A press comes from the page itself: its own header, and no other site
    // as its origin.
    const std::string self = "http://" + Lower(request.host);
    // Origin and Sec-Fetch-Site are judged only when sent, as not every client sends them; the
    // page's own header is required in any case. The origin includes the port, as does the Host
    // header it is compared with.
    if (!request.pressHeader || (!request.origin.empty() && Lower(request.origin) != self) ||
        (!request.fetchSite.empty() && request.fetchSite != "same-origin")) {
      v.status = 403;
      v.why = "A press comes only from velkweb's own page";
      return v;
    }
  } else if (request.method != "GET" && request.method != "HEAD") {
    v.status = 405;
    v.why = "Only GET here";
    return v;
  }
  return v;
}

uint16_t WebPressCode(const std::string& form, std::string& error) {
  std::string value;
  if (WebFormValue(form, "b", value)) {
    // Scan code 0 matches no arrow row, so the character alone decides: "5" gives 0135h, "8" gives
    // 0101h, up.
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') return ViewButtonOfKey(0, uint8_t(value[0]));
    for (const NamedButton& b : kButtons)
      if (value == b.name) return b.code;
    error = "No button '" + value.substr(0, 32) + "' on the remote";
    return 0;
  }
  if (WebFormValue(form, "key", value)) {
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') return ViewButtonOfKey(0, uint8_t(value[0]));
    // A letter presses the digit it stands on: 'k' becomes '5' and 0135h, 'a' becomes '2' and so
    // 0102h, the code of down.
    const char digit = value.size() == 1 ? PadDigitOf(value[0]) : 0;
    if (digit != 0) return ViewButtonOfKey(0, uint8_t(digit));
    error = "A key is one letter or digit";
    return 0;
  }
  error = "A press names its button (b=down) or its key (key=a)";
  return 0;
}

bool WebRateTake(WebRate& rate, uint64_t nowUs) {
  // The oldest of the last kWebMostPressesASecond presses is where the next
  // one goes: within a second of it, the press waits.
  if (rate.taken >= kWebMostPressesASecond && nowUs - rate.at[rate.next] < 1000000) return false;
  // Only a granted press is written, so refused ones do not lengthen the wait. With a limit of 20,
  // presses 1 to 20 fill slots 0 to 19 and the 21st is measured against slot 0: refused 0.4 s
  // after it, granted from a full second on.
  rate.at[rate.next] = nowUs;
  rate.next = uint8_t((rate.next + 1) % kWebMostPressesASecond);
  // Stops at the limit: it only tells whether the slot at next holds a real time yet.
  if (rate.taken < kWebMostPressesASecond) ++rate.taken;
  return true;
}
