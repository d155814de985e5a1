// libFuzzer target for velkweb's request rules (tools/velkweb/web_rules.h).
// The input's first byte chooses the server (loopback without a token,
// loopback with one, a wildcard address with one, a LAN address with a
// --host name); then lines: method, target (path and query), Host, Cookie,
// Origin, Sec-Fetch-Site, whether the press header came, and the rest the
// body. A request let through has a Host the server answers, the token when
// one is needed, and a press is a POST with the page's header; a press form
// gives a known button or a reason; the press rate never lets more than 20
// through in any second; a listen text that parses parses again the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/velkweb/web_rules.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "velkweb_fuzz: %s\n", what);
  std::abort();
}

constexpr char kSecret[] = "0123456789abcdefXYZ";

WebConfig Server(uint8_t choice) {
  WebConfig c;
  std::string error;
  switch (choice % 4) {
    case 0: WebParseListen("127.0.0.1:8700", c, error); break;
    case 1: WebParseListen("127.0.0.1:8700", c, error); c.token = kSecret; break;
    case 2: WebParseListen("0.0.0.0:8700", c, error); c.token = kSecret; break;
    default:
      WebParseListen("192.168.1.5:8700", c, error);
      WebAddHost("jukebox.local", c, error);
      c.token = kSecret;
      break;
  }
  c.tokenNeeded = !c.token.empty();
  return c;
}

bool KnownButton(uint16_t code) { return (code >= 0x0101 && code <= 0x0106) || (code >= 0x0130 && code <= 0x0139); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const WebConfig config = Server(data[0]);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < 7) {
    const size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) {
      at = text.size();
      break;
    }
    at = nl + 1;
  }
  lines.resize(7);
  const std::string body = at < text.size() ? text.substr(at) : "";

  WebRequest r;
  r.method = lines[0];
  const size_t q = lines[1].find('?');
  r.path = lines[1].substr(0, q);
  if (q != std::string::npos) r.query = lines[1].substr(q + 1);
  r.host = lines[2];
  r.cookie = lines[3];
  r.origin = lines[4];
  r.fetchSite = lines[5];
  r.pressHeader = !lines[6].empty();
  r.headerBytes = text.size() - body.size();
  const WebVerdict v = WebCheck(config, r);
  if (v.status == 0) {
    if (!WebHostAllowed(config, r.host)) Fail("let through with a Host the server does not answer");
    if (r.headerBytes > kWebMostRequestBytes) Fail("let through over 8 KB");
    if (v.route == WebRoute::kNone) Fail("let through to no route");
    if (config.tokenNeeded) {
      std::string given;
      const bool queried = WebFormValue(r.query, "token", given);
      if (!(queried && given == kSecret) && WebCookieValue(r.cookie) != kSecret) Fail("let through without the token");
      if (v.setCookie && !(queried && given == kSecret)) Fail("a cookie set from no token in the query");
    }
    if (v.route == WebRoute::kPress && (r.method != "POST" || !r.pressHeader)) Fail("a press that is no page POST");
  } else if (v.status < 400 || v.status > 431 || v.why == nullptr || v.why[0] == '\0') {
    Fail("a refusal without its status or line");
  }
  if (WebCookieValue(r.cookie).find(';') != std::string::npos) Fail("a cookie value holds ';'");

  std::string error;
  const uint16_t code = WebPressCode(body, error);
  if (code != 0 && (!KnownButton(code) || !error.empty())) Fail("a press of no button, or with a reason");
  if (code == 0 && error.empty()) Fail("a refused press without a reason");

  WebConfig listened;
  if (WebParseListen(lines[1], listened, error)) {
    const std::string again = (listened.address.find(':') != std::string::npos ? "[" + listened.address + "]"
                                                                                : listened.address) +
                              ":" + std::to_string(listened.port);
    WebConfig twice;
    if (!WebParseListen(again, twice, error) || twice.address != listened.address || twice.port != listened.port ||
        twice.loopback != listened.loopback)
      Fail("a listen address that does not parse again the same");
  }

  // The body's bytes as the gaps between presses (in ms, doubled): no
  // second ever holds more than 20 presses taken.
  WebRate rate;
  std::vector<uint64_t> taken;
  uint64_t now = 5000000;
  for (unsigned char gap : body) {
    now += uint64_t(gap) * 2000;
    if (WebRateTake(rate, now)) taken.push_back(now);
    if (taken.size() > kWebMostPressesASecond && now - taken[taken.size() - 1 - kWebMostPressesASecond] < 1000000)
      Fail("more than 20 presses in a second");
  }
  return 0;
}
