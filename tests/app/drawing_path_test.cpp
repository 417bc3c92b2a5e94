// The overlay on each drawing path, and its flashes at the monitor's refresh rate: on Xorg with
// the dummy video driver, whose monitor runs at 60, 75, 120 or 144 Hz, the program drawing in
// software and through the GPU (forced with QUILMARA_RENDERING: this machine's only OpenGL is a
// software rasterizer, which the program would not pick by itself) keeps the overlay transparent,
// click-through, above the other windows and without the focus, and paints each flash for
// exactly max(1, ceil(d / frame)) of the frames the engine gives it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/xorg_dummy.h"
#include "tests/engine/overlay_probe.h"

namespace {

using namespace apptest;
using nlohmann::json;

[[maybe_unused]] const bool onXorgDummy =
    (apptest::XSession::use(apptest::XServer::XorgDummy), true);

constexpr int kWidth = 1920, kHeight = 1080;

std::string overlayWindow() {
  return x().findWindow("overlay").value_or("");
}
std::string controlWindow() {
  return x().findWindow("Quilmara").value_or("");
}

// The program started on a single monitor of `rate` Hz, drawing the way `path` forces, with its
// pages open to the debugger.
struct Started {
  Started(const std::string& path, int rate) {
    randr::setLayout(x(), {{0, {kWidth, kHeight, 0, 0, rate}}}, 0);
    app = std::make_unique<App>(std::nullopt,
                                QStringList{PageDebugger::environment(port),
                                            "QUILMARA_RENDERING=" + QString::fromStdString(path)});
  }
  int port = PageDebugger::freePort();
  std::unique_ptr<App> app;
};

// The line the program says its choice in, on standard error.
std::string choiceLine(const std::string& path) {
  return path == "software" ? "drawing in software" : "drawing through the GPU";
}

class Paths : public testing::TestWithParam<std::string> {};

// The window stacked higher of the two, by the root's children, bottom to top.
bool stackedAbove(const std::string& upper, const std::string& lower) {
  const auto frameOf = [](const std::string& id) {
    return std::stoul(x().frame(id).value_or(id), nullptr, 0);
  };
  const unsigned long up = frameOf(upper), low = frameOf(lower);
  const QString tree =
      QString::fromStdString(x().tool({"xwininfo", "-root", "-children"})).section("child", 1);
  qsizetype upAt = -1, lowAt = -1, at = 0;
  for (const auto& match : QRegularExpression("(0x[0-9a-f]+) ").globalMatch(tree)) {
    const unsigned long id = match.captured(1).toULong(nullptr, 16);
    if (id == up) upAt = at;
    if (id == low) lowAt = at;
    ++at;
  }
  // xwininfo lists the children top first.
  return upAt >= 0 && lowAt >= 0 && upAt < lowAt;
}

// Share of the screen's pixels over the control window that are the control window's own: the
// control page shows through a transparent overlay, not through an opaque one.
double controlShowsThrough() {
  const std::string control = controlWindow();
  const Geometry at = x().geometry(control);
  const Geometry all = x().screen();
  const std::string screen = x().pixels("root");
  const std::string own = x().pixels(control);
  if (screen.size() < static_cast<std::size_t>(all.width * all.height * 3) ||
      own.size() < static_cast<std::size_t>(at.width * at.height * 3)) {
    return 0;
  }
  long same = 0, total = 0;
  for (int y = 0; y < at.height && at.y + y < all.height; y += 4) {
    for (int x = 0; x < at.width && at.x + x < all.width; x += 4) {
      const auto onScreen = static_cast<std::size_t>(((at.y + y) * all.width + at.x + x) * 3);
      const auto inWindow = static_cast<std::size_t>((y * at.width + x) * 3);
      bool close = true;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        close = close && std::abs(static_cast<unsigned char>(screen[onScreen + channel]) -
                                  static_cast<unsigned char>(own[inWindow + channel])) <= 8;
      }
      same += close ? 1 : 0;
      ++total;
    }
  }
  return total == 0 ? 0 : static_cast<double>(same) / static_cast<double>(total);
}

TEST_P(Paths, OverlayIsTransparentClickThroughOnTopAndUnfocused) {
  Started started(GetParam(), 60);
  const std::string control = startedControlWindow(*started.app);
  EXPECT_NE(started.app->errors().find(choiceLine(GetParam())), std::string::npos)
      << started.app->errors();
  ASSERT_TRUE(pollUntil([] { return !overlayWindow().empty(); }));
  const std::string overlay = overlayWindow();
  EXPECT_TRUE(pollUntil([&] { return x().geometry(overlay) == Geometry{0, 0, kWidth, kHeight}; }));
  const std::string info = x().tool({"xwininfo", "-id", QString::fromStdString(overlay)});
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  EXPECT_NE(info.find("Depth: 32"), std::string::npos) << info;
  EXPECT_TRUE(pollUntil([&] { return x().hasFocus(control); }));
  // Raising the control window leaves the overlay above it.
  x().click(control, 250, 300);
  EXPECT_TRUE(stackedAbove(overlay, control));
  EXPECT_TRUE(x().hasFocus(control));
  EXPECT_TRUE(pollUntil([] { return controlShowsThrough() > 0.9; })) << controlShowsThrough();
  // The pointer over the overlay is in the window beneath it.
  x().tool({"xdotool", "mousemove", "1500", "800"});
  const QString location =
      QString::fromStdString(x().tool({"xdotool", "getmouselocation", "--shell"}));
  const std::string beneath = location.section("WINDOW=", 1).section('\n', 0, 0).toStdString();
  EXPECT_FALSE(beneath.empty());
  EXPECT_NE(beneath, std::to_string(std::stoul(overlay, nullptr, 0)));
}

