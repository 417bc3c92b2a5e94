/*
 * Checks the rules that decide whether a scheduled flash is held back, from the local clock and
 * the settings the page sends as JSON. Two tables of cases fill in a set of conditions and compare
 * the one reason the gate answers with: the first stacks up conditions to fix their order of
 * precedence, the second fixes which days and minutes count as active. Plain tests then cover the
 * reading of times and requests, where bad input has to leave a restriction off. The last group
 * switches the process's time zone through TZ, so its fixture puts the variable back after each
 * test.
 */
#include "app/flash_gate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using app::ActiveHours;
using app::FlashConditions;
using app::FlashHold;
using app::LocalTime;
using app::scheduledFlashHold;

// Minutes since midnight, the unit of both ActiveHours and LocalTime: at(21, 59) is 21 * 60 + 59 =
// 1319. The arguments are not range-checked.
constexpr int at(int hour, int minute) {
  return hour * 60 + minute;
}

// Monday is 0 and Sunday 6, unlike tm_wday of the C library, where Sunday is 0. The enum is
// unscoped so that a day converts by itself to an index into ActiveHours::days and to a LocalTime
// weekday; reordering it would shift both.
enum Day { Mon, Tue, Wed, Thu, Fri, Sat, Sun };

constexpr ActiveHours kDay{at(8, 0), at(22, 0)};
// Starts later than it ends (1320 to 360), which makes the range run past midnight into the next
// day.
constexpr ActiveHours kNight{at(22, 0), at(6, 0)};

// Works on its own copy of the range. The days are cleared first because a range starts out with
// its days switched on; an empty list therefore gives a range that is active on no day.
ActiveHours onlyOn(ActiveHours hours, std::vector<Day> days) {
  hours.days.fill(false);
  for (const Day day : days) hours.days[day] = true;
  return hours;
}

// Each condition that can hold a flash, set on a Wednesday noon where nothing else holds it.
using Condition = void (*)(FlashConditions&);
const Condition kLocked = [](FlashConditions& c) { c.locked = true; };
// Idle for exactly the limit: the bound itself already counts as away, while the next condition,
// one millisecond short of it, does not.
const Condition kAway = [](FlashConditions& c) {
  c.idleLimit = 5min;
  c.idleFor = 5min;
};
const Condition kNotAwayLongEnough = [](FlashConditions& c) {
  c.idleLimit = 5min;
  c.idleFor = 5min - 1ms;
};
// Leaves idleLimit unset, so even ten hours without input hold nothing.
const Condition kAwayWithoutTheSwitch = [](FlashConditions& c) { c.idleFor = 10h; };
const Condition kDoNotDisturb = [](FlashConditions& c) {
  c.respectDoNotDisturb = true;
  c.doNotDisturb = true;
};
const Condition kDoNotDisturbIgnored = [](FlashConditions& c) { c.doNotDisturb = true; };
const Condition kRespectedButNotAsked = [](FlashConditions& c) { c.respectDoNotDisturb = true; };
// Moves the clock itself as well as setting the hours: 23:00 is 1380, past the end of kDay at
// 1320. The weekday stays Wednesday.
const Condition kAfterHours = [](FlashConditions& c) {
  c.activeHours = kDay;
  c.now.minute = at(23, 0);
};
// Noon lies within kDay, so the day alone is what holds the flash: Wednesday is not in the list.
const Condition kDayOff = [](FlashConditions& c) { c.activeHours = onlyOn(kDay, {Mon, Tue}); };
const Condition kWithinHoursAndDays = [](FlashConditions& c) {
  c.activeHours = onlyOn(kDay, {Wed});
};
const Condition kFullScreen = [](FlashConditions& c) {
  c.pauseInFullScreen = true;
  c.fullScreenInFront = true;
};
const Condition kFullScreenWithoutTheSwitch = [](FlashConditions& c) {
  c.fullScreenInFront = true;
};

// The conditions are applied one after the other to the same FlashConditions, and hold is the
// single reason expected once they are all set.
struct GateCase {
  const char* name;
  std::vector<Condition> conditions;
  FlashHold hold;
};

class FlashGateTest : public testing::TestWithParam<GateCase> {};

