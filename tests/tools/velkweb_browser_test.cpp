// velkweb's page in a real browser: Debian's chromium, headless, driven
// through the DevTools protocol by a small WebSocket client of the test's
// own. It opens the page of velkweb beside a running jukebox, reads the
// glass text from the canvas's accessible name, clicks the pad's "2" and
// "Enter" and sees the glass change, and takes a screenshot whose glass
// area shows the panel's lit and unlit dots (the picture stays in the build
// folder as velkweb-page.png). Skipped, with the reason, where
// chromium is not installed or cannot start.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/background_program.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each step of the test lands on an entry with a name of its own: Artist is chosen at the start,
// one step down chooses More, and Enter there opens a menu that begins with Inside. A press that
// is lost or doubled therefore never brings up the name waited for next.
constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Artist\r\nData1=[Start Menu]\r\n"
    "Disp2=More\r\nData2=[More]\r\n"
    "Disp3=Quit\r\nData3=Quit\r\n"
    "[More]\r\n"
    "Disp1=Inside\r\nData1=[Start Menu]\r\n"
    "Disp2=Deeper\r\nData2=[Start Menu]\r\n";
constexpr char kConfig[] =
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n"
    "[IR Settings]\r\nUseIR=1\r\nComport=1\r\nOBRI=OBRI.MAP\r\nMPXPlay=MPX.MAP\r\n";

// An empty result means that neither path can be executed; the test turns that into a skip.
std::string Chromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// Connects to loopback only and takes the port in host byte order. The caller owns the descriptor
// it gets; on failure the socket is closed here and -1 returned.
int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Reads from `fd` into `got` until `done` says so or the deadline passes.
template <typename Done>
bool ReadUntil(int fd, std::string& got, Clock::time_point end, Done done) {
  // Asked before the first read, so bytes left in `got` by an earlier read can satisfy it without
  // touching the socket.
  while (!done()) {
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll only goes round again, where the time left is worked out
    // anew and ends the wait.
    if (poll(&p, 1, left) <= 0) continue;
    char buf[65536];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return done();
    got.append(buf, size_t(n));
  }
  return true;
}

// The DevTools protocol over one WebSocket: commands in, their answers out.
struct DevTools {
  int fd = -1;
  // Bytes received but not yet used. Open leaves here what came after the handshake, and Next
  // takes whole frames off the front, so a read may end anywhere within a frame.
  std::string got;
  int nextId = 1;

