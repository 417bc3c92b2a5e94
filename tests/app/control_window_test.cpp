// The control window on screens of every size: where its 500 x 780 page fits, centred on the work
// area as asked; where it does not (a 1366 x 768 laptop, 1920 x 1080 at 150 %), as tall as the
// work area allows, its frame and title bar inside the work area.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "tests/app/app_session.h"
#include "tests/app/xorg_dummy.h"

namespace {

using namespace apptest;

[[maybe_unused]] const bool onXorgDummy =
    (apptest::XSession::use(apptest::XServer::XorgDummy), true);

struct ScreenCase {
  const char* name;
  Output screen;
  double dpi;  // the desktop's Xft.dpi: 144 is a scale of 1.5
  bool fits;   // whether the page's 500 x 780 logical pixels fit the work area
  friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }
};

class ControlWindow : public testing::TestWithParam<ScreenCase> {
 protected:
  void TearDown() override { setDesktopDpi(x(), 96); }
};

bool inside(const Geometry& inner, const Geometry& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::string text(const Geometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
         "+" + std::to_string(g.y);
}

TEST_P(ControlWindow, FitsTheWorkAreaWithItsTitleBarOnTheScreen) {
  const ScreenCase& c = GetParam();
  randr::setLayout(x(), {{0, c.screen}}, 0);
  setDesktopDpi(x(), c.dpi);
  // The window manager announces the new work area once it saw the new screen (whose width
  // the mode's timings may round up to a multiple of 8).
  ASSERT_TRUE(pollUntil([&] {
    return x().screen().height == c.screen.height && x().workArea().width == x().screen().width;
  })) << text(x().workArea());
  const Geometry area = x().workArea();

  App app;
  const std::string control = startedControlWindow(app);
  ASSERT_FALSE(control.empty());
  const double scale = c.dpi / 96;
  const int width = static_cast<int>(std::lround(500 * scale));
  const int height = static_cast<int>(std::lround(780 * scale));
  // The window is placed again once the window manager framed it: wait until it holds still.
  Geometry frame, page;
  EXPECT_TRUE(pollUntil(
      [&] {
        const auto frameId = x().frame(control);
        if (!frameId) return false;
        frame = x().geometry(*frameId);
        page = x().geometry(control);
        return inside(frame, area) && (!c.fits || page.height == height);
      },
      30s))
      << "frame " << text(frame) << ", page " << text(page) << ", work area " << text(area);

  EXPECT_EQ(page.width, width);
  if (c.fits) {
    EXPECT_EQ(page.height, height);
    // Centred: as much room on either side, give or take the rounding of a pixel.
    EXPECT_NEAR(frame.x - area.x, area.x + area.width - (frame.x + frame.width), 2);
    EXPECT_NEAR(frame.y - area.y, area.y + area.height - (frame.y + frame.height), 2);
  } else {
    // As tall as the work area allows: the frame fills it from top to bottom, give or take the
    // rounding of a scaled pixel.
    EXPECT_LT(page.height, height);
    EXPECT_NEAR(frame.y, area.y, 2);
    EXPECT_NEAR(frame.y + frame.height, area.y + area.height, 2);
  }
  EXPECT_GE(frame.y, area.y) << "the title bar is above the work area";
  EXPECT_GE(frame.x, area.x);

  EXPECT_FALSE(app.waitForExit(0ms).has_value()) << app.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ControlWindow,
    testing::Values(ScreenCase{"FullHd", {1920, 1080, 0, 0}, 96, true},
                    ScreenCase{"Laptop1366x768", {1366, 768, 0, 0}, 96, false},
                    ScreenCase{"FullHdAtOneAndAHalf", {1920, 1080, 0, 0}, 144, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
