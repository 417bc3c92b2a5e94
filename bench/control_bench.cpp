// Start-up of the control page with 7, 200, 2 000 and 10 000 (the list's cap) stored messages, side
// by side in one run: from the start of the page's navigation to "[quilmara] control ready" and to
// the first paint, the page script's own work (its first read of the store to its ready line), and
// the wall time from asking the window to reload until the ready line. Usage: control_bench [loads
// per size].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Notes when the page script first reads the store and when it writes its ready line.
constexpr const char* kProbe = R"js((() => {
  const marks = (window.__bench = { scriptStart: null, ready: null });
  const getItem = Storage.prototype.getItem;
  Storage.prototype.getItem = function (...args) {
    marks.scriptStart ??= performance.now();
    return getItem.apply(this, args);
  };
  const log = console.log;
  console.log = function (...args) {
    if (String(args[0]).startsWith('[quilmara] control ready')) marks.ready = performance.now();
    return log.apply(this, args);
  };
})();)js";

json messages(int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back(
        {{"id", "id-" + std::to_string(i)},
         {"text", "Message numéro " + std::to_string(i) + ", une pensée claire et positive"},
         {"active", i % 3 != 0}});
  }
  return list;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Result {
  int count;
  double ready, paint, script, wall;
};

Result measure(harness::Shell& shell, int count, int loads) {
  // Without the page's native copy of an earlier list, the load takes local storage as set here.
  std::filesystem::remove(std::filesystem::path(shell.dataFolder()) / "messages-copy.json");
  shell.eval("main", "localStorage.setItem('quilmara.messages.v1', " +
                         json(messages(count).dump()).dump() + "); return true;");
  std::vector<double> ready, paint, script, wall;
  for (int i = 0; i < loads; ++i) {
    const auto asked = Clock::now();
    shell.reload("main");
    shell.waitFor("main", "window.__bench.ready !== null", 60s);
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    shell.waitFor("main", "performance.getEntriesByName('first-paint').length > 0", 60s);
    // A long list builds its later rows after the first paint.
    shell.waitFor(
        "main",
        "document.querySelectorAll('#msg-list > li.msg').length === " + std::to_string(count),
        120s);
    const json m = shell.eval("main", R"(
      return { ...window.__bench,
               paint: performance.getEntriesByName('first-paint')[0].startTime,
               rows: document.querySelectorAll('#msg-list > li.msg').length };)");
    if (m["rows"] != count) {
      std::fprintf(stderr, "expected %d rows, found %s\n", count, m["rows"].dump().c_str());
      std::exit(1);
    }
    ready.push_back(m["ready"]);
    paint.push_back(m["paint"]);
    script.push_back(m["ready"].get<double>() - m["scriptStart"].get<double>());
  }
  return {count, median(ready), median(paint), median(script), median(wall)};
}

}  // namespace

int main(int argc, char** argv) {
  const int loads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  harness::Shell& shell = harness::Shell::start();
  shell.addInitScript("main", kProbe);
  measure(shell, 7, 2);  // warm the engine's caches before anything is counted

  std::vector<Result> results;
  for (const int count : {7, 200, 2000, 10000}) results.push_back(measure(shell, count, loads));

  std::printf("control page start-up, median of %d loads (ms)\n", loads);
  std::printf("%9s %16s %18s %13s %18s\n", "messages", "nav -> ready", "nav -> first paint",
              "script work", "reload -> ready");
  for (const auto& r : results) {
    std::printf("%9d %16.1f %18.1f %13.1f %18.1f\n", r.count, r.ready, r.paint, r.script, r.wall);
  }
  const Result& small = results[1];
  const Result& large = results[2];
  std::printf(
      "script work per message: %.3f ms at 200, %.3f ms at 2000 (ratio %.2f; <= 1 is"
      " linear or better)\n",
      small.script / small.count, large.script / large.count,
      (large.script / large.count) / (small.script / small.count));
  std::printf("goal, page work with 200 messages under 150 ms: script %s, to first paint %s\n",
              small.script < 150 ? "met" : "NOT met", small.paint < 150 ? "met" : "NOT met");
  const Result& cap = results[3];
  std::printf("goal, first paint with the list at its cap of 10 000 under 2 s: %s (%.0f ms)\n",
              cap.paint < 2000 ? "met" : "NOT met", cap.paint);
  return 0;
}
