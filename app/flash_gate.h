// Whether a scheduled flash may be shown now: the one place that decides it. Plain C++, so that
// every case is tested with the full-screen answer, the time and the range held fixed.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

// Local times as minutes after midnight, 0 to 1439.
struct ActiveHours {
  int from = 0;
  int to = 0;
};

struct FlashConditions {
  bool pauseInFullScreen = false;
  bool fullScreenInFront = false;          // a full-screen window covers the overlay's monitor
  std::optional<ActiveHours> activeHours;  // none: all day
  int localMinute = 0;                     // now, minutes after local midnight
};

// A range that crosses midnight (22:00 to 06:00) holds the minutes after `from` and before `to`
// of the next day; equal times hold the whole day. `from` is inside, `to` is not.
bool withinActiveHours(ActiveHours hours, int localMinute);

bool mayShowScheduledFlash(const FlashConditions& conditions);

// "HH:MM" (as a time field gives it, seconds allowed and ignored) as minutes after midnight.
std::optional<int> minuteOfDay(std::string_view text);

// Minutes after local midnight at `moment`, by the system's time zone and its daylight saving
// rules as they are now, so a change of either shows at the next call.
int localMinuteOfDay(std::time_t moment);

// The page's question: {pauseInFullScreen: bool, activeHours: {from: "HH:MM", to: "HH:MM"} or
// null}. Missing or unreadable members ask for nothing: a range that cannot be read restricts
// nothing, so a field being edited never stops flashing by itself.
struct FlashRequest {
  bool pauseInFullScreen = false;
  std::optional<ActiveHours> activeHours;
};
FlashRequest readFlashRequest(const nlohmann::json& args);

}  // namespace app
