// The overlay over the primary monitor, on desktops whose monitors change while the program runs:
// laid over the primary one at start whatever the layout and scale, and laid over it again after
// the resolution changes, another monitor becomes the primary one or the primary one goes away;
// click-through and unfocused all along, the control window keeping the focus.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>
#include <ostream>
#include <utility>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/xorg_dummy.h"

namespace {

using namespace apptest;
namespace randr = apptest::randr;

[[maybe_unused]] const bool onXorgDummy =
    (apptest::XSession::use(apptest::XServer::XorgDummy), true);

// Outputs DUMMY0, DUMMY1, ... as listed, the rest off; primary names one of them, or -1 to leave
// the server's choice after the primary output was switched off.
struct Layout {
  std::vector<std::pair<int, Output>> outputs;
  int primary = 0;
};

void apply(const Layout& layout) {
  randr::setLayout(x(), layout.outputs, layout.primary);
}

struct MonitorCase {
  const char* name;
  Layout atStart;
  std::optional<Layout> later;
  Geometry overlay;  // where the overlay must lie in the end, in physical pixels
  double dpi = 96;   // the desktop's Xft.dpi: 144 is a scale of 1.5
  friend void PrintTo(const MonitorCase& c, std::ostream* out) { *out << c.name; }
};

class Monitors : public testing::TestWithParam<MonitorCase> {
 protected:
  void TearDown() override { setDesktopDpi(x(), 96); }

  static std::string overlay() { return x().findWindow("overlay").value_or(""); }
  static std::string control() { return x().findWindow("Quilmara").value_or(""); }

  // The window the pointer is in, over the middle of the primary monitor: the window beneath
  // the overlay (the root here) when the overlay lets the pointer through, else the overlay.
  static std::string windowUnderPointer(const Geometry& primary) {
    x().tool({"xdotool", "mousemove", QString::number(primary.x + primary.width / 2),
              QString::number(primary.y + primary.height / 2)});
    const QString location =
        QString::fromStdString(x().tool({"xdotool", "getmouselocation", "--shell"}));
    return location.section("WINDOW=", 1).section('\n', 0, 0).toStdString();
  }
};

TEST_P(Monitors, OverlayCoversThePrimaryMonitorOnlyClickThroughAndUnfocused) {
  const MonitorCase& c = GetParam();
  apply(c.atStart);
  setDesktopDpi(x(), c.dpi);
  App app;
  ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  ASSERT_TRUE(apptest::pollUntil([] { return !overlay().empty() && !control().empty(); }));
  ASSERT_TRUE(apptest::pollUntil([] { return x().hasFocus(control()); }));
  if (c.dpi != 96) {
    // The control window's 500 by 780 logical pixels show the scale the program runs at.
    const Geometry window = x().geometry(control());
    EXPECT_EQ(window.width, static_cast<int>(500 * c.dpi / 96));
    EXPECT_EQ(window.height, static_cast<int>(780 * c.dpi / 96));
  }

  if (c.later) {
    apply(*c.later);
    QElapsedTimer followed;
    followed.start();
    EXPECT_TRUE(apptest::pollUntil([&] { return x().geometry(overlay()) == c.overlay; }, 30s));
    std::printf("overlay laid over the new primary monitor after %lld ms\n",
                static_cast<long long>(followed.elapsed()));
  }

  const Geometry now = x().geometry(overlay());
  EXPECT_EQ(now, c.overlay) << now.x << "," << now.y << " " << now.width << "x" << now.height;
  const std::string info = x().tool({"xwininfo", "-id", QString::fromStdString(overlay())});
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
  EXPECT_TRUE(x().hasFocus(control()));
  const std::string beneath = windowUnderPointer(c.overlay);
  EXPECT_FALSE(beneath.empty());
  EXPECT_NE(beneath, std::to_string(std::stoul(overlay(), nullptr, 0)));
}

const Output kWide{1920, 1080, 0, 0};
const Output kBesideRight{1280, 1024, 1920, 0};

INSTANTIATE_TEST_SUITE_P(
    Layouts, Monitors,
    ::testing::Values(MonitorCase{"ResolutionChanges",
                                  {{{0, kWide}}},
                                  Layout{{{0, {1600, 1200, 0, 0}}}},
                                  {0, 0, 1600, 1200}},
                      MonitorCase{"SecondMonitorBecomesPrimary",
                                  {{{0, kWide}, {1, kBesideRight}}},
                                  Layout{{{0, kWide}, {1, kBesideRight}}, 1},
                                  {1920, 0, 1280, 1024}},
                      MonitorCase{"PrimaryMonitorRemoved",
                                  {{{0, kWide}, {1, kBesideRight}}},
                                  Layout{{{1, kBesideRight}}, -1},
                                  {0, 0, 1280, 1024}},
                      MonitorCase{"SecondaryMonitorChangesAlone",
                                  {{{0, kWide}, {1, kBesideRight}}},
                                  Layout{{{0, kWide}, {1, {1600, 1200, 1920, 0}}}},
                                  {0, 0, 1920, 1080}},
                      MonitorCase{"SecondaryLeftOfThePrimary",
                                  {{{0, {1920, 1080, 1280, 0}}, {1, {1280, 1024, 0, 0}}}},
                                  std::nullopt,
                                  {1280, 0, 1920, 1080}},
                      MonitorCase{"SecondaryAboveThePrimary",
                                  {{{0, {1920, 1080, 0, 1024}}, {1, {1280, 1024, 0, 0}}}},
                                  std::nullopt,
                                  {0, 1024, 1920, 1080}},
                      MonitorCase{"ScaleOneAndAHalf",
                                  {{{0, {2880, 1620, 0, 0}}}},
                                  std::nullopt,
                                  {0, 0, 2880, 1620},
                                  144}),
    [](const testing::TestParamInfo<MonitorCase>& tested) { return tested.param.name; });

}  // namespace
