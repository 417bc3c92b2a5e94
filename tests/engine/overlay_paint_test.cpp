// A flash shorter than a frame must still reach the screen: the text may not be hidden in the
// frame that would paint it first. Real timers, real frames.
#include <ostream>
#include <string>

#include "overlay_fixture.h"

namespace overlay_test {
namespace {

// Flashes start a second apart at the closest: about 45 s of them.
constexpr int kFlashes = 40;

struct ShortCase {
  const char* name;
  double durationMs;
  friend void PrintTo(const ShortCase& c, std::ostream* out) { *out << c.name; }
};

class ShortFlash : public OverlayTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortFlash, EveryScheduledFlashIsPaintedForAtLeastOneFrame) {
  // Waits of 1 to 1.1 s start flashes at every phase of the frame rhythm.
  send({{"qmr-config",
         {{"minInterval", 1}, {"maxInterval", 1.1}, {"durationMs", GetParam().durationMs}}},
        {"qmr-start", json::object()}});
  waitFor("__probe.flashes.length >= " + std::to_string(kFlashes), std::chrono::seconds(90));
  send("qmr-stop");
  waitFor("__probe.idle()");
  EXPECT_EQ(overlay("getComputedStyle(document.getElementById('flash')).opacity"), "0");

  // When the first frame comes late, a wait can end before the previous flash's loop did: the new
  // flash then waits for it and begins inside a frame. A flash that an earlier loop could still
  // hide, or that never reached a frame, would not tell whether the first frame is painted.
  const json painted = overlay(
      "__probe.flashes.flatMap((flash, i) => flash.cutShort || flash.frames.length === 0"
      " ? [] : [__probe.painted(i)])");
  EXPECT_GE(painted.size(), kFlashes / 2);
  int unpainted = 0;
  for (const json& frames : painted) unpainted += frames.get<int>() == 0 ? 1 : 0;
  EXPECT_EQ(unpainted, 0) << "frames painted per flash: " << painted.dump();
}

// The worst phase: a flash that begins just after a frame, so that the next frame starts more
// than 12 ms after T0.
TEST_P(ShortFlash, FlashBegunJustAfterAFrameIsPaintedForAtLeastOneFrame) {
  holdTimers();
  send({{"qmr-config", {{"durationMs", GetParam().durationMs}}}, {"qmr-start", json::object()}});
  const json painted = shell().eval("overlay", R"(
    for (let i = 0; i < 60; i++) {
      await __probe.afterFrame();
      __probe.fire();
      // It begins once the gate has answered, a moment after the frame.
      while (__probe.flashes.length <= i) await __probe.afterFrame();
      while (!__probe.idle()) await __probe.afterFrame();
    }
    return __probe.flashes.map((flash, i) => __probe.painted(i));
  )",
                                    std::chrono::minutes(1));
  ASSERT_EQ(painted.size(), 60u);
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
