// A flash shorter than a frame must still reach the screen: the text may not be hidden in the
// frame that would paint it first. Real timers, real frames.
#include <string>

#include "overlay_fixture.h"

namespace overlay_test {
namespace {

constexpr int kFlashes = 120;

struct ShortCase {
  const char* name;
  double durationMs;
};

class ShortFlash : public OverlayTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortFlash, EveryScheduledFlashIsPaintedForAtLeastOneFrame) {
  // Waits of 50 to 100 ms start flashes at every phase of the frame rhythm.
  send({{"qmr-config",
         {{"minInterval", 0.05}, {"maxInterval", 0.1}, {"durationMs", GetParam().durationMs}}},
        {"qmr-start", json::object()}});
  waitFor("__probe.flashes.length >= " + std::to_string(kFlashes), std::chrono::minutes(1));
  send("qmr-stop");
  waitFor("__probe.idle()");
  EXPECT_EQ(overlay("getComputedStyle(document.getElementById('flash')).opacity"), "0");

  // A flash that began while the previous one's loop still ran (a stalled frame) may be cut
  // short by that loop, as it should: only the others tell whether the first frame is painted.
  const json painted = overlay(
      "__probe.flashes.flatMap((flash, i) => flash.overlapped ? [] : [__probe.painted(i)])");
  EXPECT_GE(painted.size(), kFlashes * 9 / 10);
  int unpainted = 0;
  for (const json& frames : painted) unpainted += frames.get<int>() == 0 ? 1 : 0;
  EXPECT_EQ(unpainted, 0) << "frames painted per flash: " << painted.dump();
}

INSTANTIATE_TEST_SUITE_P(Durations, ShortFlash,
                         ::testing::Values(ShortCase{"Default12ms", 12}, ShortCase{"Zero", 0},
                                           ShortCase{"Negative", -5}),
                         ByName());

}  // namespace
}  // namespace overlay_test
