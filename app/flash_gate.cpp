#include "app/flash_gate.h"

#include <charconv>

#include "app/setting_bounds.h"

namespace app {
namespace {

constexpr int kMinutesPerDay = 24 * 60;

std::optional<int> number(std::string_view digits, int below) {
  if (digits.size() != 2) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + 2, value);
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

}  // namespace

bool withinActiveHours(ActiveHours hours, int localMinute) {
  if (hours.from == hours.to) return true;
  if (hours.from < hours.to) return localMinute >= hours.from && localMinute < hours.to;
  return localMinute >= hours.from || localMinute < hours.to;
}

bool mayShowScheduledFlash(const FlashConditions& conditions) {
  if (conditions.pauseInFullScreen && conditions.fullScreenInFront) return false;
  if (conditions.activeHours && !withinActiveHours(*conditions.activeHours, conditions.localMinute))
    return false;
  return true;
}

std::optional<int> minuteOfDay(std::string_view text) {
  if (text.size() != 5 && text.size() != 8) return std::nullopt;
  if (text[2] != ':' || (text.size() == 8 && (text[5] != ':' || !number(text.substr(6), 60))))
    return std::nullopt;
  const auto hour = number(text.substr(0, 2), 24);
  const auto minute = number(text.substr(3, 2), 60);
  if (!hour || !minute) return std::nullopt;
  return *hour * 60 + *minute;
}

int localMinuteOfDay(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  tzset();  // a time zone changed since the last call counts now
  localtime_r(&moment, &local);
#endif
  return (local.tm_hour * 60 + local.tm_min) % kMinutesPerDay;
}

FlashRequest readFlashRequest(const nlohmann::json& args) {
  FlashRequest request;
  if (!args.is_object()) return request;
  const auto pause = args.find("pauseInFullScreen");
  request.pauseInFullScreen = pause != args.end() && pause->is_boolean() && pause->get<bool>();
  const auto range = args.find("activeHours");
  if (range == args.end() || !range->is_object()) return request;
  const auto from = minuteOfDayMember(*range, "from", kActiveHoursFromBounds);
  const auto to = minuteOfDayMember(*range, "to", kActiveHoursToBounds);
  if (from && to) request.activeHours = ActiveHours{*from, *to};
  return request;
}

}  // namespace app
