// Flashes in the real engine: how many frames each flash stays on screen, for flashes begun at
// random moments and just after a frame, at 12 ms and 40 ms, and in 550 ms test display; how
// late the scheduler starts flashes; the CPU all of the program's processes use while waiting
// and while paused; and, on each drawing path, while flashing once a second beside the bare
// engine. Usage: flash_bench [flashes per duration and start] [test-display flashes]
// [seconds of flashing per path]; 0 flashes measures only the last.
#include <QCoreApplication>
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

#include "bench/process_memory.h"
#include "flash_bench_cpu.h"
#include "flash_bench_paths.h"
#include "overlay_driver.h"
#include "overlay_probe.h"

namespace {

using overlay_test::Driver;
using overlay_test::json;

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

// Runs the scheduler with the given configuration until `count` flashes have been shown, then
// stops it (a stop would cut short a flash still on screen) and returns the probe's record of
// flashes and timers.
json runFlashes(Driver& driver, const json& config, int count) {
  driver.reload();
  driver.send({{"qmr-config", config}, {"qmr-start", json::object()}});
  driver.waitFor("__probe.flashes.length >= " + std::to_string(count) + " && __probe.idle()",
                 std::chrono::seconds(2 * count));
  driver.send({{"qmr-stop", json::object()}});
  driver.waitFor("__probe.idle()");
  return driver.overlay(
      "({flashes: __probe.flashes.map((flash, i) => ({...flash, painted: __probe.painted(i)})),"
      " timers: __probe.timers})");
}

// Where the first frame's timestamp falls after the flash began. Earlier than the start means
// the frame began before the flash did: a rule that compared frame timestamps with the start
// would then hide the text a frame early.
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

// Frames a flash stayed on screen: from the frame that painted it to the frame that hid it, in
// frame lengths (a frame the engine skipped still showed it). Also the frames whose callbacks
// left it visible, which a skipped frame makes one fewer, and whether the engine skipped one.
struct Shown {
  int onScreen;
  int painted;
  bool skipped;
};

Shown shownFor(const json& flash, double frameMs) {
  const json& frames = flash["frames"];
  const auto first = std::find_if(frames.begin(), frames.end(),
                                  [](const json& frame) { return frame["opacity"] == "1"; });
  if (first == frames.end()) return {0, 0, false};
  bool skipped = false;
  for (auto frame = first + 1; frame != frames.end(); ++frame) {
    skipped =
        skipped || (*frame)["t"].get<double>() - (*(frame - 1))["t"].get<double>() > 1.5 * frameMs;
  }
  const double since = frames.back()["t"].get<double>() - (*first)["t"].get<double>();
  return {static_cast<int>(std::lround(since / frameMs)), flash["painted"].get<int>(), skipped};
}

// Frames on screen per flash. Flashes take turns, so none should begin while an earlier loop
// still runs (cut short) or go without a frame (superseded); any that did are counted apart, and
// their count says the turns failed. A frame the engine skips while a flash is shown (a busy
// machine) keeps the text for one more frame than asked, which no rule in the page can help: such
// flashes are counted apart too.
struct Histogram {
  std::map<int, int> flashes;  // frames on screen -> flashes
  int total = 0;
  int apart = 0;
  int unpainted = 0;
  int exact = 0;
  int skipped = 0;
  int exactWithoutSkips = 0;

