// Round trips through the command channel and page-to-page events, against a bare web-channel
// call on the same page, in the real engine. Then memory before and after 100 000 calls.
#include <QCoreApplication>
#include <QDir>
#include <QWebChannel>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/engine/harness.h"
#include "windowshell/web_page.h"

namespace {

// The bare channel's object: one invokable, nothing else.
class Echo : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE QString ping(const QString& text) { return text; }
};

// Resident memory of this process and its children (the engine's processes), in KiB.
long residentKiB(long pid) {
  long total = 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) total += std::stol(line.substr(6));
  }
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  for (long child; children >> child;) total += residentKiB(child);
  return total;
}

// Median and p99 of `count` timed round trips of `roundTrip` (a JS async expression), in µs.
std::string timeRoundTrips(harness::Shell& shell, const std::string& label,
                           const std::string& roundTrip, int count) {
  return shell
      .eval(label,
            "const times = [];"
            "for (let i = 0; i < " +
                std::to_string(count) +
                "; i++) {"
                "  const t = performance.now(); await (" +
                roundTrip +
                "); times.push(performance.now() - t);"
                "}"
                "times.sort((a, b) => a - b);"
                "return JSON.stringify({median: times[times.length >> 1] * 1000,"
                "  p99: times[Math.floor(times.length * 0.99)] * 1000});",
            std::chrono::minutes(5))
      .get<std::string>();
}

double member(const std::string& json, const char* name) {
  return nlohmann::json::parse(json).at(name).get<double>();
}

}  // namespace

int main() {
  harness::Shell& shell = harness::Shell::start();
  constexpr int kCalls = 10000;

  const std::string command =
      timeRoundTrips(shell, "main", "window.__quilmara.invoke('plugin:app|name')", kCalls);

  // Page to page: main sends, the overlay answers with an event back.
  shell.eval("overlay",
             "const m = await import('/assets/event-9h3ri8hZ.js');"
             "await m.listen('bench-ping', e => m.emitTo('main', 'bench-pong', e.payload));");
  shell.eval(
      "main",
      "const m = await import('/assets/event-9h3ri8hZ.js');"
      "window.__pong = null;"
      "await m.listen('bench-pong', () => { const r = window.__pong; window.__pong = null; r(); });"
      "window.__ping = (n) => new Promise(r => { window.__pong = r; m.emitTo('overlay', "
      "'bench-ping', n); });");
  const std::string event = timeRoundTrips(shell, "main", "window.__ping(1)", kCalls);

  // The bare channel: a second client on the same page, with one object of its own.
  Echo echo;
  shell.window("main").page().webChannel()->registerObject("echo", &echo);
  shell.eval("main",
             "window.__echo = await new Promise(r => new QWebChannel(qt.webChannelTransport,"
             " ch => r(ch.objects.echo)));");
  const std::string bare =
      timeRoundTrips(shell, "main", "new Promise(r => window.__echo.ping('Quilmara', r))", kCalls);
  shell.reload("main");

  std::printf("round trip over %d calls (µs)          median      p99\n", kCalls);
  std::printf("  bare web channel                  %8.1f %8.1f\n", member(bare, "median"),
              member(bare, "p99"));
  std::printf("  command (plugin:app|name)         %8.1f %8.1f\n", member(command, "median"),
              member(command, "p99"));
  std::printf("  event page -> page -> page        %8.1f %8.1f\n", member(event, "median"),
              member(event, "p99"));
  std::printf("command / bare (median): %.2f (goal: within 1.5)\n",
              member(command, "median") / member(bare, "median"));

  const long pid = QCoreApplication::applicationPid();
  const auto calls = [&] {
    shell.eval(
        "main",
        "for (let i = 0; i < 100000; i++) await window.__quilmara.invoke('plugin:app|name');",
        std::chrono::minutes(10));
  };
  calls();  // warm up: caches and allocator pools reach their working size
  const long before = residentKiB(pid);
  calls();
  const long after = residentKiB(pid);
  std::printf(
      "resident memory of all processes around 100 000 more calls: %ld KiB -> %ld KiB (%+ld KiB)\n",
      before, after, after - before);
  return 0;
}

#include "channel_bench.moc"
