// velkweb's rules for every request, apart from the HTTP library and the
// machine: where it listens, which Host names it answers, the token and its
// cookie, which paths and methods there are, the form of a press and how
// many presses a second it takes. Plain functions over fixed records, so the
// program, its tests and the fuzz target judge a request the same way.
//
// Safe by default: on a loopback address no token is needed unless --token
// names one; on any other address a token is needed (one of --token FILE,
// else a random one the program prints with its URL). The token comes with
// the first visit as ?token=... and is then carried in an HttpOnly
// SameSite=Strict cookie; it is compared in constant time. The Host header
// must be the listening address (on loopback also localhost and 127.0.0.1,
// on a wildcard address any address literal, which no rebinding web page can
// send) or a name given with --host, so that a page of another site whose
// name points here cannot read or press anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kWebMostRequestBytes = 8192;   // request line and headers; the body likewise
constexpr uint8_t kWebMostStreams = 16;        // pages open at once
constexpr uint8_t kWebMostPressesASecond = 20;
constexpr uint8_t kWebMostHosts = 8;           // --host names
constexpr size_t kWebTokenMost = 128;
constexpr char kWebCookie[] = "velkweb";
// The header the page's presses carry: a page of another site cannot send it
// without a CORS preflight, which velkweb never grants.
constexpr char kWebPressHeader[] = "X-Velkweb";

struct WebConfig {
  std::string address = "127.0.0.1";  // as given (an IPv6 address without brackets)
  uint16_t port = 8700;
  bool loopback = true;                // 127.0.0.0/8 or ::1
  bool wildcard = false;               // 0.0.0.0 or ::
  bool tokenNeeded = false;
  std::string token;
  std::string hosts[kWebMostHosts];    // --host names, lower case
  uint8_t hostCount = 0;
};

// "ADDR:PORT" ("[::1]:8700" for IPv6) into `config` (address, port,
// loopback, wildcard); false with a message. Port 0: any free port.
bool WebParseListen(const std::string& text, WebConfig& config, std::string& error);
// A --host name (letters, digits, '-' and '.'); false with a message.
bool WebAddHost(const std::string& name, WebConfig& config, std::string& error);
// A token as read from a file: surrounding blanks and the line end dropped;
// 16 to 128 characters of A-Z a-z 0-9 . _ ~ - (safe in a URL and a cookie).
bool WebCleanToken(const std::string& text, std::string& token, std::string& error);

// Whether the Host header names this server.
bool WebHostAllowed(const WebConfig& config, const std::string& host);
// Equal, in a time that depends only on the length of `given` and `secret`'s
// length, never on where they first differ.
bool WebTokenEquals(const std::string& given, const std::string& secret);
// The value of the cookie `kWebCookie` in a Cookie header; "" when none.
std::string WebCookieValue(const std::string& cookieHeader);
// The value of `name` in a query or form text ("a=1&b=2"), percent- and
// plus-decoded; false when it is not there once and only once, or is not
// well formed.
bool WebFormValue(const std::string& form, const std::string& name, std::string& value);

enum class WebRoute : uint8_t { kPage, kEvents, kPress, kNone };

// What the program knows of a request before it is routed.
struct WebRequest {
  std::string method;
  std::string path;          // without the query
  std::string query;         // after '?', "" when none
  std::string host;
  std::string cookie;
  std::string origin;        // "" when not sent
  std::string fetchSite;     // Sec-Fetch-Site, "" when not sent
  bool pressHeader = false;  // kWebPressHeader was sent
  size_t headerBytes = 0;    // request line and headers
};

struct WebVerdict {
  int status = 0;            // 0: go on to the route; else the refusal
  const char* why = "";      // the refusal's one line
  WebRoute route = WebRoute::kNone;
  bool setCookie = false;    // the token came in the query: carry it in the cookie
};

WebVerdict WebCheck(const WebConfig& config, const WebRequest& request);

// The button code a press form names: "b=NAME" (0-9, up, down, enter, back,
// next, previous, pause, volup, voldown) or "key=C" (a letter, pressed as
// the phone-pad digit that carries it, or a digit); 0 with a message.
uint16_t WebPressCode(const std::string& form, std::string& error);

// The presses of the last second (host microseconds), as a ring.
struct WebRate {
  uint64_t at[kWebMostPressesASecond] = {};
  uint8_t next = 0;
  uint8_t taken = 0;
};
// Takes one press at `nowUs`; false (and nothing taken) when
// kWebMostPressesASecond were taken in the second before.
bool WebRateTake(WebRate& rate, uint64_t nowUs);
