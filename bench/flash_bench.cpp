// Flashes in the real engine: how many frames each flash is painted for (the current rule and,
// alternating with it in the same run, the rule before the first-frame mend), how late the
// scheduler starts flashes, and the CPU all of the program's processes use while waiting and
// while paused. Usage: flash_bench [short flashes per rule] [test-display flashes].
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "flash_bench_cpu.h"
#include "overlay_driver.h"
#include "overlay_probe.h"

namespace {

using overlay_test::Driver;
using overlay_test::json;

// The hide test as it was before the mend also ran in a loop's first frame. Replaying, in that
// same frame and with the same timestamp, the frame the first callback asks for gives exactly
// that rule without touching the page. With __alternateRule set, every second flash gets it.
constexpr const char* kUnmendedRule = R"js((() => {
  const request = window.requestAnimationFrame;
  let inFrame = false;
  let loops = 0;
  const wrapper = (callback) => {
    const unmended = !inFrame && window.__alternateRule === true && loops++ % 2 === 1;
    const id = request((t) => {
      inFrame = true;
      try {
        if (!unmended) return callback(t);
        let next = null;
        window.requestAnimationFrame = (asked) => { next = asked; return 0; };
        try { callback(t); } finally { window.requestAnimationFrame = wrapper; }
        if (next) next(t);
      } finally {
        inFrame = false;
      }
    });
    if (unmended) window.__probe.flashes.at(-1).unmended = true;
    return id;
  };
  window.requestAnimationFrame = wrapper;
})();)js";

void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, index == 0 ? 0 : index - 1)];
}

double medianFrameMs(const json& flashes) {
  std::vector<double> gaps;
  for (const json& flash : flashes) {
    const json& frames = flash["frames"];
    for (std::size_t i = 1; i < frames.size(); ++i) {
      gaps.push_back(frames[i]["t"].get<double>() - frames[i - 1]["t"].get<double>());
    }
  }
  return percentile(gaps, 0.5);
}

// Frames a flash of `durationMs` spans, allowing for the frame length read to the microsecond
// (550 ms at 60 Hz is 33 frames, not 34 because the median frame reads 16.666 ms).
int framesFor(double durationMs, double frameMs) {
  return static_cast<int>(std::ceil(durationMs / frameMs - 0.01));
}

// Frames painted per flash. When a wait ends before the previous flash's loop did, the previous
// text can be replaced before any frame (superseded) and the new one hidden at the earlier
// deadline (cut short), both as they should: such flashes are counted apart.
struct Histogram {
  std::map<int, int> flashes;  // frames painted -> flashes
  int total = 0;
  int apart = 0;

  void add(const json& flash) {
    if (flash["cutShort"].get<bool>() || flash["frames"].empty()) {
      ++apart;
      return;
    }
    ++flashes[flash["painted"].get<int>()];
    ++total;
  }
  double share(int frames) const {
    const auto it = flashes.find(frames);
    return it == flashes.end() || total == 0 ? 0 : static_cast<double>(it->second) / total;
  }
  double shareWithin(int low, int high) const {
    double sum = 0;
    for (int frames = low; frames <= high; ++frames) sum += share(frames);
    return sum;
  }
  void print(const char* title) const {
    std::printf("%s (%d flashes, %d more superseded or cut short), frames painted: share\n", title,
                total, apart);
    for (const auto& [frames, count] : flashes) {
      std::printf("  %3d frames: %6.2f %%  (%d)\n", frames, 100.0 * count / total, count);
    }
  }
};

// Runs the scheduler with the given configuration until `count` flashes have started, then
// stops it and returns the probe's record of flashes and timers.
json runFlashes(Driver& driver, const json& config, int count, bool alternateRule) {
  driver.reload();
  driver.overlay(std::string("window.__alternateRule = ") + (alternateRule ? "true" : "false"));
  driver.send({{"qmr-config", config}, {"qmr-start", json::object()}});
  driver.waitFor("__probe.flashes.length >= " + std::to_string(count),
                 std::chrono::seconds(2 * count));
  driver.send({{"qmr-stop", json::object()}});
  driver.waitFor("__probe.idle()");
  return driver.overlay(
      "({flashes: __probe.flashes.map((flash, i) => ({...flash, painted: __probe.painted(i)})),"
      " timers: __probe.timers})");
}

// Where the first frame's timestamp falls after the flash began: a timestamp earlier than the
// start (the frame began before the flash did) makes the second frame come less than one frame
// after T0.
void printFirstFrames(const json& flashes) {
  std::vector<double> after;
  for (const json& flash : flashes) {
    if (flash["frames"].empty()) continue;
    after.push_back(flash["frames"][0]["t"].get<double>() - flash["start"].get<double>());
  }
  const auto early = std::count_if(after.begin(), after.end(), [](double ms) { return ms < 0; });
  std::printf(
      "first frame's timestamp after the flash began: median %.2f ms, p1 %.2f ms, p99 %.2f ms;"
      " earlier than the start: %.2f %%\n",
      percentile(after, 0.5), percentile(after, 0.01), percentile(after, 0.99),
      after.empty() ? 0.0 : 100.0 * static_cast<double>(early) / static_cast<double>(after.size()));
}

