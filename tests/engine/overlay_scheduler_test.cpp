// The flash scheduler, driven by qmr-start / qmr-stop from the control page's web view. The
// overlay's timers are held by the probe, so waits are read as drawn and fired on demand.
#include <ostream>

#include "overlay_fixture.h"

namespace overlay_test {
namespace {

struct WaitCase {
  const char* name;
  double minInterval;
  double maxInterval;
  double r;
  double expectedMs;
  friend void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }
};

class ArmedWait : public OverlayTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ArmedWait, DrawsBetweenTheBoundsWithTheSpanFloor) {
  const WaitCase& c = GetParam();
  holdTimers();
  queueRandom({c.r});
  send({{"qmr-config", {{"minInterval", c.minInterval}, {"maxInterval", c.maxInterval}}},
        {"qmr-start", json::object()}});
  ASSERT_EQ(pendingDelays().size(), 1u);
  EXPECT_NEAR(pendingDelays()[0].get<double>(), c.expectedMs, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Bounds, ArmedWait,
                         ::testing::Values(WaitCase{"Defaults_Low", 8, 12, 0.0, 8000},
                                           WaitCase{"Defaults_Middle", 8, 12, 0.5, 10000},
                                           WaitCase{"Fractional", 1.25, 1.75, 0.5, 1500},
                                           WaitCase{"EqualBounds", 10, 10, 0.999, 10099.9},
                                           WaitCase{"Shortest", 1, 1, 0.5, 1050},
                                           // A day, as long as the engine's timer can wait
                                           // in one step.
                                           WaitCase{"Longest", 86400, 86400, 0.5, 86400050}),
                         ByName());

struct RefusedCase {
  const char* name;
  json config;
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedIntervals : public OverlayTest, public ::testing::WithParamInterface<RefusedCase> {};

// Intervals outside their bounds, or out of order, never reach the wait: the ones before stay.
TEST_P(RefusedIntervals, LeaveTheWaitAsItWas) {
  holdTimers();
  queueRandom({0.5});
  send({{"qmr-config", GetParam().config}, {"qmr-start", json::object()}});
  EXPECT_EQ(pendingDelays(), json::array({10000}));
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, RefusedIntervals,
    ::testing::Values(RefusedCase{"MinAboveMax", {{"minInterval", 20}}},
                      RefusedCase{"BothInverted", {{"minInterval", 20}, {"maxInterval", 15}}},
                      RefusedCase{"BothZero", {{"minInterval", 0}, {"maxInterval", 0}}},
                      RefusedCase{"Negative", {{"minInterval", -3}, {"maxInterval", -1}}},
                      RefusedCase{"BelowASecond", {{"minInterval", 0.25}, {"maxInterval", 0.75}}},
                      // Past 2^31 ms the engine's timer would fire at once.
                      RefusedCase{"AMonth", {{"minInterval", 2200000}, {"maxInterval", 2300000}}},
                      RefusedCase{"Text", {{"minInterval", "8"}, {"maxInterval", nullptr}}},
                      RefusedCase{"Empty", {{"minInterval", ""}, {"maxInterval", ""}}},
                      RefusedCase{"InvertedAcrossZero",
                                  {{"minInterval", 0.5}, {"maxInterval", -2}}}),
    ByName());

TEST_F(OverlayTest, NothingIsArmedUntilStart) {
  holdTimers();
  send({{"qmr-config", {{"minInterval", 1}, {"maxInterval", 1}}}, {"qmr-stop", json::object()}});
  EXPECT_EQ(overlay("__probe.timers.length"), 0);
  EXPECT_EQ(flashCount(), 0);
}

TEST_F(OverlayTest, RepeatedStartsLeaveExactlyOneChain) {
  holdTimers();
  const json config = {{"minInterval", 8}, {"maxInterval", 12}};
  send({{"qmr-config", config},
        {"qmr-start", json::object()},
        {"qmr-start", json::object()},
        {"qmr-config", config},
        {"qmr-stop", json::object()},
        {"qmr-config", config},
        {"qmr-start", json::object()}});
  EXPECT_EQ(overlay("__probe.timers.length"), 3);
  EXPECT_EQ(pendingDelays().size(), 1u);
  fireTimer();
  EXPECT_EQ(pendingDelays().size(), 1u);
}

TEST_F(OverlayTest, StopCancelsThePendingWait) {
  holdTimers();
  send({{"qmr-stop", json::object()}, {"qmr-start", json::object()}});
  ASSERT_EQ(pendingDelays().size(), 1u);
  send("qmr-stop");
  EXPECT_EQ(pendingDelays().size(), 0u);
  EXPECT_EQ(overlay("__probe.timers.length"), 1);
}

TEST_F(OverlayTest, NextWaitIsArmedAsSoonAsTheFlashBegins) {
  holdTimers();
  send({{"qmr-config", {{"messages", {"un", "deux"}}, {"minInterval", 1}, {"maxInterval", 3}}},
        {"qmr-start", json::object()}});
  ASSERT_EQ(pendingDelays().size(), 1u);
  // The next wait is drawn when the timer fires, while the gate is asked; the flash follows
  // its answer. Held frames keep it on screen until it has been looked at.
  overlay("__probe.holdFrames = true");
  queueRandom({0.25, 0.6, 0.0});  // next wait, message, cell
  fireTimer();
  waitFor("__probe.flashes.length === 1");
  const json state = overlay(
      "({pending: __probe.pending(), flashes: __probe.flashes.length,"
      " opacity: document.getElementById('flash').style.opacity,"
      " text: document.getElementById('flash').textContent})");
  EXPECT_EQ(state["flashes"], 1);
  EXPECT_EQ(state["opacity"], "1");
  EXPECT_EQ(state["text"], "deux");
  EXPECT_EQ(state["pending"], json::array({1500}));
}

TEST_F(OverlayTest, ConfigurationDuringAWaitAppliesFromTheNextWait) {
  holdTimers();
  queueRandom({0.0});
  send("qmr-start");
  ASSERT_EQ(pendingDelays().size(), 1u);
  send("qmr-config", {{"minInterval", 1}, {"maxInterval", 2}});
  EXPECT_EQ(pendingDelays(), json::array({8000}));
  queueRandom({0.5, 0.0, 0.0});  // next wait, message, cell
  fireTimer();
  EXPECT_EQ(pendingDelays(), json::array({1500}));
}

struct SilentCase {
  const char* name;
  json config;
  friend void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }
};

class SilentFlash : public OverlayTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentFlash, ShowsNothingAndKeepsTheChain) {
  holdTimers();
  send({{"qmr-config", GetParam().config}, {"qmr-start", json::object()}});
  ASSERT_EQ(pendingDelays().size(), 1u);
  fireTimer();
  EXPECT_EQ(flashCount(), 0);
  EXPECT_EQ(overlay("getComputedStyle(document.getElementById('flash')).opacity"), "0");
  EXPECT_EQ(pendingDelays().size(), 1u);