INSTANTIATE_TEST_SUITE_P(Both, Paths, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<std::string>& tested) {
                           return tested.param;
                         });

struct RateCase {
  std::string path;
  int rate;
  friend void PrintTo(const RateCase& c, std::ostream* out) { *out << c.path << c.rate; }
};

class Rates : public testing::TestWithParam<RateCase> {};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? NAN : values[values.size() / 2];
}

// Intervals between the overlay page's next `count` animation frames, in ms.
std::vector<double> frameIntervals(PageDebugger& overlay, int count) {
  const json stamps = overlay.evaluate(
      "new Promise((done) => { const t = [];"
      "  const f = (now) => { t.push(now);"
      "    if (t.length > " +
      std::to_string(count) +
      ") done(t); else requestAnimationFrame(f); };"
      "  requestAnimationFrame(f); })");
  std::vector<double> intervals;
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    intervals.push_back(stamps[i].get<double>() - stamps[i - 1].get<double>());
  }
  return intervals;
}

// Scheduled flashes of `durationMs`, one a second (the closest they may come), begun by the
// page's own timers at moments unrelated to the frames; each as the probe recorded it.
json flashes(PageDebugger& overlay, double durationMs, int count) {
  const json config = {{"messages", {"Je suis calme"}},
                       {"durationMs", durationMs},
                       {"minInterval", 1},
                       {"maxInterval", 1},
                       {"testMode", false},
                       {"activeHours", false},
                       {"pauseInFullScreen", false}};
  return overlay.evaluate(
      "(async () => {"
      "  const { emitTo } = await import(new URL('/assets/event-9h3ri8hZ.js', location.href));"
      "  __probe.flashes.length = 0;"
      "  await emitTo('overlay', 'qmr-config', " +
          config.dump() +
          ");"
          "  await emitTo('overlay', 'qmr-start', {});"
          // A stop takes a flash still on screen away: the last one is let end first.
          "  while (__probe.flashes.length < " +
          std::to_string(count) +
          " || !__probe.idle())"
          "    await new Promise((go) => setTimeout(go, 50));"
          "  await emitTo('overlay', 'qmr-stop', {});"
          "  while (!__probe.idle()) await __probe.afterFrame();"
          "  return __probe.flashes.slice(0, " +
          std::to_string(count) +
          ");"
          "})()",
      std::chrono::seconds(4 * count + 10));
}

struct Counted {
  int frames = 0;        // from the frame that painted the text to the one that hid it
  bool skipped = false;  // a frame the engine skipped in between (kept the text one more)
};

Counted count(const json& flash, double frameMs) {
  const json& frames = flash["frames"];
  const auto first = std::find_if(frames.begin(), frames.end(),
                                  [](const json& frame) { return frame["opacity"] == "1"; });
  if (first == frames.end()) return {};
  Counted counted;
  for (auto frame = first + 1; frame != frames.end(); ++frame) {
    counted.skipped =
        counted.skipped ||
        (*frame)["t"].get<double>() - (*(frame - 1))["t"].get<double>() > 1.5 * frameMs;
  }
  counted.frames = static_cast<int>(
      std::lround((frames.back()["t"].get<double>() - (*first)["t"].get<double>()) / frameMs));
  return counted;
}

TEST_P(Rates, FlashesLastWholeFramesOfTheRateTheEngineTicksAt) {
  const RateCase& c = GetParam();
  Started started(c.path, c.rate);
  startedControlWindow(*started.app);
  EXPECT_NE(started.app->errors().find(choiceLine(c.path)), std::string::npos);
  PageDebugger overlay(started.port, "/overlay.html");
  // The rate the system reports for the overlay's monitor, as the page gets it.
  json reported;
  ASSERT_TRUE(pollUntil([&] {
    reported = overlay.evaluate("__quilmara.invoke('plugin:overlay|refresh_rate')");
    return reported.is_number();
  }));
  EXPECT_NEAR(reported.get<double>(), c.rate, 0.01 * c.rate);
  const double tick = median(frameIntervals(overlay, 60));
  overlay.evaluate(overlay_probe::kScript);

  constexpr int kPerDuration = 3;
  std::printf("%s, monitor at %d Hz (reported %.2f Hz, %.3f ms): engine frames every %.3f ms\n",
              c.path.c_str(), c.rate, reported.get<double>(), 1000.0 / reported.get<double>(),
              tick);
  int withoutSkips = 0, total = 0;
  for (const double durationMs : {5.0, 12.0, 40.0}) {
    const int expected = std::max(1, static_cast<int>(std::ceil(durationMs / tick - 0.01)));
    std::printf("  %2.0f ms flashes, %d frames each:", durationMs, expected);
    for (const json& flash : flashes(overlay, durationMs, kPerDuration)) {
      const Counted counted = count(flash, tick);
      std::printf(" %d%s", counted.frames, counted.skipped ? " (skipped frame)" : "");
      ++total;
      if (counted.skipped) continue;
      ++withoutSkips;
      EXPECT_EQ(counted.frames, expected) << durationMs << " ms: " << flash.dump();
    }
    std::printf("\n");
  }
  // A frame the engine skips (a busy machine) keeps the text one more frame whatever the page
  // does; most flashes must see none.
  EXPECT_GE(3 * withoutSkips, 2 * total);
}

INSTANTIATE_TEST_SUITE_P(Monitors, Rates,
                         testing::Values(RateCase{"software", 60}, RateCase{"software", 75},
                                         RateCase{"software", 120}, RateCase{"software", 144},
                                         RateCase{"hardware", 60}, RateCase{"hardware", 144}),
                         [](const testing::TestParamInfo<RateCase>& tested) {
                           return tested.param.path + "_" + std::to_string(tested.param.rate) +
                                  "Hz";
                         });

}  // namespace