void printLateness(const json& timers, double frameMs) {
  std::vector<double> late;
  for (const json& timer : timers) {
    if (timer["firedAt"].is_null()) continue;
    late.push_back(timer["firedAt"].get<double>() -
                   (timer["armedAt"].get<double>() + timer["delay"].get<double>()));
  }
  const double median = percentile(late, 0.5);
  const double p99 = percentile(late, 0.99);
  std::printf("scheduler lateness over %zu waits: median %.2f ms, p99 %.2f ms (%.2f frames)\n",
              late.size(), median, p99, p99 / frameMs);
}

void compareRules(const char* title, const json& flashes) {
  const double frameMs = medianFrameMs(flashes);
  Histogram mended;
  Histogram unmended;
  for (const json& flash : flashes) (flash.value("unmended", false) ? unmended : mended).add(flash);
  const int expected = std::max(1, framesFor(12, frameMs));
  std::printf("== 12 ms flashes, %s; frame %.3f ms, expected frames %d\n", title, frameMs,
              expected);
  mended.print("current rule");
  unmended.print("rule before the mend (reference)");
  std::printf("unpainted: current %.2f %% vs before the mend %.2f %%\n", 100 * mended.share(0),
              100 * unmended.share(0));
  std::printf("painted exactly %d frame(s): current %.2f %% vs before the mend %.2f %%\n", expected,
              100 * mended.share(expected), 100 * unmended.share(expected));
  printFirstFrames(flashes);
}

// Scheduled flashes, so at whatever phase of the frame rhythm the timers fire.
void shortFlashes(Driver& driver, int perRule) {
  const json run =
      runFlashes(driver, {{"minInterval", 0.08}, {"maxInterval", 0.15}, {"durationMs", 12}},
                 2 * perRule, true);
  compareRules("scheduled", run["flashes"]);
  printLateness(run["timers"], medianFrameMs(run["flashes"]));
}

// Flashes begun just after a frame: the next frame starts nearly a whole frame after T0.
void shortFlashesAfterAFrame(Driver& driver, int perRule) {
  driver.reload();
  driver.overlay("(window.__alternateRule = true, __probe.holdTimers = true)");
  driver.send({{"qmr-config", {{"durationMs", 12}}}, {"qmr-start", json::object()}});
  const std::string loop = "for (let i = 0; i < " + std::to_string(2 * perRule) +
                           "; i++) {"
                           "  await __probe.afterFrame();"
                           "  __probe.fire();"
                           "  while (!__probe.idle()) await __probe.afterFrame();"
                           "}"
                           "return __probe.flashes.map((flash, i) =>"
                           "  ({...flash, painted: __probe.painted(i)}));";
  compareRules("begun just after a frame",
               driver.shell().eval("overlay", loop, std::chrono::seconds(perRule)));
}

void testDisplayFlashes(Driver& driver, int count) {
  const json run = runFlashes(
      driver, {{"minInterval", 0.6}, {"maxInterval", 0.7}, {"testMode", true}}, count, false);
  const double frameMs = medianFrameMs(run["flashes"]);
  Histogram histogram;
  for (const json& flash : run["flashes"]) histogram.add(flash);
  const int expected = framesFor(550, frameMs);
  std::printf("== 550 ms test display\n");
  histogram.print("current rule");
  std::printf("550 ms painted %d ± 1 frames: %.2f %%\n", expected,
              100 * histogram.shareWithin(expected - 1, expected + 1));
  printLateness(run["timers"], frameMs);
}

// Paused, waiting, paused again: the two paused windows show how much of a difference is the
// waiting itself rather than what the earlier runs left behind.
void idleCpu(Driver& driver, int windowMs) {
  const auto measure = [&] {
    spin(2000);  // let the last change settle
    return flash_bench::shareOfOneCore([&] { spin(windowMs); });
  };
  driver.reload();
  const double pausedBefore = measure();
  driver.send(
      {{"qmr-config", {{"minInterval", 60}, {"maxInterval", 61}}}, {"qmr-start", json::object()}});
  const double waiting = measure();
  driver.send({{"qmr-stop", json::object()}});
  const double pausedAfter = measure();
  std::printf("== CPU of %d processes, share of one core over %d s each\n", flash_bench::treeSize(),
              windowMs / 1000);
  std::printf("paused %.3f %%, waiting %.3f %%, paused again %.3f %%\n", 100 * pausedBefore,
              100 * waiting, 100 * pausedAfter);
}

}  // namespace

int main(int argc, char** argv) {
  const int perRule = argc > 1 ? std::atoi(argv[1]) : 300;
  const int testDisplay = argc > 2 ? std::atoi(argv[2]) : 40;
  harness::Shell& shell = harness::Shell::start();
  shell.addInitScript("overlay", overlay_probe::kScript);
  shell.addInitScript("overlay", kUnmendedRule);
  Driver driver(shell);
  shortFlashes(driver, perRule);
  shortFlashesAfterAFrame(driver, perRule);
  testDisplayFlashes(driver, testDisplay);
  idleCpu(driver, 10000);
  return 0;
}