  // A later configuration with something to show makes the next firing visible, no new start.
  send("qmr-config",
       {{"messages", {"Plus tard"}}, {"positions", {true, false, true, true, false, true}}});
  fireTimer();
  EXPECT_EQ(overlay("__probe.flashes.map((flash) => flash.text)"), json::array({"Plus tard"}));
  EXPECT_EQ(pendingDelays().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    NothingToShow, SilentFlash,
    ::testing::Values(SilentCase{"EmptyMessages", {{"messages", json::array()}}},
                      SilentCase{"BlankMessages", {{"messages", {"", "   ", "\t\n"}}}},
                      SilentCase{"NoCell",
                                 {{"positions", {false, false, false, false, false, false}}}}),
    ByName());

struct RateCase {
  const char* name;
  json config;
  friend void PrintTo(const RateCase& c, std::ostream* out) { *out << c.name; }
};

class FlashRate : public OverlayTest, public ::testing::WithParamInterface<RateCase> {};

// At the shortest intervals, and with test flashes asked for at every turn, no two flashes start
// less than a second apart.
TEST_P(FlashRate, NoTwoFlashesStartLessThanASecondApartOverAMinute) {
  holdTimers();
  send({{"qmr-config", GetParam().config}, {"qmr-start", json::object()}});
  const double begin = overlay("performance.now()").get<double>();
  for (int turn = 0; overlay("performance.now()").get<double>() - begin < 60000; ++turn) {
    ASSERT_LT(turn, 1000) << "the page's clock stopped";
    ASSERT_FALSE(pendingDelays().empty()) << "the chain ended";
    fireTimer();
    if (turn % 3 != 2) send("qmr-flash-now");
  }
  const json starts = overlay("__probe.flashes.map((flash) => flash.start)");
  // At most one a second, and not far fewer: the chain and the test flashes still run.
  ASSERT_GE(starts.size(), 30u);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i].get<double>() - starts[i - 1].get<double>(), 1000) << "flash " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    IntervalsAsSent, FlashRate,
    ::testing::Values(RateCase{"Shortest", {{"minInterval", 1}, {"maxInterval", 1}}},
                      RateCase{"ShortestInTestMode",
                               {{"minInterval", 1}, {"maxInterval", 1}, {"testMode", true}}},
                      RateCase{"ShortestSpan", {{"minInterval", 1}, {"maxInterval", 1.05}}}),
    ByName());

