// How many frames a flash stays on screen, with the page's animation frames held and given
// chosen timestamps: a flash of d ms is painted for max(1, ceil(d / frame)) frames whatever the
// moment it begins, the frame length read from the frames themselves.
#include <ostream>
#include <string>

#include "overlay_fixture.h"

namespace overlay_test {
namespace {

struct FrameCase {
  const char* name;
  double frameMs;
  double durationMs;
  bool testDisplay;  // a test flash (550 ms) instead of a scheduled one of durationMs
  // Where the first frame's timestamp lies after the flash began; below 0 the frame began before
  // the flash did.
  double firstFrameAfterMs;
  // Each timestamp moves by up to this much, as real frame timestamps do.
  double jitterMs;
  int framesPainted;
  friend void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }
};

class Frames : public OverlayTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, FlashIsPaintedForItsDurationInWholeFramesCountedFromTheFirst) {
  const FrameCase& c = GetParam();
  overlay("(__probe.holdFrames = true, __probe.holdTimers = true)");
  if (c.testDisplay) {
    send({{"qmr-config", {{"durationMs", 12}}}, {"qmr-flash-now", json::object()}});
  } else {
    send({{"qmr-config", {{"durationMs", c.durationMs}}}, {"qmr-start", json::object()}});
    fireTimer();
  }
  ASSERT_EQ(flashCount(), 1);
  // Frames until the loop ends; the jitter is a fixed pseudo-random sequence in [-j, j].
  const json timing = {
      {"frame", c.frameMs}, {"jitter", c.jitterMs}, {"first", c.firstFrameAfterMs}};
  const json frames =
      shell().eval("overlay", "const { frame, jitter, first } = " + timing.dump() + ";" + R"(
    let t = __probe.flashes[0].start + first;
    for (let i = 0; !__probe.idle() && i < 500; i++, t += frame) {
      __probe.frame(t + jitter * Math.sin(i * 2.4));
    }
    return __probe.flashes[0].frames;
  )");
  ASSERT_TRUE(overlay("__probe.idle()").get<bool>()) << "still shown after 500 frames";
  EXPECT_EQ(overlay("__probe.painted(0)"), c.framesPainted) << frames.dump();
  // The text was there from the first frame on, and hidden at the last.
  EXPECT_EQ(frames.front()["opacity"], "1");
  EXPECT_EQ(frames.back()["opacity"], "0");
}

constexpr double k60Hz = 1000.0 / 60;
constexpr double k30Hz = 1000.0 / 30;
constexpr double k144Hz = 1000.0 / 144;

INSTANTIATE_TEST_SUITE_P(
    Rule, Frames,
    ::testing::Values(FrameCase{"JustAfterAFrame_12ms", k60Hz, 12, false, 16.5, 0, 1},
                      FrameCase{"JustAfterAFrame_40ms", k60Hz, 40, false, 16.5, 0, 3},
                      FrameCase{"JustBeforeAFrame_12ms", k60Hz, 12, false, 0.1, 0, 1},
                      FrameCase{"JustBeforeAFrame_40ms", k60Hz, 40, false, 0.1, 0, 3},
                      FrameCase{"FirstFrameBeforeTheStart_12ms", k60Hz, 12, false, -10, 0, 1},
                      FrameCase{"FirstFrameBeforeTheStart_40ms", k60Hz, 40, false, -10, 0, 3},
                      FrameCase{"FirstFrameBeforeTheStart_TestDisplay", k60Hz, 0, true, -10, 0, 33},
                      FrameCase{"Jittered_12ms", k60Hz, 12, false, 8, 0.5, 1},
                      FrameCase{"Jittered_40ms", k60Hz, 40, false, 8, 0.5, 3},
                      FrameCase{"Jittered_TestDisplay", k60Hz, 0, true, 8, 0.5, 33},
                      FrameCase{"Zero", k60Hz, 0, false, 8, 0, 1},
                      FrameCase{"Negative", k60Hz, -5, false, 8, 0, 1},
                      FrameCase{"OneFrameExactly", k60Hz, k60Hz, false, 8, 0, 1},
                      FrameCase{"At30Hz_12ms", k30Hz, 12, false, 20, 0, 1},
                      FrameCase{"At30Hz_40ms", k30Hz, 40, false, 20, 0, 2},
                      FrameCase{"At30Hz_TestDisplay", k30Hz, 0, true, 20, 0, 17},
                      FrameCase{"At144Hz_12ms", k144Hz, 12, false, 3, 0, 2},
                      FrameCase{"At144Hz_40ms", k144Hz, 40, false, 3, 0, 6},
                      FrameCase{"At144Hz_TestDisplay", k144Hz, 0, true, 3, 0, 80}),
    ByName());

TEST_F(OverlayTest, FrameTheEngineSkippedCountsAsShown) {
  // After a test flash at 60 Hz, a 40 ms flash (3 frames) whose second frame the engine skips:
  // the screen kept showing the text through it.
  overlay("(__probe.holdFrames = true, __probe.holdTimers = true)");
  send({{"qmr-config", {{"durationMs", 40}}}, {"qmr-flash-now", json::object()}});
  shell().eval("overlay",
               "let t = __probe.flashes[0].start + 5;"
               "while (!__probe.idle()) { __probe.frame(t); t += 1000 / 60; }"
               "return true;");
  send("qmr-start");
  fireTimer();
  ASSERT_EQ(flashCount(), 2);
  const json painted = shell().eval("overlay",
                                    "const t = __probe.flashes[1].start + 5, frame = 1000 / 60;"
                                    "for (const k of [0, 2, 3, 4, 5, 6]) {"
                                    "  if (__probe.idle()) break;"
                                    "  __probe.frame(t + k * frame);"
                                    "}"
                                    "return __probe.painted(1);");
  // Painted in the frames at 0 and 2 (and on screen through the skipped one): three frames.
  EXPECT_EQ(painted, 2);
  EXPECT_TRUE(overlay("__probe.idle()").get<bool>());
}

}  // namespace
}  // namespace overlay_test