  bool Open(uint16_t port, const std::string& path) {
    fd = Connect(port);
    if (fd < 0) return false;
    // The key can be a constant because the accept value in the answer is not compared; the 101
    // status alone decides.
    const std::string hello = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())) return false;
    if (!ReadUntil(fd, got, Clock::now() + std::chrono::seconds(10),
                   [&] { return got.find("\r\n\r\n") != std::string::npos; }))
      return false;
    const bool upgraded = got.rfind("HTTP/1.1 101", 0) == 0;
    // Only the headers go. Frames may have arrived in the same read as the blank line, and Next
    // must still find them.
    got.erase(0, got.find("\r\n\r\n") + 4);
    return upgraded;
  }
  // Builds one final text frame (0x81). Lengths below 126 fit in the second byte; longer ones put
  // 126 there and the length in two bytes, high byte first: 300 bytes give 0xFE 0x01 0x2C. The
  // eight-byte form is not written, so a command must stay below 65536 bytes.
  bool SendText(const std::string& text) const {
    std::string frame = "\x81";
    // The WebSocket protocol requires a client to mask its frames, though any mask will do; the
    // 0x80 in the length byte announces it.
    const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (text.size() < 126) {
      frame += char(0x80 | text.size());
    } else {
      frame += char(0x80 | 126);
      frame += char(text.size() >> 8);
      frame += char(text.size() & 0xFF);
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < text.size(); ++i) frame += char(text[i] ^ mask[i % 4]);
    return send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size());
  }
  // The next whole message (text frames, fragments joined).
  bool Next(std::string& message, Clock::time_point end) {
    message.clear();
    for (;;) {
      // The header is parsed afresh on each call of `whole`, since its length bytes may not all be
      // there yet. With 0x81 0x7E 0x01 0x2C the header is 4 bytes and the length 300, so the frame
      // is complete once 304 bytes are held. A server's frames carry no mask, so the payload
      // follows the length directly.
      size_t header = 2, length = 0;
      auto whole = [&] {
        if (got.size() < 2) return false;
        length = uint8_t(got[1]) & 0x7F;
        header = 2;
        if (length == 126) {
          if (got.size() < 4) return false;
          length = (size_t(uint8_t(got[2])) << 8) | uint8_t(got[3]);
          header = 4;
        } else if (length == 127) {
          if (got.size() < 10) return false;
          length = 0;
          for (int i = 2; i < 10; ++i) length = (length << 8) | uint8_t(got[size_t(i)]);
          header = 10;
        }
        return got.size() >= header + length;
      };
      if (!ReadUntil(fd, got, end, whole)) return false;
      const bool fin = (uint8_t(got[0]) & 0x80) != 0;
      message += got.substr(header, length);
      got.erase(0, header + length);
      if (fin) return true;
    }
  }
  // Sends a command and gives its answer (events between are passed over).
  std::string Call(const std::string& method, const std::string& params = "{}") {
    // The answer is known by its number. The comma in the compared prefix keeps 1 from matching
    // 12. An answer that reports an error has the number too, so a result that is not empty means
    // answered, not succeeded.
    const int id = nextId++;
    if (!SendText("{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params + "}"))
      return "";
    // One deadline covers all messages read here, so a steady stream of events cannot prolong the
    // wait.
    const auto end = Clock::now() + std::chrono::seconds(20);
    std::string message;
    while (Next(message, end))
      if (message.rfind("{\"id\":" + std::to_string(id) + ",", 0) == 0) return message;
    return "";
  }
  // A script's value in the page, as a string.
  std::string Eval(const std::string& script) {
    // Only quotes and backslashes are escaped for JSON, so a script must be on one line and free
    // of control characters.
    std::string quoted = "\"";
    for (char c : script) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += "\"";
    const std::string answer = Call("Runtime.evaluate", "{\"expression\":" + quoted + ",\"returnByValue\":true}");
    const size_t at = answer.find("\"value\":");
    if (at == std::string::npos) return "";
    std::string value = answer.substr(at + 8);
    // A string ends at the next quote, so it must not contain one itself; a number or boolean ends
    // at the comma or brace after it. An answer without a value gives an empty string, as empty
    // text does.
    if (!value.empty() && value[0] == '"') value = value.substr(1, value.find('"', 1) - 1);
    else value = value.substr(0, value.find_first_of(",}"));
    return value;
  }
  ~DevTools() {
    if (fd >= 0) close(fd);
  }
};

// Gathers six bits per character and gives out a byte whenever eight are held. "TWFu" is 19, 22,
// 5, 46: after W there are 12 bits, giving M with 4 left, then F gives a with 2 left, and u gives
// n with none left.
std::string Base64Decode(const std::string& in) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : in) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    // Padding and line breaks add no bits; the fewer than eight bits left at the end are dropped.
    if (v < 0) continue;
    value = (value << 6) | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((value >> bits) & 0xFF);
    }
  }
  return out;
}

class VelkWebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteJukebox(dir, kMenu, kConfig);
    // Beside down (2) and up (8) there is a button for Enter, which the test needs to open the
    // submenu.
    dir.WriteFile("OBRI.MAP", "3,50=258\r\n9,56=257\r\n28,13=259\r\n");
    std::filesystem::create_directories(Scratch());
  }
  void TearDown() override {
    // Stopped in the reverse order of their start, each before the program it depends on. The
    // folder goes last, because the machine file, the browser's profile and the output files are
    // in it.
    browser.Stop();
    web.Stop();
    velk.Stop();
    std::filesystem::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Machine() const { return Scratch() + "/MACHINE.VLK"; }

  TempDir dir;
  BackgroundProgram velk, web, browser;
};

