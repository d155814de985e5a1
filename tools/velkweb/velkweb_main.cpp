// velkweb: a running jukebox in a browser: its glass and PC screen live,
// and its remote, for any phone in the house.
//
//   velkweb [machine file] [--listen ADDR:PORT] [--token FILE] [--host NAME]...
//
// The machine file is found as velkview finds it (ToolMachineFile); the
// default address is 127.0.0.1:8700 (port 0: any free one; the URL printed
// names it). The HTTP server is cpp-httplib, on its own threads; the machine
// is read only by the main thread, which looks every 50 ms (through the
// platform's one wait) for a change of the display's registers or the text
// screen (a mark over them: the block has no change counter) and hands the
// new state to the pages' streams (Server-Sent Events). A press goes in
// through the emulated receiver's press box, as velkpress sends it.
//
// GET /         the page (tools/velkweb/page.html, built in)
// GET /events   the stream: the state whenever it changes
// POST /press   b=NAME or key=C (web_rules.h), with the X-Velkweb header
//
// The rules of every request are web_rules.h's: token, Host, methods, sizes,
// at most 16 streams and 20 presses a second.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "devices/host/host_press.h"
#include "devices/serial/remote_presses.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "page_html.h"
#include "tools/machine_file.h"
#include "tools/velkview/view_keys.h"
#include "tools/velkweb/web_rules.h"
#include "tools/velkweb/web_state.h"

namespace {

constexpr uint64_t kLookEveryUs = 50000;
// After a press the glass is looked at more often for a while, so that its
// answer reaches the page soon after the jukebox shows it.
constexpr uint64_t kLookAfterPressUs = 10000;
constexpr uint64_t kPressFollowUs = 1000000;
constexpr uint32_t kRunningEveryLooks = 10;   // the lock file is read every 500 ms
constexpr auto kKeepAlive = std::chrono::seconds(10);
constexpr int kServerThreads = kWebMostStreams + 16;

WebConfig gConfig;
std::string gMachine;

// What the main thread saw last, handed to the server's threads.
struct WebShared {
  std::mutex guard;
  std::condition_variable changed;
  uint64_t serial = 0;          // counts the states published
  std::string json;             // the last state
  size_t digits = 0;            // the receiver's press length, 0: none
  bool stopping = false;
  uint8_t streams = 0;
  WebRate rate;
  uint64_t lastPressUs = 0;     // host time of the last press sent
};
WebShared gShared;
// The host calls of the press and those of the look are made one at a time.
std::mutex gHostCalls;

httplib::Server* gServer = nullptr;
std::thread* gServerThread = nullptr;

void Say(const std::string& line) {
  const std::string text = "velkweb: " + line + "\n";
  HostWrite(2, text.data(), text.size());
}

int Usage() {
  Say("usage: velkweb [machine file] [--listen ADDR:PORT] [--token FILE] [--host NAME]...");
  return 2;
}

std::string RandomHex(size_t bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out;
  while (out.size() < 2 * bytes) {
    const unsigned word = random();
    for (int k = 0; k < 8 && out.size() < 2 * bytes; ++k) out += kHex[(word >> (4 * k)) & 15];
  }
  return out;
}

// ---- The look at the machine ----

uint64_t gNextLookUs = 0;
uint32_t gLooks = 0;
bool gRunning = false;
uint64_t gLastMark = 0;
bool gPublished = false;

void Look() {
  std::lock_guard<std::mutex> hostLock(gHostCalls);
  if (gLooks++ % kRunningEveryLooks == 0) gRunning = WebJukeboxRunning(gMachine);
  const size_t digits = ViewReceiverDigits();
  const uint64_t mark = WebMark() ^ (gRunning ? 0x9E3779B97F4A7C15ull : 0) ^ (uint64_t(digits) << 56);
  if (gPublished && mark == gLastMark) return;
  std::string json = WebStateJson(gRunning, digits);
  gLastMark = mark;
  gPublished = true;
  {
    std::lock_guard<std::mutex> lock(gShared.guard);
    gShared.json.swap(json);
    gShared.digits = digits;
    ++gShared.serial;
  }
  gShared.changed.notify_all();
}

bool LookPending(bool) { return ClockNowUs() >= gNextLookUs; }
void LookDeliver() {
  uint64_t pressedUs = 0;
  {
    std::lock_guard<std::mutex> lock(gShared.guard);
    pressedUs = gShared.lastPressUs;
  }
  const bool following = pressedUs != 0 && HostMonotonicUs() - pressedUs < kPressFollowUs;
  gNextLookUs = ClockNowUs() + (following ? kLookAfterPressUs : kLookEveryUs);
  Look();
}
uint64_t LookDeadline() { return gNextLookUs; }

constexpr InterruptSource kLookSource = {"velkweb look", LookPending, LookDeliver, LookDeadline, nullptr, true};

// ---- The answers ----

constexpr char kPlainCsp[] = "default-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

void Refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
}