  void add(const json& flash, double frameMs, int expected) {
    if (flash["cutShort"].get<bool>() || flash["frames"].empty()) {
      ++apart;
      return;
    }
    const Shown shown = shownFor(flash, frameMs);
    ++flashes[shown.onScreen];
    ++total;
    if (shown.painted == 0) ++unpainted;
    if (shown.skipped) ++skipped;
    if (shown.onScreen == expected) ++exact;
    if (shown.onScreen == expected && !shown.skipped) ++exactWithoutSkips;
  }
  void print(const char* title, double durationMs, double frameMs, int expected) const {
    std::printf(
        "== %g ms flashes %s (%d flashes, %d more superseded or cut short); frame %.3f ms\n",
        durationMs, title, total, apart, frameMs);
    for (const auto& [frames, count] : flashes) {
      std::printf("  %3d frames on screen: %6.2f %%  (%d)\n", frames, 100.0 * count / total, count);
    }
    const auto percent = [](int part, int whole) {
      return whole == 0 ? 0.0 : 100.0 * part / whole;
    };
    std::printf(
        "unpainted: %d; exactly max(1, ceil(d / frame)) = %d frames: %.2f %% of all,"
        " %.2f %% of the %d without a frame the engine skipped\n",
        unpainted, expected, percent(exact, total), percent(exactWithoutSkips, total - skipped),
        total - skipped);
  }
};

json withPainted(Driver& driver) {
  return driver.overlay(
      "__probe.flashes.map((flash, i) => ({...flash, painted: __probe.painted(i)}))");
}

void report(const char* title, double durationMs, const json& flashes) {
  const double frameMs = medianFrameMs(flashes);
  const int expected = std::max(1, framesFor(durationMs, frameMs));
  Histogram histogram;
  for (const json& flash : flashes) histogram.add(flash, frameMs, expected);
  histogram.print(title, durationMs, frameMs, expected);
  printFirstFrames(flashes);
}

// Scheduled flashes whose timers are held and fired either at random moments or just after a
// frame (so that the next frame starts nearly a whole frame later), each once the previous
// flash's loop has ended.
void heldFlashes(Driver& driver, double durationMs, int count, bool justAfterAFrame) {
  driver.reload();
  driver.overlay("__probe.holdTimers = true");
  driver.send({{"qmr-config", {{"durationMs", durationMs}}}, {"qmr-start", json::object()}});
  const std::string moment = justAfterAFrame
                                 ? "await __probe.afterFrame();"
                                 : "await new Promise((go) => setTimeout(go, Math.random() * 50));";
  driver.shell().eval("overlay",
                      "for (let i = 0; i < " + std::to_string(count) + "; i++) {" + moment +
                          "  __probe.fire();"
                          "  while (!__probe.idle()) await __probe.afterFrame();"
                          "}"
                          "return true;",
                      std::chrono::seconds(count));
  report(justAfterAFrame ? "begun just after a frame" : "begun at random moments", durationMs,
         withPainted(driver));
}

void testDisplayFlashes(Driver& driver, int count) {
  const json run =
      runFlashes(driver, {{"minInterval", 1}, {"maxInterval", 1.1}, {"testMode", true}}, count);
  report("in test display, scheduled", 550, run["flashes"]);
  printLateness(run["timers"], medianFrameMs(run["flashes"]));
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

// An hour of flashes at the default 8 to 12 s is about 360: fired at once through held timers,
// each once the previous one was hidden. PSS of this process (the program's shell with both pages)
// and of the engine's processes, before and after.
void hourOfFlashes(Driver& driver) {
  constexpr int kFlashes = 360;
  driver.reload();
  driver.overlay("__probe.holdTimers = true");
  driver.send({{"qmr-start", json::object()}});
  spin(10000);
  const double before = process_memory::ofTree(QCoreApplication::applicationPid()).totalMiB();
  driver.shell().eval("overlay",
                      "for (let i = 0; i < " + std::to_string(kFlashes) +
                          "; i++) {"
                          "  __probe.fire();"
                          "  while (!__probe.idle()) await __probe.afterFrame();"
                          "}"
                          "__probe.flashes.length = 0;"
                          "return true;",
                      std::chrono::minutes(5));
  spin(10000);
  const double after = process_memory::ofTree(QCoreApplication::applicationPid()).totalMiB();
  std::printf("== memory around %d flashes (an hour's worth), PSS of all processes\n", kFlashes);
  std::printf("before %.1f MiB, after %.1f MiB (%+.1f MiB)\n", before, after, after - before);
}

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  const int testDisplay = argc > 2 ? std::atoi(argv[2]) : 40;
  const int flashingSeconds = argc > 3 ? std::atoi(argv[3]) : 60;
  if (count == 0) {
    QCoreApplication app(argc, argv);
    flash_bench::cpuWhileFlashingOnEachPath(flashingSeconds);
    return 0;
  }
  harness::Shell& shell = harness::Shell::start();
  shell.addInitScript("overlay", overlay_probe::kScript);
  Driver driver(shell);
  for (const double durationMs : {12.0, 40.0}) {
    heldFlashes(driver, durationMs, count, false);
    heldFlashes(driver, durationMs, count, true);
  }
  testDisplayFlashes(driver, testDisplay);
  idleCpu(driver, 10000);
  hourOfFlashes(driver);
  flash_bench::cpuWhileFlashingOnEachPath(flashingSeconds);
  return 0;
}
