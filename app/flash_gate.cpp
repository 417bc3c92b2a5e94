/*
 * Decides from a set of conditions whether a scheduled flash is held back, and turns page JSON and
 * system time into the values this decision takes. Times in a request pass through minuteOfDay and
 * the limits of app/setting_bounds.h; localTimeAt gives the weekday and minute they are compared
 * with. scheduledFlashHold returns the first reason that applies, and holdKey gives its catalogue
 * key.
 */
#include "app/flash_gate.h"

#include <charconv>
#include <cmath>

#include "app/setting_bounds.h"

namespace app {
namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr int kDaysPerWeek = 7;

std::optional<int> number(std::string_view digits, int below) {
  if (digits.size() != 2) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + 2, value);
  // Both characters must be consumed, so "1x" fails. `below` is exclusive: 24 is no hour and 60 no
  // minute.
  if (error != std::errc() || end != digits.data() + 2 || value >= below) return std::nullopt;
  return value;
}

// The member as minutes after midnight, when it is a time within `bounds` (earliest, latest).
std::optional<int> minuteOfDayMember(const nlohmann::json& range, const char* name,
                                     const std::string_view (&bounds)[2]) {
  const auto it = range.find(name);
  if (it == range.end() || !it->is_string()) return std::nullopt;
  const auto minute = minuteOfDay(it->get_ref<const std::string&>());
  if (!minute || *minute < minuteOfDay(bounds[0]) || *minute > minuteOfDay(bounds[1]))
    return std::nullopt;
  return minute;
}

// [7 bools], Monday first; anything else is every day.
std::optional<std::array<bool, 7>> daysMember(const nlohmann::json& range) {
  const auto it = range.find("days");
  if (it == range.end() || !it->is_array() || it->size() != kDaysPerWeek) return std::nullopt;
  std::array<bool, 7> days{};
  for (int day = 0; day < kDaysPerWeek; ++day) {
    // One entry that is not a boolean discards the whole list, not just that day.
    if (!(*it)[day].is_boolean()) return std::nullopt;
    days[day] = (*it)[day].get<bool>();
  }
  return days;
}

std::optional<std::chrono::seconds> idleLimitMember(const nlohmann::json& args) {
  const auto it = args.find("idleMinutes");
  if (it == args.end() || !it->is_number()) return std::nullopt;
  const double minutes = it->get<double>();
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(minutes >= kIdleMinutesBounds[0] && minutes <= kIdleMinutesBounds[1])) return std::nullopt;
  // Fractions of a minute count, rounded to the nearest second: 1.5 would give 90 s.
  return std::chrono::seconds(std::lround(minutes * 60));
}

}  // namespace

bool withinActiveHours(ActiveHours hours, int localMinute) {
  if (hours.from == hours.to) return true;
  if (hours.from < hours.to) return localMinute >= hours.from && localMinute < hours.to;
  // For 22:00 to 06:00 (1320 to 360), minute 1380 passes the first test and 120 the second; 720
  // passes neither.
  return localMinute >= hours.from || localMinute < hours.to;
}

bool withinActiveTime(const ActiveHours& hours, LocalTime now) {
  if (!withinActiveHours(hours, now.minute)) return false;
  // With 22:00 to 06:00, Tuesday 02:00 (weekday 1, minute 120) gives startDay (1 + 6) % 7 = 0, so
  // Monday's flag decides. Adding 6 instead of subtracting 1 keeps Monday from becoming -1. Equal
  // times are no crossing, so each minute goes by its own weekday.
  const bool afterMidnight = hours.from > hours.to && now.minute < hours.to;
  const int startDay =
      afterMidnight ? (now.weekday + kDaysPerWeek - 1) % kDaysPerWeek : now.weekday;
  return hours.days[startDay];
}

FlashHold scheduledFlashHold(const FlashConditions& conditions) {
  if (conditions.locked) return FlashHold::Locked;
  // Reaching the limit exactly already holds the flash; chrono converts the seconds and
  // milliseconds to a common unit.
  if (conditions.idleLimit && conditions.idleFor >= *conditions.idleLimit) return FlashHold::Idle;
  if (conditions.respectDoNotDisturb && conditions.doNotDisturb) return FlashHold::DoNotDisturb;
  if (conditions.activeHours && !withinActiveTime(*conditions.activeHours, conditions.now))
    return FlashHold::OutsideHours;
  if (conditions.pauseInFullScreen && conditions.fullScreenInFront) return FlashHold::FullScreen;
  return FlashHold::None;
}

std::string_view holdKey(FlashHold hold) {
  // Without a default case, compilers can warn when a new FlashHold value has no key here.
  switch (hold) {
    case FlashHold::None:
      return "";
    case FlashHold::Locked:
      return "hold.locked";
    case FlashHold::Idle:
      return "hold.idle";
    case FlashHold::DoNotDisturb:
      return "hold.doNotDisturb";
    case FlashHold::OutsideHours:
      return "hold.outsideHours";
    case FlashHold::FullScreen:
      return "hold.fullScreen";
  }
  return "";
}

std::optional<int> minuteOfDay(std::string_view text) {
  // The length is checked first because the fixed positions read below exist only in "HH:MM" and
  // "HH:MM:SS".
  if (text.size() != 5 && text.size() != 8) return std::nullopt;
  if (text[2] != ':' || (text.size() == 8 && (text[5] != ':' || !number(text.substr(6), 60))))
    return std::nullopt;
  const auto hour = number(text.substr(0, 2), 24);
  const auto minute = number(text.substr(3, 2), 60);
  if (!hour || !minute) return std::nullopt;
  // "07:30" gives 7 * 60 + 30 = 450.
  return *hour * 60 + *minute;
}

// Weekdays are shifted to start on Monday: Sunday's tm_wday 0 becomes (0 + 6) % 7 = 6, and
// Monday's 1 becomes 0.
LocalTime localTimeAt(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  tzset();  // a time zone changed since the last call counts now
  localtime_r(&moment, &local);
#endif
  // tm_wday counts from Sunday.
  return {(local.tm_wday + kDaysPerWeek - 1) % kDaysPerWeek,
          (local.tm_hour * 60 + local.tm_min) % kMinutesPerDay};
}

FlashRequest readFlashRequest(const nlohmann::json& args) {
  FlashRequest request;
  if (!args.is_object()) return request;
  const auto pause = args.find("pauseInFullScreen");
  // The type is tested before the value is read, since get<bool> throws on any other JSON type.
  request.pauseInFullScreen = pause != args.end() && pause->is_boolean() && pause->get<bool>();
  const auto respect = args.find("respectDoNotDisturb");
  request.respectDoNotDisturb =
      respect != args.end() && respect->is_boolean() && respect->get<bool>();
  request.idleLimit = idleLimitMember(args);
  const auto range = args.find("activeHours");
  if (range == args.end() || !range->is_object()) return request;
  const auto from = minuteOfDayMember(*range, "from", kActiveHoursFromBounds);
  const auto to = minuteOfDayMember(*range, "to", kActiveHoursToBounds);
  // One readable end is not enough; the other members read so far are still returned.
  if (!from || !to) return request;
  request.activeHours = ActiveHours{*from, *to};
  // When the days cannot be read, the all-true default of ActiveHours stays.
  if (const auto days = daysMember(*range)) request.activeHours->days = *days;
  return request;
}

}  // namespace app