// The gate is asked once, after the last condition is set, so the order within a case's list has
// no influence on the answer; only the gate's own precedence does.
TEST_P(FlashGateTest, TellsTheFirstReasonThatHolds) {
  FlashConditions conditions;
  conditions.now = {Wed, at(12, 0)};
  for (const Condition condition : GetParam().conditions) condition(conditions);
  EXPECT_EQ(scheduledFlashHold(conditions), GetParam().hold);
}

// The first cases set one condition each, with and without its switch. The stacked ones pin the
// precedence: locked, then idle, do not disturb, outside hours and full screen last. "Everything"
// lists them in the reverse order and still expects Locked.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FlashGateTest,
    testing::Values(
        GateCase{"Nothing", {}, FlashHold::None}, GateCase{"Locked", {kLocked}, FlashHold::Locked},
        GateCase{"Away", {kAway}, FlashHold::Idle},
        GateCase{"NotAwayLongEnough", {kNotAwayLongEnough}, FlashHold::None},
        GateCase{"AwayWithoutTheSwitch", {kAwayWithoutTheSwitch}, FlashHold::None},
        GateCase{"DoNotDisturb", {kDoNotDisturb}, FlashHold::DoNotDisturb},
        GateCase{"DoNotDisturbIgnored", {kDoNotDisturbIgnored}, FlashHold::None},
        GateCase{"RespectedButNotAsked", {kRespectedButNotAsked}, FlashHold::None},
        GateCase{"AfterHours", {kAfterHours}, FlashHold::OutsideHours},
        GateCase{"DayOff", {kDayOff}, FlashHold::OutsideHours},
        GateCase{"WithinHoursAndDays", {kWithinHoursAndDays}, FlashHold::None},
        GateCase{"FullScreen", {kFullScreen}, FlashHold::FullScreen},
        GateCase{"FullScreenWithoutTheSwitch", {kFullScreenWithoutTheSwitch}, FlashHold::None},
        GateCase{"Everything",
                 {kFullScreen, kAfterHours, kDoNotDisturb, kAway, kLocked},
                 FlashHold::Locked},
        GateCase{"AllButLocked", {kFullScreen, kDayOff, kDoNotDisturb, kAway}, FlashHold::Idle},
        GateCase{"DoNotDisturbBeforeHours",
                 {kFullScreen, kAfterHours, kDoNotDisturb},
                 FlashHold::DoNotDisturb},
        GateCase{"HoursBeforeFullScreen", {kFullScreen, kDayOff}, FlashHold::OutsideHours},
        GateCase{"OnlyWhatIsSwitchedOnCounts",
                 {kFullScreenWithoutTheSwitch, kDoNotDisturbIgnored, kAwayWithoutTheSwitch,
                  kWithinHoursAndDays},
                 FlashHold::None},
        GateCase{"LockedWhileAwayOnlyBriefly", {kNotAwayLongEnough, kLocked}, FlashHold::Locked}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct TimeCase {
  const char* name;
  ActiveHours hours;
  LocalTime now;
  bool inside;
};

class ActiveTimeTest : public testing::TestWithParam<TimeCase> {};

// Asks the range directly and then through the gate. The other conditions keep their defaults,
// which hold nothing, so the gate can only answer None or OutsideHours here.
TEST_P(ActiveTimeTest, DecidesByTheLocalDayAndTime) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(app::withinActiveTime(c.hours, c.now), c.inside);
  FlashConditions conditions;
  conditions.activeHours = c.hours;
  conditions.now = c.now;
  EXPECT_EQ(scheduledFlashHold(conditions), c.inside ? FlashHold::None : FlashHold::OutsideHours);
}

const ActiveHours kFridayNight = onlyOn(kNight, {Fri});

