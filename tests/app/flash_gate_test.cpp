#include "app/flash_gate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using app::ActiveHours;
using app::FlashConditions;
using app::mayShowScheduledFlash;

constexpr int at(int hour, int minute) {
  return hour * 60 + minute;
}

struct HoursCase {
  const char* name;
  ActiveHours hours;
  int now;
  bool inside;
};

class ActiveHoursTest : public testing::TestWithParam<HoursCase> {};

TEST_P(ActiveHoursTest, DecidesByTheLocalTime) {
  const HoursCase& c = GetParam();
  EXPECT_EQ(app::withinActiveHours(c.hours, c.now), c.inside);
  FlashConditions conditions;
  conditions.activeHours = c.hours;
  conditions.localMinute = c.now;
  EXPECT_EQ(mayShowScheduledFlash(conditions), c.inside);
}

constexpr ActiveHours kDay{at(8, 0), at(22, 0)};
constexpr ActiveHours kNight{at(22, 0), at(6, 0)};

INSTANTIATE_TEST_SUITE_P(
    Ranges, ActiveHoursTest,
    testing::Values(HoursCase{"DayMorning", kDay, at(9, 30), true},
                    HoursCase{"DayStartIsInside", kDay, at(8, 0), true},
                    HoursCase{"DayJustBeforeStart", kDay, at(7, 59), false},
                    HoursCase{"DayLastMinute", kDay, at(21, 59), true},
                    HoursCase{"DayEndIsOutside", kDay, at(22, 0), false},
                    HoursCase{"DayAtThreeInTheMorning", kDay, at(3, 0), false},
                    HoursCase{"NightBeforeMidnight", kNight, at(23, 30), true},
                    HoursCase{"NightAtMidnight", kNight, at(0, 0), true},
                    HoursCase{"NightAfterMidnight", kNight, at(5, 59), true},
                    HoursCase{"NightEndIsOutside", kNight, at(6, 0), false},
                    HoursCase{"NightAtNoon", kNight, at(12, 0), false},
                    HoursCase{"NightJustBeforeStart", kNight, at(21, 59), false},
                    HoursCase{"EqualTimesAtNoon", {at(9, 0), at(9, 0)}, at(12, 0), true},
                    HoursCase{"EqualTimesAtTheTime", {at(9, 0), at(9, 0)}, at(9, 0), true},
                    HoursCase{"EqualMidnights", {0, 0}, at(23, 59), true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FlashGate, FullScreenPausesOnlyWhileTheSwitchIsOn) {
  FlashConditions conditions;
  conditions.fullScreenInFront = true;
  EXPECT_TRUE(mayShowScheduledFlash(conditions));
  conditions.pauseInFullScreen = true;
  EXPECT_FALSE(mayShowScheduledFlash(conditions));
  conditions.fullScreenInFront = false;
  EXPECT_TRUE(mayShowScheduledFlash(conditions));
}

TEST(FlashGate, WithoutRangeEveryHourIsOpen) {
  for (int minute = 0; minute < 24 * 60; minute += 7) {
    FlashConditions conditions;
    conditions.localMinute = minute;
    EXPECT_TRUE(mayShowScheduledFlash(conditions)) << minute;
  }
}

TEST(FlashGate, BothReasonsAreNeededToBeAbsent) {
  FlashConditions conditions;
  conditions.pauseInFullScreen = true;
  conditions.fullScreenInFront = true;
  conditions.activeHours = kDay;
  conditions.localMinute = at(12, 0);
  EXPECT_FALSE(mayShowScheduledFlash(conditions));
  conditions.fullScreenInFront = false;
  EXPECT_TRUE(mayShowScheduledFlash(conditions));
  conditions.localMinute = at(23, 0);
  EXPECT_FALSE(mayShowScheduledFlash(conditions));
}

TEST(MinuteOfDay, ReadsTimeFieldValues) {
  EXPECT_EQ(app::minuteOfDay("08:00"), at(8, 0));
  EXPECT_EQ(app::minuteOfDay("00:00"), 0);
  EXPECT_EQ(app::minuteOfDay("23:59"), at(23, 59));
  EXPECT_EQ(app::minuteOfDay("22:15:30"), at(22, 15));
  for (const char* bad : {"", "8:00", "24:00", "12:60", "12-00", "ab:cd", "12:00:", "12:00:99",
                          "+1:00", "12:0a", " 8:00", "08:00 "}) {
    EXPECT_EQ(app::minuteOfDay(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(FlashRequest, TakesTheWholeDayWithinItsBounds) {
  const auto request =
      app::readFlashRequest({{"activeHours", {{"from", "00:00"}, {"to", "23:59"}}}});
  ASSERT_TRUE(request.activeHours);
  EXPECT_EQ(request.activeHours->from, 0);
  EXPECT_EQ(request.activeHours->to, at(23, 59));
}

TEST(FlashRequest, ReadsWhatThePageSends) {
  const auto request = app::readFlashRequest(
      {{"pauseInFullScreen", true}, {"activeHours", {{"from", "22:00"}, {"to", "06:00"}}}});
  EXPECT_TRUE(request.pauseInFullScreen);
  ASSERT_TRUE(request.activeHours);
  EXPECT_EQ(request.activeHours->from, at(22, 0));
  EXPECT_EQ(request.activeHours->to, at(6, 0));
}

TEST(FlashRequest, WhatCannotBeReadRestrictsNothing) {
  using nlohmann::json;
  for (const json& args :
       {json::object(), json(nullptr), json::array(), json{{"pauseInFullScreen", "yes"}},
        json{{"activeHours", nullptr}}, json{{"activeHours", {{"from", "08:00"}}}},
        json{{"activeHours", {{"from", "08:00"}, {"to", ""}}}},
        json{{"activeHours", {{"from", "25:99"}, {"to", "22:00"}}}},
        json{{"activeHours", {{"from", "08:00"}, {"to", "24:00"}}}},
        json{{"activeHours", {{"from", 8}, {"to", 22}}}}}) {
    const auto request = app::readFlashRequest(args);
    EXPECT_FALSE(request.pauseInFullScreen) << args;
    EXPECT_FALSE(request.activeHours) << args;
  }
}

// The local time is read afresh at each flash, with the time zone's rules of that moment.
class LocalTimeTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void useZone(const char* zone) { setenv("TZ", zone, 1); }

 private:
  std::optional<std::string> saved_;
};

TEST_F(LocalTimeTest, FollowsDaylightSavingTime) {
  // Central Europe: summer time from 01:00 UTC on the last Sunday of March.
  useZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2026-03-29 00:30 UTC is 01:30 standard time; an hour later it is 03:30 summer time.
  const std::time_t beforeChange = 1774744200;
  EXPECT_EQ(app::localMinuteOfDay(beforeChange), at(1, 30));
  EXPECT_EQ(app::localMinuteOfDay(beforeChange + 3600), at(3, 30));

  // A range of 02:00 to 06:00 is left before the change and entered right after it.
  const ActiveHours earlyMorning{at(2, 0), at(6, 0)};
  FlashConditions conditions;
  conditions.activeHours = earlyMorning;
  conditions.localMinute = app::localMinuteOfDay(beforeChange);
  EXPECT_FALSE(mayShowScheduledFlash(conditions));
  conditions.localMinute = app::localMinuteOfDay(beforeChange + 3600);
  EXPECT_TRUE(mayShowScheduledFlash(conditions));
}

TEST_F(LocalTimeTest, AnotherZoneCountsAtTheNextCall) {
  const std::time_t noonUtc = 1781870400;  // 2026-06-19 12:00 UTC
  useZone("UTC0");
  EXPECT_EQ(app::localMinuteOfDay(noonUtc), at(12, 0));
  useZone("JST-9");
  EXPECT_EQ(app::localMinuteOfDay(noonUtc), at(21, 0));
}

}  // namespace
