// A centred window on a work area: as asked when it fits, else as large as the area allows with
// its title bar on the screen, in logical pixels (a 150 % scale divides the screen by 1.5).
#include <gtest/gtest.h>

#include <ostream>

#include "windowshell/work_area.h"

namespace windowshell {
namespace {

struct Case {
  const char* name;
  QRect area;
  QMargins frame;
  QPoint frameTopLeft;
  QSize client;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

const QSize kControl(500, 780);
const QMargins kTitleBar(1, 24, 1, 1);

class CentredIn : public testing::TestWithParam<Case> {};

TEST_P(CentredIn, PlacesTheFrameAndSizesThePage) {
  const Case& c = GetParam();
  const Placement placement = centredIn(c.area, kControl, c.frame);
  EXPECT_EQ(placement.frameTopLeft, c.frameTopLeft);
  EXPECT_EQ(placement.client, c.client);
  const QRect outer(
      placement.frameTopLeft,
      placement.client + QSize(c.frame.left() + c.frame.right(), c.frame.top() + c.frame.bottom()));
  EXPECT_TRUE(c.area.contains(outer)) << "the frame leaves the work area";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CentredIn,
    testing::Values(
        // 1920 x 1080 with a 40 px taskbar at the bottom: fits, centred as asked.
        Case{"FullHd", {0, 0, 1920, 1040}, kTitleBar, {709, 117}, kControl},
        // The frame is not known yet: centred on the page's area alone.
        Case{"FullHdFrameUnknown", {0, 0, 1920, 1040}, {}, {710, 130}, kControl},
        // 1366 x 768 laptop, 26 px taskbar: as tall as the area allows, the title bar at its top.
        Case{"Laptop", {0, 0, 1366, 742}, kTitleBar, {432, 0}, {500, 717}},
        // 1920 x 1080 at 150 %: 1280 x 720 logical pixels, 40 physical pixels of taskbar.
        Case{"FullHdAtOneAndAHalf", {0, 0, 1280, 693}, kTitleBar, {389, 0}, {500, 668}},
        // A work area that does not begin at the screen's corner: a bar at the top and the left,
        // a second monitor at the left of the primary one.
        Case{"BarsAtTopAndLeft", {1920 + 60, 30, 1306, 738}, kTitleBar, {2382, 30}, {500, 713}},
        // Narrower than the window as well.
        Case{"Tiny", {0, 0, 400, 300}, kTitleBar, {0, 0}, {398, 275}}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace windowshell