TEST_F(VelkWebBrowserTest, ThePageShowsTheGlassAndItsPadMovesTheMenu) {
  const std::string chromium = Chromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  ASSERT_TRUE(velk.Start(VelkBinary(), {}, dir.Path(), Scratch(), "velk",
             {"VELK_MACHINE=" + Machine(), "VELK_COM1=irman", "VELK_KEYS=none"}));
  // velkweb needs the machine file, which velk makes at its start.
  for (int i = 0; i < 200 && !std::filesystem::exists(Machine() + ".press"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Port 0 lets the system pick a free one, so parallel runs do not collide; the real port is then
  // read from what velkweb prints.
  ASSERT_TRUE(web.Start(BuildDir() + "/frontend/velkweb", {Machine(), "--listen", "127.0.0.1:0"}, Scratch(), Scratch(), "web", {}));
  std::string url;
  for (int i = 0; i < 200 && url.empty(); ++i) {
    const std::string out = ReadWholeFile(web.out);
    // The address is taken only once its line is complete, as the file may be read while the line
    // is still being written.
    if (out.find('\n') != std::string::npos) url = out.substr(out.find("http://"), out.find('\n') - out.find("http://"));
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(url.empty()) << ReadWholeFile(web.err);

  // The debugging port is also left to the system, and chromium reports it on its error output.
  // Profile and HOME lie in the scratch folder, so the user's own settings neither affect the run
  // nor are changed by it.
  ASSERT_TRUE(browser.Start(chromium,
                {"--headless", "--no-sandbox", "--disable-gpu", "--no-proxy-server", "--no-first-run",
                 "--disable-extensions", "--remote-debugging-port=0", "--user-data-dir=" + Scratch() + "/profile",
                 "--window-size=420,900", "about:blank"},
                Scratch(), Scratch(), "chromium", {"HOME=" + Scratch()}));
  uint16_t devtools = 0;
  for (int i = 0; i < 300 && devtools == 0; ++i) {
    const std::string err = ReadWholeFile(browser.err);
    const size_t at = err.find("DevTools listening on ws://127.0.0.1:");
    // 37 is the length of the text searched for; atoi stops at the slash after the port.
    if (at != std::string::npos) devtools = uint16_t(std::atoi(err.c_str() + at + 37));
    else std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (devtools == 0) GTEST_SKIP() << "chromium did not start: " << ReadWholeFile(browser.err).substr(0, 400);

  // The page's target and its WebSocket.
  std::string list;
  {
    const int fd = Connect(devtools);
    ASSERT_GE(fd, 0);
    const std::string ask = "GET /json/list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(devtools) +
                              "\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), ssize_t(ask.size()));
    // The condition never holds, so this reads until the server closes the connection, as the
    // request asked. The false it returns then is expected, and the checks on `list` decide.
    ReadUntil(fd, list, Clock::now() + std::chrono::seconds(10), [] { return false; });
    close(fd);
  }
  // The first target of type "page" (about:blank); its socket's path.
  const size_t type = list.find("\"type\": \"page\"");
  ASSERT_NE(type, std::string::npos) << list;
  // Searched from the type onwards, so that the path is not taken from a target listed earlier.
  const size_t pathAt = list.find("/devtools/page/", type);
  ASSERT_NE(pathAt, std::string::npos) << list;
  const std::string path = list.substr(pathAt, list.find('"', pathAt) - pathAt);
  DevTools page;
  ASSERT_TRUE(page.Open(devtools, path)) << page.got;
  ASSERT_NE(page.Call("Page.enable"), "");
  ASSERT_NE(page.Call("Page.navigate", "{\"url\":\"" + url + "\"}"), "");

  // The chosen entry between its marks, which turn (">Artist<", "]Artist[", "-Artist-").
  auto waitLabel = [&](const std::string& text) {
    // Asks up to 200 times with 100 ms between, because the page may still be loading and the
    // glass follows a press with some delay. The lambda returns a value, which rules out a fatal
    // ASSERT, so a timeout is recorded as a failure and the test goes on.
    std::string label;
    for (int i = 0; i < 200; ++i) {
      label = page.Eval("document.getElementById('glass').getAttribute('aria-label')");
      for (const char* marks : {"><", "][", "--"})
        if (label.find(marks[0] + text + marks[1]) != std::string::npos) return label;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the glass never showed " << text << "; it shows: " << label;
    return label;
  };
  waitLabel("Artist");
  EXPECT_EQ(page.Eval("document.getElementById('state').textContent"), "");
  EXPECT_EQ(page.Eval("document.documentElement.dir"), "ltr");

  // Sent with Call instead of Eval, because click() returns nothing and Eval would give an empty
  // string. The escapes are undone in two stages: C++ leaves \" in the JSON, and the JSON leaves
  // plain quotes in the selector.
  ASSERT_NE(page.Call("Runtime.evaluate", "{\"expression\":\"document.querySelector('[data-b=\\\"2\\\"]').click()\"}"), "");
  waitLabel("More");
  ASSERT_NE(page.Call("Runtime.evaluate", "{\"expression\":\"document.querySelector('[data-b=\\\"enter\\\"]').click()\"}"),
            "");
  waitLabel("Inside");

  // The screenshot: where the canvas is, the panel's dots.
  const std::string rect =
      page.Eval("(function(){const r=document.getElementById('glass').getBoundingClientRect();"
                "return [Math.round(r.left),Math.round(r.top),Math.round(r.width),Math.round(r.height)].join(' ')})()");
  // These are CSS pixels, used below as picture coordinates unchanged. That holds while the page
  // is not scrolled and one CSS pixel is one pixel of the screenshot.
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(rect.c_str(), "%d %d %d %d", &left, &top, &width, &height), 4) << rect;
  ASSERT_GT(width, 100);
  ASSERT_GT(height, 20);
  const std::string shot = page.Call("Page.captureScreenshot", "{\"format\":\"png\"}");
  // Base64 has no quotes, so the next one ends the picture; 8 is the length of the marker.
  const size_t data = shot.find("\"data\":\"");
  ASSERT_NE(data, std::string::npos) << shot.substr(0, 200);
  const std::string png = Base64Decode(shot.substr(data + 8, shot.find('"', data + 8) - data - 8));
  // Kept in the build folder, to be looked at.
  const std::string file = BuildDir() + "/velkweb-page.png";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // Set before the buffer is sized, since PNG_IMAGE_SIZE depends on it: three bytes a pixel, rows
  // without padding, as the index below assumes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  const int shotWidth = int(image.width), shotHeight = int(image.height);
  png_image_free(&image);
  int lit = 0, unlit = 0, other = 0;
  // Whatever part of the canvas lies beyond the picture is left out, which keeps the index within
  // `rgb`.
  for (int y = top; y < top + height && y < shotHeight; ++y) {
    for (int x = left; x < left + width && x < shotWidth; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * size_t(shotWidth) + size_t(x)) * 3];
      if (p[0] < 0x30 && p[1] < 0x40 && p[2] < 0x20) ++lit;             // a lit dot, dark
      else if (p[1] > 0x80 && p[0] < 0x90 && p[2] < 0x40) ++unlit;      // the green of the panel
      else ++other;
    }
  }
  // Text lights fewer dots than it leaves dark, so the panel's green must prevail. Pixels of
  // neither colour, such as blended edges, must stay below a tenth: with 2000 lit and 10000 unlit,
  // fewer than 1200.
  EXPECT_GT(lit, 100) << file;
  EXPECT_GT(unlit, lit) << file;
  EXPECT_LT(other, (lit + unlit) / 10) << file;
}

}  // namespace
