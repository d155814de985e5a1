// velkweb's request rules on tables of cases: the listening address, the
// Host names answered, the token's comparison and cookie, form values, the
// press forms and their button codes, the verdict of whole requests, and the
// press rate's ring.
#include "tools/velkweb/web_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the config from a listen text through WebParseListen itself, so the tests below get their
// address, port and loopback or wildcard flags the way the parser sets them. A text that doesn't
// parse fails the test but still hands back the config.
WebConfig Listening(const std::string& listen) {
  WebConfig c;
  std::string error;
  EXPECT_TRUE(WebParseListen(listen, c, error)) << error;
  return c;
}

TEST(WebRulesTest, ListenAddresses) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    uint16_t port;
    bool loopback, wildcard;
  };
  const Case cases[] = {
      {"127.0.0.1:8700", true, "127.0.0.1", 8700, true, false},
      {"127.0.0.2:1", true, "127.0.0.2", 1, true, false},
      {"0.0.0.0:0", true, "0.0.0.0", 0, false, true},
      {"192.168.1.5:65535", true, "192.168.1.5", 65535, false, false},
      {"[::1]:8700", true, "::1", 8700, true, false},
      {"[::]:80", true, "::", 80, false, true},
      {"127.0.0.1:65536", false, "", 0, false, false},
      {"127.0.0.1:", false, "", 0, false, false},
      {"127.0.0.1", false, "", 0, false, false},
      {"256.0.0.1:80", false, "", 0, false, false},
      {"1.2.3:80", false, "", 0, false, false},
      {"localhost:80", false, "", 0, false, false},
      {"::1:80", false, "", 0, false, false},
      {"[::1]80", false, "", 0, false, false},
      {"1.2.3.4:-1", false, "", 0, false, false},
  };
  for (const Case& c : cases) {
    WebConfig config;
    std::string error;
    // This one is an ASSERT because the checks below depend on the outcome: the fields of a config
    // are compared just for a text that parsed, the message for one that didn't.
    ASSERT_EQ(WebParseListen(c.text, config, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(config.address, c.address) << c.text;
    EXPECT_EQ(config.port, c.port) << c.text;
    EXPECT_EQ(config.loopback, c.loopback) << c.text;
    EXPECT_EQ(config.wildcard, c.wildcard) << c.text;
  }
}

TEST(WebRulesTest, HostNamesAnswered) {
  WebConfig loop = Listening("127.0.0.1:8700");
  WebConfig any = Listening("0.0.0.0:8700");
  WebConfig lan = Listening("192.168.1.5:8700");
  std::string error;
  // Added in mixed case and asked for below in lower and upper case, so the match must ignore
  // case. The two refused names go to the same config, whose rows then show what it answers.
  ASSERT_TRUE(WebAddHost("Jukebox.local", lan, error));
  EXPECT_FALSE(WebAddHost("evil.example/x", lan, error));
  EXPECT_FALSE(WebAddHost("", lan, error));
  struct Case {
    const WebConfig* config;
    const char* host;
    bool allowed;
  };
  const Case cases[] = {
      {&loop, "127.0.0.1:8700", true},
      {&loop, "localhost:8700", true},
      {&loop, "LOCALHOST:8700", true},
      {&loop, "[::1]:8700", true},
      {&loop, "127.0.0.1:8701", false},   // another port: another server
      {&loop, "127.0.0.1", false},
      {&loop, "evil.example:8700", false},  // a rebinding page's own name
      {&loop, "", false},
      {&loop, "127.0.0.1:8700 ", false},
      {&any, "192.168.1.5:8700", true},   // any address literal of a wildcard listen
      {&any, "[fe80::1]:8700", true},
      {&any, "jukebox.local:8700", false},
      {&any, "1.2.3.4.5:8700", false},
      {&any, "localhost:8700", false},
      {&lan, "192.168.1.5:8700", true},
      {&lan, "192.168.1.6:8700", false},
      {&lan, "jukebox.local:8700", true},
      {&lan, "jukebox.local", true},
      {&lan, "JUKEBOX.LOCAL:8700", true},
      {&lan, "jukebox.local:9", false},
      {&lan, "jukebox.local.evil.example:8700", false},
      {&lan, "127.0.0.1:8700", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WebHostAllowed(*c.config, c.host), c.allowed) << c.host;
}

TEST(WebRulesTest, TokensCookiesAndFormValues) {
  // Sixteen characters. The wrong ones are empty, one short, one long, different in the case of
  // the first letter, different in the last letter, and the secret twice over, so neither a prefix
  // nor a partial match may pass.
  const std::string secret = "abcdefghijklmnop";
  EXPECT_TRUE(WebTokenEquals(secret, secret));
  for (const std::string& wrong : {std::string(""), std::string("abcdefghijklmno"), std::string("abcdefghijklmnopq"),
                                   std::string("Abcdefghijklmnop"), std::string("abcdefghijklmnoq"),
                                   std::string("abcdefghijklmnopabcdefghijklmnop")})
    EXPECT_FALSE(WebTokenEquals(wrong, secret)) << wrong;
  // Two empty strings are equal as text but not as tokens, so a missing token can't match an unset
  // one.
  EXPECT_FALSE(WebTokenEquals("", ""));

  std::string token, error;
  // Blanks and the line end around the token are dropped, as a token read from a file ends in a
  // newline.
  EXPECT_TRUE(WebCleanToken("  0123456789abcdef-_.~\r\n", token, error));
  EXPECT_EQ(token, "0123456789abcdef-_.~");
  EXPECT_FALSE(WebCleanToken("0123456789abcde", token, error));        // 15
  EXPECT_FALSE(WebCleanToken("0123456789abcdef;x", token, error));     // not for a cookie
  EXPECT_FALSE(WebCleanToken(std::string(129, 'a'), token, error));

  EXPECT_EQ(WebCookieValue("velkweb=abc"), "abc");
  EXPECT_EQ(WebCookieValue("a=1; velkweb=abc; b=2"), "abc");
  // The cookie's name must match whole, neither as the end nor as the start of a longer one. An
  // absent cookie and an empty one both come back as an empty string.
  EXPECT_EQ(WebCookieValue("xvelkweb=abc; velkwebx=d"), "");
  EXPECT_EQ(WebCookieValue("velkweb="), "");
  EXPECT_EQ(WebCookieValue(""), "");

  std::string value;
  EXPECT_TRUE(WebFormValue("b=down", "b", value));
  EXPECT_EQ(value, "down");
  // %41 is the byte 41h, "A", and the plus is a space, which gives "A b".
  EXPECT_TRUE(WebFormValue("x=1&key=%41+b", "key", value));
  EXPECT_EQ(value, "A b");
  EXPECT_FALSE(WebFormValue("b=1&b=2", "b", value));   // twice is no answer
  EXPECT_FALSE(WebFormValue("b=%4", "b", value));
  EXPECT_FALSE(WebFormValue("b=%zz", "b", value));
  EXPECT_FALSE(WebFormValue("bb=1", "b", value));
  // A name without "=" is present with an empty value, so the result tells whether the field was
  // there and the value alone does not.
  EXPECT_TRUE(WebFormValue("b", "b", value));
  EXPECT_EQ(value, "");
}

TEST(WebRulesTest, PressFormsAndTheirButtons) {
  struct Case {
    const char* form;
    uint16_t code;
  };
  // Code 0 means no press. A digit gives 0130h plus itself, as 5 gives 0135h, except that 2 and 8
  // give the codes of down and up. Letters go by their pad digit in either case: s is on 7, so
  // 0137h, and a is on 2, so 0102h. Button names do keep their case, and two fields of one name
  // press nothing.
  const Case cases[] = {
      {"b=up", 0x0101},     {"b=down", 0x0102},     {"b=enter", 0x0103},  {"b=back", 0x0104},
      {"b=next", 0x0105},   {"b=previous", 0x0106}, {"b=pause", 0x0103},  {"b=volup", 0x0101},
      {"b=voldown", 0x0102}, {"b=2", 0x0102},       {"b=8", 0x0101},      {"b=5", 0x0135},
      {"b=0", 0x0130},      {"key=a", 0x0102},      {"key=C", 0x0102},    {"key=s", 0x0137},
      {"key=z", 0x0139},    {"key=t", 0x0101},      {"key=7", 0x0137},    {"key=", 0},
      {"key=ab", 0},        {"key=%21", 0},         {"b=UP", 0},          {"b=", 0},
      {"", 0},              {"button=up", 0},       {"b=up&b=down", 0},   {"b=10", 0},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(WebPressCode(c.form, error), c.code) << c.form;
    // The message is set exactly when the code is 0, so a caller may go by either.
    EXPECT_EQ(error.empty(), c.code != 0) << c.form;
  }
}

TEST(WebRulesTest, TheVerdictOfWholeRequests) {
  WebConfig open = Listening("127.0.0.1:8700");
  // Differs from the open config in the token alone, so a different verdict for the same request
  // comes from the token.
  WebConfig locked = open;
  locked.tokenNeeded = true;
  locked.token = "0123456789abcdef";
  // A request that passes the Host and size checks and carries no cookie, origin or press header,
  // so each case below changes just what it is about.
  auto request = [](const char* method, const char* path, const char* query = "") {
    WebRequest r;
    r.method = method;
    r.path = path;
    r.query = query;
    r.host = "127.0.0.1:8700";
    r.headerBytes = 100;
    return r;
  };
  WebRequest press = request("POST", "/press");
  press.pressHeader = true;
  // Status 0 means the request is accepted, and the route then says who answers it.
  EXPECT_EQ(WebCheck(open, press).status, 0);
  EXPECT_EQ(WebCheck(open, press).route, WebRoute::kPress);
  EXPECT_EQ(WebCheck(open, request("GET", "/")).route, WebRoute::kPage);
  EXPECT_EQ(WebCheck(open, request("GET", "/events")).route, WebRoute::kEvents);
  EXPECT_EQ(WebCheck(open, request("GET", "/press")).status, 405);
  EXPECT_EQ(WebCheck(open, request("POST", "/")).status, 405);
  EXPECT_EQ(WebCheck(open, request("DELETE", "/events")).status, 405);
  EXPECT_EQ(WebCheck(open, request("GET", "/page.html")).status, 404);
  EXPECT_EQ(WebCheck(open, request("POST", "/press")).status, 403);   // not the page's header
  // The origin and the fetch site are checked apart: the page's own origin passes, yet the same
  // request is refused again once it is marked cross-site.
  WebRequest other = press;
  other.origin = "http://evil.example";
  EXPECT_EQ(WebCheck(open, other).status, 403);
  other.origin = "http://127.0.0.1:8700";
  EXPECT_EQ(WebCheck(open, other).status, 0);
  other.fetchSite = "cross-site";
  EXPECT_EQ(WebCheck(open, other).status, 403);
  WebRequest big = press;
  big.headerBytes = kWebMostRequestBytes + 1;
  EXPECT_EQ(WebCheck(open, big).status, 431);
  WebRequest host = press;
  host.host = "evil.example:8700";
  EXPECT_EQ(WebCheck(open, host).status, 403);

  // The token: none, wrong, right in the query (then carried by the
  // cookie) or in the cookie.
  EXPECT_EQ(WebCheck(locked, press).status, 401);
  EXPECT_EQ(WebCheck(locked, request("GET", "/", "token=0123456789abcdeF")).status, 403);
  // An empty token counts as none given, hence 401 and not the 403 of a wrong one.
  EXPECT_EQ(WebCheck(locked, request("GET", "/", "token=")).status, 401);
  EXPECT_EQ(WebCheck(locked, request("GET", "/", "xtoken=0123456789abcdef")).status, 403);
  const WebVerdict first = WebCheck(locked, request("GET", "/", "token=0123456789abcdef"));
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(first.setCookie);
  WebRequest carried = press;
  // The cookie alone is enough here, and it isn't set again: that happens when the token came in
  // the query.
  carried.cookie = "velkweb=0123456789abcdef";
  EXPECT_EQ(WebCheck(locked, carried).status, 0);
  EXPECT_FALSE(WebCheck(locked, carried).setCookie);
  // The Host is checked before the token: a rebinding page learns nothing.
  carried.host = "evil.example:8700";
  EXPECT_EQ(WebCheck(locked, carried).status, 403);
  // An unknown path needs the token too, before it is named unknown.
  EXPECT_EQ(WebCheck(locked, request("GET", "/x")).status, 401);
}

TEST(WebRulesTest, TwentyPressesInAnySecond) {
  WebRate rate;
  // Times are in microseconds: twenty presses 1 ms apart, from 1000000 to 1019000.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(WebRateTake(rate, 1000000 + uint64_t(i) * 1000)) << i;
  EXPECT_FALSE(WebRateTake(rate, 1000000 + 20 * 1000));
  EXPECT_FALSE(WebRateTake(rate, 1999999));   // within a second of the first
  // Exactly 1000000 after the first press its place is free. The two refused tries took no place,
  // or the oldest press counted would now be a later one and this would be refused too.
  EXPECT_TRUE(WebRateTake(rate, 2000000));    // the first has left the second
  // The second press came at 1001000, 999500 ago. At 2001000 it is a full second old and gives up
  // its place.
  EXPECT_FALSE(WebRateTake(rate, 2000500));   // the second is still in it
  EXPECT_TRUE(WebRateTake(rate, 2001000));
  // A slow hand is never refused.
  WebRate slow;
  // At 60 ms apart, the press twenty places back is 1200 ms old. The first comes at time 0, which
  // an empty ring must accept as well.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(WebRateTake(slow, uint64_t(i) * 60000)) << i;
}

}  // namespace
