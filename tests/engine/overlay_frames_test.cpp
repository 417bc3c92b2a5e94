// How many frames a flash stays on screen, with the page's animation frames held and given
// chosen timestamps: a flash of d ms is painted for max(1, ceil(d / frame)) frames whatever the
// moment it begins, the frame length read from the frames themselves.
#include <ostream>
#include <string>
#include <vector>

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

TEST_F(OverlayTest, AFrameSkippedEarlyDoesNotLengthenTheNextFlash) {
  // The page's first flash (12 ms at 60 Hz) has the frame after its first skipped: the only
  // interval it measured is two frames long. The next flash is still painted for one frame.
  overlay("(__probe.holdFrames = true, __probe.holdTimers = true)");
  send({{"qmr-config", {{"durationMs", 12}}}, {"qmr-start", json::object()}});
  fireTimer();
  ASSERT_EQ(flashCount(), 1);
  shell().eval("overlay",
               "const t = __probe.flashes[0].start + 5, frame = 1000 / 60;"
               "for (const k of [0, 2, 3, 4, 5]) {"
               "  if (__probe.idle()) break;"
               "  __probe.frame(t + k * frame);"
               "}"
               "return true;");
  ASSERT_TRUE(overlay("__probe.idle()").get<bool>());
  fireTimer();
  ASSERT_EQ(flashCount(), 2);
  const json painted = shell().eval("overlay",
                                    "let t = __probe.flashes[1].start + 5;"
                                    "for (let i = 0; !__probe.idle() && i < 10; i++) {"
                                    "  __probe.frame(t);"
                                    "  t += 1000 / 60;"
                                    "}"
                                    "return __probe.painted(1);");
  EXPECT_EQ(painted, 1);
}

// Flashes take turns on the one element: a flash asked for while another is on screen waits until
// that one has been hidden, then is painted for its own whole count of frames.
struct TurnCase {
  const char* name;
  double frameMs;
  double firstFrameAfterMs;
  double durationMs;  // of the scheduled flashes
  double intervalS;   // the scheduler's wait, both bounds
  double testAtMs;    // when a test flash is asked for, after the first flash began; < 0: none
  // Held timers run while the frames are earlier than this, after the first flash began.
  double timersUntilMs;
  std::vector<int> framesPainted;  // per flash, in the order they were shown
  friend void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }
};

class Turns : public OverlayTest, public ::testing::WithParamInterface<TurnCase> {
 protected:
  // Runs frames from where the last run stopped (or from the first flash's first frame), each one
  // after the held timers due by its time, until `until` ms after the first flash began, or until
  // no loop runs and no timer may start another.
  json runFrames(double until) {
    const TurnCase& c = GetParam();
    const json timing = {{"frame", c.frameMs},
                         {"first", c.firstFrameAfterMs},
                         {"timersUntil", c.timersUntilMs},
                         {"until", until}};
    return shell().eval("overlay",
                        "const { frame, first, timersUntil, until } = " + timing.dump() + ";" + R"(
      const start = __probe.flashes[0].start;
      let t = __probe.turnT ?? start + first;
      for (let i = 0; i < 3000 && t < start + until; i++, t += frame) {
        if (t > start + timersUntil && __probe.idle()) break;
        if (t <= start + timersUntil) {
          __probe.advanceTo(t);
          await __probe.answered();
        }
        __probe.frame(t);
      }
      __probe.turnT = t;
      if (t < start + until) return __probe.idle();
      __probe.advanceTo(start + until);
      return true;
    )");
  }
};

TEST_P(Turns, EachFlashIsPaintedForItsWholeCountAfterThePreviousEnded) {
  const TurnCase& c = GetParam();
  overlay("(__probe.holdFrames = true, __probe.holdTimers = true)");
  overlay("__probe.random.push(...Array(100).fill(0))");  // waits of exactly intervalS
  send({{"qmr-config",
         {{"messages", {"un"}},
          {"durationMs", c.durationMs},
          {"minInterval", c.intervalS},
          {"maxInterval", c.intervalS}}},
        {"qmr-start", json::object()}});
  fireTimer();
  waitFor("__probe.flashes.length === 1");  // once the gate has answered
  if (c.testAtMs >= 0) {
    ASSERT_TRUE(runFrames(c.testAtMs).get<bool>());
    send("qmr-flash-now");
  }
  ASSERT_TRUE(runFrames(1e9).get<bool>()) << "still shown after 3000 frames";

  const json flashes = overlay("__probe.flashes");
  std::vector<int> painted;
  for (std::size_t i = 0; i < flashes.size(); ++i) {
    painted.push_back(overlay("__probe.painted(" + std::to_string(i) + ")").get<int>());
  }
  EXPECT_EQ(painted, c.framesPainted) << flashes.dump();
  for (std::size_t i = 0; i < flashes.size(); ++i) {
    const json& frames = flashes[i]["frames"];
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front()["opacity"], "1") << "flash " << i;
    EXPECT_EQ(frames.back()["opacity"], "0") << "flash " << i;
    EXPECT_FALSE(flashes[i]["cutShort"].get<bool>()) << "flash " << i;
    // Its first frame comes after the frame that hid the previous one.
    if (i > 0) {
      EXPECT_GT(frames.front()["t"].get<double>(), flashes[i - 1]["frames"].back()["t"]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Overlapping, Turns,
    ::testing::Values(
        TurnCase{"LastingTheGap", k60Hz, 8, 1000, 1, -1, 1500, {60, 60}},
        TurnCase{"LastingTheGap_FirstFrameLate", k60Hz, 16.5, 1000, 1, -1, 1500, {60, 60}},
        TurnCase{"JustUnderTheGap_FirstFrameLate", k60Hz, 16.5, 990, 1, -1, 1500, {60, 60}},
        TurnCase{"JustOverTheGap", k60Hz, 8, 1010, 1, -1, 1500, {61, 61}},
        TurnCase{"LastingTheGap_At30Hz", k30Hz, 20, 1000, 1, -1, 1500, {30, 30}},
        TurnCase{"LastingTheGap_At144Hz", k144Hz, 3, 1000, 1, -1, 1500, {144, 144}},
        TurnCase{"ShortFlashesNeverWait", k60Hz, 8, 12, 1, -1, 2500, {1, 1, 1}},
        TurnCase{"TestFlashDuringAScheduledOne", k60Hz, 8, 1500, 5, 1200, 3000, {90, 33}},
        TurnCase{
            "TestFlashAskedTooSoonDuringAScheduledOne", k60Hz, 8, 1500, 5, 300, 3000, {90, 33}},
        // The user's test flash takes the place of the scheduled one waiting since 1 s.
        TurnCase{
            "TestFlashTakesAWaitingScheduledOnesPlace", k60Hz, 8, 2000, 1, 1500, 1600, {120, 33}}),
    ByName());

}  // namespace
}  // namespace overlay_test