// The start minute is inside and the end minute outside; equal times mean the whole day. After
// midnight a night range is judged by the day it began on: Saturday 02:00 is 120, before the end
// at 360, so Friday's switch decides and the flash may come, whereas Friday 02:00 looks at
// Thursday. For Monday 01:00 the day before wraps round from 0 to 6, Sunday.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ActiveTimeTest,
    testing::Values(
        TimeCase{"DayMorning", kDay, {Wed, at(9, 30)}, true},
        TimeCase{"DayStartIsInside", kDay, {Wed, at(8, 0)}, true},
        TimeCase{"DayJustBeforeStart", kDay, {Wed, at(7, 59)}, false},
        TimeCase{"DayLastMinute", kDay, {Wed, at(21, 59)}, true},
        TimeCase{"DayEndIsOutside", kDay, {Wed, at(22, 0)}, false},
        TimeCase{"DayAtThreeInTheMorning", kDay, {Wed, at(3, 0)}, false},
        TimeCase{"NightBeforeMidnight", kNight, {Wed, at(23, 30)}, true},
        TimeCase{"NightAtMidnight", kNight, {Wed, at(0, 0)}, true},
        TimeCase{"NightAfterMidnight", kNight, {Wed, at(5, 59)}, true},
        TimeCase{"NightEndIsOutside", kNight, {Wed, at(6, 0)}, false},
        TimeCase{"NightAtNoon", kNight, {Wed, at(12, 0)}, false},
        TimeCase{"NightJustBeforeStart", kNight, {Wed, at(21, 59)}, false},
        TimeCase{"EqualTimesAtNoon", {at(9, 0), at(9, 0)}, {Wed, at(12, 0)}, true},
        TimeCase{"EqualTimesAtTheTime", {at(9, 0), at(9, 0)}, {Wed, at(9, 0)}, true},
        TimeCase{"EqualMidnights", {0, 0}, {Sun, at(23, 59)}, true},
        TimeCase{
            "WeekdaysOnMonday", onlyOn(kDay, {Mon, Tue, Wed, Thu, Fri}), {Mon, at(9, 0)}, true},
        TimeCase{
            "WeekdaysOnSaturday", onlyOn(kDay, {Mon, Tue, Wed, Thu, Fri}), {Sat, at(9, 0)}, false},
        TimeCase{"NoDayAtAll", onlyOn(kDay, {}), {Wed, at(9, 0)}, false},
        TimeCase{"WholeDayOff", onlyOn({0, 0}, {Mon}), {Tue, at(12, 0)}, false},
        TimeCase{"WholeDayOn", onlyOn({0, 0}, {Tue}), {Tue, at(0, 0)}, true},
        TimeCase{"FridayNightOnFriday", kFridayNight, {Fri, at(23, 0)}, true},
        TimeCase{"FridayNightOnSaturdayMorning", kFridayNight, {Sat, at(2, 0)}, true},
        TimeCase{"FridayNightEndsSaturday", kFridayNight, {Sat, at(6, 0)}, false},
        TimeCase{"SaturdayNightIsOff", kFridayNight, {Sat, at(23, 0)}, false},
        TimeCase{"FridayMorningIsThursdays", kFridayNight, {Fri, at(2, 0)}, false},
        TimeCase{"SundayNightHoldsMonday", onlyOn(kNight, {Sun}), {Mon, at(1, 0)}, true},
        TimeCase{"MondayMorningIsSundays", onlyOn(kNight, {Mon}), {Mon, at(1, 0)}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Each reason has its own text in the catalogues (the words themselves: tray_text_test).
TEST(HoldKey, NamesEveryReasonApart) {
  EXPECT_EQ(app::holdKey(FlashHold::None), "");
  EXPECT_EQ(app::holdKey(FlashHold::Idle), "hold.idle");
  EXPECT_EQ(app::holdKey(FlashHold::Locked), "hold.locked");
  EXPECT_EQ(app::holdKey(FlashHold::DoNotDisturb), "hold.doNotDisturb");
  EXPECT_EQ(app::holdKey(FlashHold::OutsideHours), "hold.outsideHours");
  EXPECT_EQ(app::holdKey(FlashHold::FullScreen), "hold.fullScreen");
}

TEST(MinuteOfDay, ReadsTimeFieldValues) {
  EXPECT_EQ(app::minuteOfDay("08:00"), at(8, 0));
  EXPECT_EQ(app::minuteOfDay("00:00"), 0);
  EXPECT_EQ(app::minuteOfDay("23:59"), at(23, 59));
  // Seconds are accepted but dropped: 22:15:30 gives 22 * 60 + 15 = 1335.
  EXPECT_EQ(app::minuteOfDay("22:15:30"), at(22, 15));
  for (const char* bad : {"", "8:00", "24:00", "12:60", "12-00", "ab:cd", "12:00:", "12:00:99",
                          "+1:00", "12:0a", " 8:00", "08:00 "}) {
    // Two digits are required in each part, seconds must be in range when given, and signs, spaces
    // or trailing characters are refused rather than skipped. The quotes in the message make an
    // empty or space-padded value visible.
    EXPECT_EQ(app::minuteOfDay(bad), std::nullopt) << '"' << bad << '"';
  }
}

// The two extremes a time can have, 0 and 1439, are both kept as they are.
TEST(FlashRequest, TakesTheWholeDayWithinItsBounds) {
  const auto request =
      app::readFlashRequest({{"activeHours", {{"from", "00:00"}, {"to", "23:59"}}}});
  ASSERT_TRUE(request.activeHours);
  EXPECT_EQ(request.activeHours->from, 0);
  EXPECT_EQ(request.activeHours->to, at(23, 59));
}

TEST(FlashRequest, ReadsWhatThePageSends) {
  const auto request =
      app::readFlashRequest({{"pauseInFullScreen", true},
                             {"activeHours",
                              {{"from", "22:00"},
                               {"to", "06:00"},
                               {"days", {true, false, true, false, true, false, true}}}},
                             {"idleMinutes", 5},
                             {"respectDoNotDisturb", true}});
  EXPECT_TRUE(request.pauseInFullScreen);
  ASSERT_TRUE(request.activeHours);
  EXPECT_EQ(request.activeHours->from, at(22, 0));
  EXPECT_EQ(request.activeHours->to, at(6, 0));
  // The outer parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas between the braces. The page's list starts with Monday, like Day.
  EXPECT_EQ(request.activeHours->days,
            (std::array<bool, 7>{true, false, true, false, true, false, true}));
  EXPECT_EQ(request.idleLimit, 300s);
  EXPECT_TRUE(request.respectDoNotDisturb);
}

TEST(FlashRequest, WhatCannotBeReadRestrictsNothing) {
  using nlohmann::json;
  // None of these may throw, not even arguments that are no object. A range needs both of its
  // times, so one bad time drops it whole. Types are not converted: the text "5" is no number and
  // 1 is no boolean. Idle minutes outside the bounds are dropped, not clamped, which also covers
  // 1e300, far too large for a duration.
  for (const json& args :
       {json::object(), json(nullptr), json::array(), json{{"pauseInFullScreen", "yes"}},
        json{{"activeHours", nullptr}}, json{{"activeHours", {{"from", "08:00"}}}},
        json{{"activeHours", {{"from", "08:00"}, {"to", ""}}}},
        json{{"activeHours", {{"from", "25:99"}, {"to", "22:00"}}}},
        json{{"activeHours", {{"from", "08:00"}, {"to", "24:00"}}}},
        json{{"activeHours", {{"from", 8}, {"to", 22}}}}, json{{"idleMinutes", "5"}},
        json{{"idleMinutes", 0}}, json{{"idleMinutes", -3}}, json{{"idleMinutes", 241}},
        json{{"idleMinutes", 1e300}}, json{{"idleMinutes", nullptr}},
        json{{"respectDoNotDisturb", 1}}}) {
    const auto request = app::readFlashRequest(args);
    EXPECT_FALSE(request.pauseInFullScreen) << args;
    EXPECT_FALSE(request.activeHours) << args;
    EXPECT_FALSE(request.idleLimit) << args;
    EXPECT_FALSE(request.respectDoNotDisturb) << args;
  }
}

TEST(FlashRequest, DaysThatCannotBeReadAreEveryDay) {
  using nlohmann::json;
  // A wrong length or a single element that is no boolean voids the whole list, not just that
  // element. The hours around it survive, with the default days.
  for (const json& days : {json(nullptr), json::array({true, false}), json(true),
                           json::array({true, true, true, true, true, true, 1})}) {
    const auto request = app::readFlashRequest(
        {{"activeHours", {{"from", "08:00"}, {"to", "22:00"}, {"days", days}}}});
    ASSERT_TRUE(request.activeHours) << days;
    EXPECT_EQ(request.activeHours->days, ActiveHours{}.days) << days;
  }
}

// Within the bounds of the settings' table, ends included.
TEST(FlashRequest, IdleMinutesBecomeWholeSeconds) {
  EXPECT_EQ(app::readFlashRequest({{"idleMinutes", 1}}).idleLimit, 60s);
  // Fractions of a minute are kept: 1.5 * 60 = 90 seconds.
  EXPECT_EQ(app::readFlashRequest({{"idleMinutes", 1.5}}).idleLimit, 90s);
  EXPECT_EQ(app::readFlashRequest({{"idleMinutes", 240}}).idleLimit, 4h);
  // Below the lower bound of one minute, so there is no limit at all rather than one of 30
  // seconds.
  EXPECT_FALSE(app::readFlashRequest({{"idleMinutes", 0.5}}).idleLimit);
}

// The local time is read afresh at each flash, with the time zone's rules of that moment.
class LocalTimeTest : public testing::Test {
 protected:
  // The value is copied into a string because a later setenv may invalidate the pointer getenv
  // returned. nullopt records that TZ was not set.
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
    // Changing the variable does not by itself update the C library's zone; without this call a
    // later test could still run in the last zone used here.
    tzset();
  }
  // Leaves out tzset on purpose of the tests' subject: localTimeAt itself has to notice the new
  // zone.
  static void useZone(const char* zone) { setenv("TZ", zone, 1); }
  // Only the hours and the moment are set, so the answer depends on nothing but the converted
  // local time.
  static FlashHold holdAt(const ActiveHours& hours, std::time_t moment) {
    FlashConditions conditions;
    conditions.activeHours = hours;
    conditions.now = app::localTimeAt(moment);
    return scheduledFlashHold(conditions);
  }

 private:
  std::optional<std::string> saved_;
};

// Central Europe: summer time from 01:00 UTC on the last Sunday of March to 01:00 UTC on the
// last Sunday of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST_F(LocalTimeTest, FollowsTheSpringChange) {
  useZone(kCentralEurope);
  // Sunday 2026-03-29 00:30 UTC is 01:30 standard time; an hour later it is 03:30 summer time.
  const std::time_t beforeChange = 1774744200;
  EXPECT_EQ(app::localTimeAt(beforeChange).minute, at(1, 30));
  EXPECT_EQ(app::localTimeAt(beforeChange).weekday, Sun);
  EXPECT_EQ(app::localTimeAt(beforeChange + 3600).minute, at(3, 30));

  // A range of 02:00 to 06:00 is left before the change and entered right after it.
  const ActiveHours earlyMorning{at(2, 0), at(6, 0)};
  // 01:30 is 90, before the start at 120; an hour later the clock reads 210. The start, 02:00,
  // never shows on the clocks that day, so the range has to be tested by comparison and not by
  // waiting for its first minute.
  EXPECT_EQ(holdAt(earlyMorning, beforeChange), FlashHold::OutsideHours);
  EXPECT_EQ(holdAt(earlyMorning, beforeChange + 3600), FlashHold::None);
}