TEST_F(OverlayTest, TestFlashAskedTooSoonIsShownASecondAfterThePreviousOne) {
  send({{"qmr-flash-now", json::object()},
        {"qmr-flash-now", json::object()},
        {"qmr-flash-now", json::object()}});
  waitFor("__probe.flashes.length === 2");
  const json starts = overlay("__probe.flashes.map((flash) => flash.start)");
  EXPECT_GE(starts[1].get<double>() - starts[0].get<double>(), 1000);
  EXPECT_LT(starts[1].get<double>() - starts[0].get<double>(), 1500);
  // The request that came while it waited made no third flash.
  EXPECT_EQ(overlay("__probe.timers.every((timer) => timer.firedAt !== null)"), true);
  EXPECT_EQ(flashCount(), 2);
}

TEST_F(OverlayTest, ScheduledFlashWaitsASecondAfterATestFlash) {
  holdTimers();
  queueRandom({0.0});
  send({{"qmr-config", {{"minInterval", 1}, {"maxInterval", 1}}}, {"qmr-start", json::object()}});
  ASSERT_EQ(pendingDelays(), json::array({1000}));
  send("qmr-flash-now");
  ASSERT_EQ(flashCount(), 1);
  fireTimer();  // due at once, but the test flash has just begun: it waits for its turn
  EXPECT_EQ(flashCount(), 1);
  ASSERT_EQ(pendingDelays().size(), 1u);
  fireTimer();
  // It begins once the test flash's loop has seen the page's clock move on a second.
  waitFor("__probe.flashes.length === 2");
  const json starts = overlay("__probe.flashes.map((flash) => flash.start)");
  EXPECT_GE(starts[1].get<double>() - starts[0].get<double>(), 1000);
}

TEST_F(OverlayTest, ScheduledFlashUsesTestDisplayWhenTestModeIsOn) {
  holdTimers();
  send({{"qmr-config", {{"testMode", true}, {"durationMs", 12}}}, {"qmr-start", json::object()}});
  ASSERT_EQ(pendingDelays().size(), 1u);
  fireTimer();
  waitHidden(0);
  EXPECT_GE(shownForMs(0), 548);
}

TEST_F(OverlayTest, TestFlashWhileStoppedIsShownAndTheSchedulerStaysStopped) {
  holdTimers();
  send("qmr-flash-now");
  waitHidden(0);
  EXPECT_GE(shownForMs(0), 548);
  EXPECT_GE(overlay("__probe.painted(0)").get<int>(), 1);
  EXPECT_EQ(overlay("__probe.timers.length"), 0);
}

// A pause is seen at once: a scheduled flash leaves the screen with the stop, whatever its
// duration.
TEST_F(OverlayTest, StopHidesAScheduledFlashAtOnce) {
  holdTimers();
  send({{"qmr-config", {{"testMode", true}}}, {"qmr-start", json::object()}});
  ASSERT_EQ(pendingDelays().size(), 1u);
  fireTimer();
  EXPECT_EQ(overlay("document.getElementById('flash').style.opacity"), "1");
  send("qmr-stop");
  EXPECT_EQ(overlay("document.getElementById('flash').style.opacity"), "0");
  EXPECT_EQ(pendingDelays().size(), 0u);
  waitFor("__probe.idle()");
  EXPECT_EQ(overlay("document.getElementById('flash').style.opacity"), "0");
}

// A pause that comes after one flash was hidden and before the one waiting began drops that one,
// and leaves the overlay free for the flashes after the next start.
TEST_F(OverlayTest, StopBetweenTwoFlashesDropsTheOneAboutToBegin) {
  overlay("(__probe.holdFrames = true, __probe.holdTimers = true)");
  send({{"qmr-config", {{"minInterval", 1}, {"maxInterval", 1}}}, {"qmr-start", json::object()}});
  fireTimer();
  fireTimer();  // a second later: it waits for the first to end
  ASSERT_EQ(flashCount(), 1);
  overlay(
      "(() => { const t = __probe.flashes[0].start; __probe.frame(t + 1); __probe.frame(t + 18);"
      " return true; })()");
  ASSERT_EQ(overlay("document.getElementById('flash').style.opacity"), "0");
  send("qmr-stop");
  overlay("(__probe.frame(__probe.flashes[0].start + 35), true)");
  EXPECT_EQ(flashCount(), 1);
  EXPECT_EQ(overlay("__probe.idle()"), true);

  send("qmr-start");
  fireTimer();
  EXPECT_EQ(flashCount(), 2);
}

// The test flash is the user's own request, shown whether flashing is on or off.
TEST_F(OverlayTest, StopLeavesATestFlashItsTime) {
  send("qmr-flash-now");
  send("qmr-stop");
  EXPECT_EQ(overlay("document.getElementById('flash').style.opacity"), "1");
  waitHidden(0);
  EXPECT_GE(shownForMs(0), 548);
}

}  // namespace
}  // namespace overlay_test
