// velkweb beside a running jukebox, as whole processes: the time from a POST
// press to the changed glass arriving in the page's stream (median of 20,
// the menu moved down and up in turn), and velkweb's CPU with one page open
// and nothing changing (the jukebox's velk ended, its machine file left:
// the page shows "not running" and nothing moves), over 20 s from
// /proc/PID/stat; also its CPU while velk's menu turns its marks, which
// changes the glass many times a second. Goals: the press shown within
// 100 ms (median), idle under 0.5% of a core. Exits with 2 when one is
// missed. Every process started is ended, also on a failure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLatencyGoalMs = 100;
constexpr double kIdleGoalPercent = 0.5;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Process {
  pid_t pid = -1;
  void Start(const std::string& binary, const std::vector<std::string>& args, const std::string& folder,
             const std::string& out, const std::vector<std::string>& env) {
    pid = fork();
    if (pid != 0) return;
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const char* v : {"VELK_KEYS", "VELK_MACHINE", "VELK_DUMP", "VELK_DRIVES", "COMSPEC", "VELK_COM1",
                          "VELK_CLOCK", "VELK_REMOTE"})
      unsetenv(v);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (!freopen("/dev/null", "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
        !freopen((out + ".err").c_str(), "w", stderr))
      _exit(125);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // utime + stime in seconds, -1 when it cannot be read.
  double CpuSeconds() const {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && in >> field; ++k) {
      if (k == 14) utime = std::stoull(field);
      if (k == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }
  ~Process() { Stop(); }
};

struct Stream {
  int fd = -1;
  std::string got;
  bool Open(uint16_t port, const std::string& request) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    return send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
  }
  // Reads until an event after `from` holds `text` (or the peer closes, or
  // `ms` pass); `from` moves past it.
  bool WaitFor(const std::string& text, size_t& from, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t at = got.find(text, from);
      if (at != std::string::npos) {
        from = at + text.size();
        return true;
      }
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      got.append(buf, size_t(n));
    }
  }
  // Reads what has come so far.
  void Drain() {
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      char buf[65536];
      const ssize_t n = poll(&p, 1, 0) > 0 ? recv(fd, buf, sizeof buf, 0) : 0;
      if (n <= 0) return;
      got.append(buf, size_t(n));
    }
  }
  ~Stream() {
    if (fd >= 0) close(fd);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("velkweb_bench." + std::to_string(getpid()));
  fs::create_directories(root / "box");
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{root};
  const std::string box = (root / "box").string();
  WriteFile(box + "/velkmenu.cfg",
            "[Start Menu]\r\nDisp1=Artist\r\nData1=[Start Menu]\r\nDisp2=Quit\r\nData2=Quit\r\n");
  WriteFile(box + "/VELK.CFG",
            "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n"
            "[IR Settings]\r\nUseIR=1\r\nComport=1\r\nOBRI=OBRI.MAP\r\nMPXPlay=MPX.MAP\r\n");
  WriteFile(box + "/OBRI.MAP", "3,50=258\r\n9,56=257\r\n");
  WriteFile(box + "/velklcd.cfg", ReadFile(std::string(VELK_SOURCE_DIR) + "/tools/demo/velklcd.cfg"));
  const std::string machine = (root / "MACHINE.VLK").string();

  Process velk, web;
  velk.Start(VELK_PROGRAM, {}, box, (root / "velk.out").string(),
             {"VELK_MACHINE=" + machine, "VELK_COM1=irman", "VELK_KEYS=none"});
  for (int i = 0; i < 200 && !fs::exists(machine + ".press"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(machine + ".press")) {
    std::fprintf(stderr, "velkweb_bench: velk did not start: %s\n", ReadFile((root / "velk.out.err").string()).c_str());
    return 1;
  }
  web.Start(VELKWEB_PROGRAM, {machine, "--listen", "127.0.0.1:0"}, root.string(), (root / "web.out").string(), {});
  uint16_t port = 0;
  for (int i = 0; i < 200 && port == 0; ++i) {
    const std::string out = ReadFile((root / "web.out").string());
    const size_t at = out.find("http://127.0.0.1:");
    if (at != std::string::npos && out.find('\n') != std::string::npos) port = uint16_t(std::atoi(out.c_str() + at + 17));
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (port == 0) {
    std::fprintf(stderr, "velkweb_bench: velkweb did not start: %s\n", ReadFile((root / "web.out.err").string()).c_str());
    return 1;
  }
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  Stream page;
  size_t from = 0;
  if (!page.Open(port, "GET /events HTTP/1.1\r\n" + host + "\r\n") || !page.WaitFor("Artist", from, 20000)) {
    std::fprintf(stderr, "velkweb_bench: the stream never showed the menu\n");
    return 1;
  }

  // Press to glass: down shows Quit, up shows Artist.
  std::vector<double> latencies;
  for (int i = 0; i < 20; ++i) {
    const bool down = i % 2 == 0;
    const std::string form = down ? "b=down" : "b=up";
    const std::string want = down ? "Quit" : "Artist";  // as the chosen entry
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    page.Drain();  // what came meanwhile is passed over
    from = page.got.size();
    const auto start = Clock::now();
    Stream press;
    const std::string request = "POST /press HTTP/1.1\r\n" + host +
                                "Connection: close\r\nX-Velkweb: press\r\nContent-Type: "
                                "application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(form.size()) + "\r\n\r\n" + form;
    if (!press.Open(port, request)) {
      std::fprintf(stderr, "velkweb_bench: press %d could not be sent\n", i + 1);
      return 1;
    }
    // The first whole event after the press whose glass text shows the entry.
    bool seen = false;
    while (!seen && page.WaitFor("data: ", from, 5000)) {
      size_t end = from;
      if (!page.WaitFor("\n\n", end, 5000)) break;
      const std::string event = page.got.substr(from, end - from);
      const size_t text = event.find("\"text\":");
      // The chosen entry stands between its marks, which turn.
      const size_t screen = event.find("\"screen\"", text);
      for (const char* marks : {"><", "][", "--"})
        seen = seen || (text != std::string::npos && event.find(marks[0] + want + marks[1], text) < screen);
      from = end;
    }
    if (!seen) {
      std::fprintf(stderr, "velkweb_bench: press %d never reached the glass\n", i + 1);
      return 1;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double latency = Median(latencies);
  const double least = *std::min_element(latencies.begin(), latencies.end());
  const double most = *std::max_element(latencies.begin(), latencies.end());

  // CPU while the menu's marks turn (the glass changes many times a second).
  auto cpuOver = [&](double seconds) {
    const double c0 = web.CpuSeconds();
    const auto t0 = Clock::now();
    // The page's stream is read meanwhile, as a browser would.
    size_t at = page.got.size();
    while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) page.WaitFor("\x01", at, 200);
    const double c1 = web.CpuSeconds();
    return 100 * (c1 - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
  };
  const double busy = cpuOver(10);
  // Nothing changing: velk ends; its machine file stays.
  velk.Stop();
  if (!page.WaitFor("{\"running\":false}", from, 5000)) {
    std::fprintf(stderr, "velkweb_bench: the stream never said the jukebox stopped\n");
    return 1;
  }
  const double idle = cpuOver(20);

  const bool latencyMet = latency <= kLatencyGoalMs;
  const bool idleMet = idle < kIdleGoalPercent;
  std::printf("velkweb: press to glass in the stream, median of 20: %.1f ms (least %.1f, most %.1f); goal %.0f ms: %s\n",
              latency, least, most, kLatencyGoalMs, latencyMet ? "met" : "MISSED");
  std::printf("velkweb: CPU with one page open, nothing changing, 20 s: %.3f%% of a core; goal %.1f%%: %s\n", idle,
              kIdleGoalPercent, idleMet ? "met" : "MISSED");
  std::printf("velkweb: CPU with one page open while the menu's marks turn, 10 s: %.3f%% of a core (no goal)\n", busy);
  return latencyMet && idleMet ? 0 : 2;
}