TEST_F(LocalTimeTest, TheAutumnHourThatComesTwiceStillBelongsToSaturdayNight) {
  useZone(kCentralEurope);
  // Sunday 2026-10-25 00:30 UTC is 02:30 summer time; at 01:00 UTC the clocks show 02:00 again.
  const std::time_t firstHalfPastTwo = 1792888200;
  const ActiveHours saturdayNight = onlyOn({at(22, 0), at(2, 30)}, {Sat});
  EXPECT_EQ(app::localTimeAt(firstHalfPastTwo).weekday, Sun);
  // The range ends at 02:30, and the end is outside. Half an hour later the clocks are back at
  // 02:00, 120 against an end of 150, so Saturday's range is open again until the second 02:30
  // closes it.
  EXPECT_EQ(holdAt(saturdayNight, firstHalfPastTwo), FlashHold::OutsideHours);
  EXPECT_EQ(holdAt(saturdayNight, firstHalfPastTwo + 1800), FlashHold::None);
  EXPECT_EQ(holdAt(saturdayNight, firstHalfPastTwo + 3600), FlashHold::OutsideHours);
}

TEST_F(LocalTimeTest, AnotherZoneCountsAtTheNextCall) {
  const std::time_t noonUtc = 1781870400;  // Friday 2026-06-19 12:00 UTC
  useZone("UTC0");
  EXPECT_EQ(app::localTimeAt(noonUtc).minute, at(12, 0));
  EXPECT_EQ(app::localTimeAt(noonUtc).weekday, Fri);
  // POSIX zone strings count westwards, so -9 means nine hours ahead of UTC: 12:00 becomes 21:00.
  useZone("JST-9");
  EXPECT_EQ(app::localTimeAt(noonUtc).minute, at(21, 0));
  // Fourteen hours ahead, the same moment is already Saturday.
  useZone("LINT-14");
  EXPECT_EQ(app::localTimeAt(noonUtc).minute, at(2, 0));
  EXPECT_EQ(app::localTimeAt(noonUtc).weekday, Sat);
}

}  // namespace
