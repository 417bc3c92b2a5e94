// Scheduled flashes under the active hours and days and the full-screen pause: the overlay asks
// the native side once per scheduled flash; a refused flash is skipped, never painted and never
// kept for later, and the chain goes on. Test flashes never ask.
#include <cstdio>
#include <ctime>

#include "overlay_fixture.h"

namespace overlay_test {
namespace {

// "HH:MM" of the local time `minutesFromNow` minutes from now, as a time field gives it.
std::string localTimeIn(int minutesFromNow) {
  const std::time_t then = std::time(nullptr) + minutesFromNow * 60;
  std::tm local{};
  localtime_r(&then, &local);
  char text[6];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

// The members the control page sends for "Plages horaires" switched on.
json hours(int fromMinutes, int toMinutes) {
  return {{"activeHours", true},
          {"activeHoursFrom", localTimeIn(fromMinutes)},
          {"activeHoursTo", localTimeIn(toMinutes)}};
}

// The members for "Plages horaires" all day on every day but today (or only today).
json allDay(bool today) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  json days = json::array();
  for (int day = 0; day < 7; ++day) days.push_back((day == (local.tm_wday + 6) % 7) == today);
  return {{"activeHours", true},
          {"activeHoursFrom", "00:00"},
          {"activeHoursTo", "00:00"},
          {"activeDays", days}};
}

const json kOneMessage = {{"messages", {"Un"}}, {"minInterval", 2}, {"maxInterval", 2}};

TEST_F(OverlayTest, OutsideTheActiveHoursAScheduledFlashIsSkippedAndTheChainGoesOn) {
  holdTimers();
  send({{"qmr-config", kOneMessage},
        {"qmr-config", hours(120, 180)},
        {"qmr-start", json::object()}});
  fireTimer();
  EXPECT_EQ(pendingDelays().size(), 1u) << "the next wait is armed all the same";

  // Within the hours the next firing shows: the answers come in order, so by then the first was
  // a refusal, and it was not kept for later.
  send("qmr-config", hours(-60, 60));
  fireTimer();
  waitFor("__probe.flashes.length >= 1");
  EXPECT_EQ(overlay("__probe.flashes.map((flash) => flash.text)"), json::array({"Un"}));
  EXPECT_EQ(pendingDelays().size(), 1u);
}

TEST_F(OverlayTest, OnADayOffAScheduledFlashIsSkipped) {
  holdTimers();
  send({{"qmr-config", kOneMessage}, {"qmr-config", allDay(false)}, {"qmr-start", json::object()}});
  fireTimer();
  send("qmr-config", allDay(true));
  fireTimer();
  waitFor("__probe.flashes.length >= 1");
  EXPECT_EQ(flashCount(), 1) << "the flash of the day off was shown";
}

TEST_F(OverlayTest, ATestFlashIsShownOnADayOff) {
  send({{"qmr-config", kOneMessage}, {"qmr-config", allDay(false)}});
  send("qmr-flash-now");
  waitFor("__probe.flashes.length === 1");
}

TEST_F(OverlayTest, ATestFlashIsShownOutsideTheActiveHours) {
  send({{"qmr-config", kOneMessage}, {"qmr-config", hours(120, 180)}});
  send("qmr-flash-now");
  waitFor("__probe.flashes.length === 1");
}

// The harness lays the overlay over no monitor: nothing can be in front of it, so the asked
// flash is shown.
TEST_F(OverlayTest, WithThePauseOnTheAnswerIsAwaitedThenTheFlashShown) {
  holdTimers();
  send({{"qmr-config", kOneMessage},
        {"qmr-config", {{"pauseInFullScreen", true}}},
        {"qmr-start", json::object()}});
  fireTimer();
  waitFor("__probe.flashes.length === 1");
}

}  // namespace
}  // namespace overlay_test