std::string HeaderOnce(const httplib::Request& req, const char* name) {
  return req.get_header_value_count(name) == 1 ? req.get_header_value(name) : "";
}

httplib::Server::HandlerResponse PreRoute(const httplib::Request& req, httplib::Response& res) {
  res.set_header("Content-Security-Policy", kPlainCsp);
  WebRequest w;
  w.method = req.method;
  w.path = req.path;
  const size_t q = req.target.find('?');
  if (q != std::string::npos) w.query = req.target.substr(q + 1);
  // Two Host headers are no Host.
  w.host = HeaderOnce(req, "Host");
  w.cookie = req.get_header_value("Cookie");
  w.origin = req.get_header_value("Origin");
  w.fetchSite = req.get_header_value("Sec-Fetch-Site");
  w.pressHeader = req.has_header(kWebPressHeader);
  w.headerBytes = req.method.size() + req.target.size() + req.version.size() + 4;
  for (const auto& [name, value] : req.headers) w.headerBytes += name.size() + value.size() + 4;
  const WebVerdict v = WebCheck(gConfig, w);
  if (v.status != 0) {
    Refuse(res, v.status, v.why);
    return httplib::Server::HandlerResponse::Handled;
  }
  if (v.setCookie) {
    res.set_header("Set-Cookie", std::string(kWebCookie) + "=" + gConfig.token + "; Path=/; HttpOnly; SameSite=Strict");
    if (v.route == WebRoute::kPage) {
      // The token leaves the address bar (and the history) at once.
      res.status = 303;
      res.set_header("Location", "/");
      return httplib::Server::HandlerResponse::Handled;
    }
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void Page(const httplib::Request&, httplib::Response& res) {
  const std::string nonce = RandomHex(16);
  std::string page = kWebPage;
  for (size_t at = page.find("__NONCE__"); at != std::string::npos; at = page.find("__NONCE__", at))
    page.replace(at, 9, nonce);
  res.headers.erase("Content-Security-Policy");
  res.set_header("Content-Security-Policy", "default-src 'none'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" +
                                                nonce + "'; connect-src 'self'; img-src 'self'; base-uri 'none'; "
                                                "form-action 'none'; frame-ancestors 'none'");
  res.set_content(page, "text/html; charset=utf-8");
}

void ReleaseStream(bool) {
  std::lock_guard<std::mutex> lock(gShared.guard);
  --gShared.streams;
}

void Events(const httplib::Request&, httplib::Response& res) {
  {
    std::lock_guard<std::mutex> lock(gShared.guard);
    if (gShared.streams >= kWebMostStreams) {
      Refuse(res, 503, "Too many pages are open on this jukebox (at most 16)");
      return;
    }
    ++gShared.streams;
  }
  res.set_header("X-Accel-Buffering", "no");
  // The library may copy the provider: what it sent lives beside it.
  auto sent = std::make_shared<uint64_t>(0);
  res.set_chunked_content_provider(
      "text/event-stream",
      [sent](size_t, httplib::DataSink& sink) {
        std::string out;
        {
          std::unique_lock<std::mutex> lock(gShared.guard);
          // Until the state changes, the server stops, or a keep-alive is due.
          gShared.changed.wait_for(lock, kKeepAlive, [&] { return gShared.stopping || gShared.serial != *sent; });
          if (gShared.stopping) return false;
          if (gShared.serial != *sent) {
            out = "retry: 2000\ndata: " + gShared.json + "\n\n";
            *sent = gShared.serial;
          } else {
            out = ":\n\n";
          }
        }
        return sink.write(out.data(), out.size());
      },
      ReleaseStream);
}

void Press(const httplib::Request& req, httplib::Response& res) {
  std::string error;
  const uint16_t code = WebPressCode(req.body, error);
  if (code == 0) return Refuse(res, 400, error);
  size_t digits = 0;
  {
    std::lock_guard<std::mutex> lock(gShared.guard);
    digits = gShared.digits;
    if (digits != 0 && !WebRateTake(gShared.rate, HostMonotonicUs()))
      return Refuse(res, 429, "At most 20 presses a second");
  }
  if (digits == 0) return Refuse(res, 409, "No emulated remote on this machine");
  const std::string hex = ViewPressHex(code, digits);
  bool sentOk = false;
  {
    std::lock_guard<std::mutex> hostLock(gHostCalls);
    sentOk = HostPressBoxSend(RemotePressBoxPath(gMachine), hex + "\n", error);
  }
  if (!sentOk) return Refuse(res, 503, "The jukebox is not running: " + error);
  {
    std::lock_guard<std::mutex> lock(gShared.guard);
    gShared.lastPressUs = HostMonotonicUs();
  }
  res.set_content("Pressed " + hex + "\n", "text/plain; charset=utf-8");
}

void StopServer() {
  if (gServer == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(gShared.guard);
    gShared.stopping = true;
  }
  gShared.changed.notify_all();
  gServer->stop();
  if (gServerThread != nullptr && gServerThread->joinable()) gServerThread->join();
}

std::string Url() {
  std::string host = gConfig.hostCount ? gConfig.hosts[0]
                     : gConfig.address.find(':') != std::string::npos ? "[" + gConfig.address + "]"
                                                                       : gConfig.address;
  if (gConfig.wildcard && gConfig.hostCount == 0) host = "THIS-COMPUTER'S-ADDRESS";
  std::string url = "http://" + host + ":" + std::to_string(gConfig.port) + "/";
  if (gConfig.tokenNeeded) url += "?token=" + gConfig.token;
  return url;
}

}  // namespace

int main(int argc, char** argv) {
  std::string named, tokenFile;
  bool tokenGiven = false;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--listen" && i + 1 < argc) {
      if (!WebParseListen(argv[++i], gConfig, error)) {
        Say(error);
        return 2;
      }
    } else if (arg == "--token" && i + 1 < argc) {
      tokenFile = argv[++i];
      tokenGiven = true;
    } else if (arg == "--host" && i + 1 < argc) {
      if (!WebAddHost(argv[++i], gConfig, error)) {
        Say(error);
        return 2;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (named.empty()) {
      named = arg;
    } else {
      return Usage();
    }
  }
  if (tokenGiven) {
    std::string text;
    if (!HostReadWholeFile(tokenFile, text)) {
      Say("cannot read the token file " + tokenFile);
      return 1;
    }
    if (!WebCleanToken(text, gConfig.token, error)) {
      Say(tokenFile + ": " + error);
      return 1;
    }
  } else if (!gConfig.loopback) {
    gConfig.token = RandomHex(16);
  }
  gConfig.tokenNeeded = !gConfig.token.empty();
  if (!ToolMachineFile(named, gMachine, error) || !ToolOpenMachine(gMachine, error)) {
    Say(error);
    return 1;
  }
  HostGetEnv("VELK_LCD_ROM", MachineSettings().lcdRom);

  static httplib::Server server;
  gServer = &server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_payload_max_length(kWebMostRequestBytes);
  server.set_keep_alive_timeout(5);
  server.set_read_timeout(5);
  server.set_write_timeout(5);
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Cache-Control", "no-store"},
                              {"X-Frame-Options", "DENY"}});
  server.set_pre_routing_handler(PreRoute);
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) Refuse(res, 413, "The request is over 8 KB");
    else Refuse(res, res.status, "Refused");
    res.headers.erase("Content-Security-Policy");
    res.set_header("Content-Security-Policy", kPlainCsp);
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.Get("/", Page);
  server.Get("/events", Events);
  server.Post("/press", Press);

  const std::string bindAddress = gConfig.address;
  if (gConfig.port == 0) {
    const int port = server.bind_to_any_port(bindAddress);
    if (port <= 0) {
      Say("cannot listen on " + bindAddress + " (not an address of this computer?)");
      return 1;
    }
    gConfig.port = uint16_t(port);
  } else if (!server.bind_to_port(bindAddress, gConfig.port)) {
    Say("cannot listen on " + bindAddress + ":" + std::to_string(gConfig.port) +
        " (the port is in use, or the address is not this computer's)");
    return 1;
  }

  // The look keeps its own time on the host clock, whatever clock the
  // jukebox runs on, and never moves the machine's.
  MachineSettings().virtualClock = false;
  ClockStartLooking();
  ProgramEndStart();
  AtPlatformExit(StopServer);
  Look();
  gNextLookUs = ClockNowUs() + kLookEveryUs;
  InterruptSourceAdd(&kLookSource);
  gServerThread = new std::thread([] { gServer->listen_after_bind(); });

  const std::string line = "velkweb: the jukebox is at " + Url() + "\n";
  HostWrite(1, line.data(), line.size());
  if (gConfig.tokenNeeded && !tokenGiven)
    Say("the token above was made for this run; --token FILE keeps one for every run");
  for (;;) PlatformWaitUntil(kNoDeadline);
}
