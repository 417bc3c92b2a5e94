// Whether a scheduled flash may be shown now, and if not why: the one place that decides it.
// Plain C++, so that every case is tested with the system's answers, the time and the range held
// fixed.
#pragma once

#include <array>
#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

// Local times as minutes after midnight, 0 to 1439; days Monday first.
struct ActiveHours {
  int from = 0;
  int to = 0;
  std::array<bool, 7> days{true, true, true, true, true, true, true};
};

// A moment as the user's clock shows it: the day of the week (0 Monday to 6 Sunday) and the
// minutes after midnight.
struct LocalTime {
  int weekday = 0;
  int minute = 0;
};

struct FlashConditions {
  bool pauseInFullScreen = false;
  bool fullScreenInFront = false;          // a full-screen window covers the overlay's monitor
  std::optional<ActiveHours> activeHours;  // none: every hour of every day
  LocalTime now;
  std::optional<std::chrono::seconds> idleLimit;  // none: flashes go on while the user is away
  std::chrono::milliseconds idleFor{0};           // since the last keyboard or mouse input
  bool locked = false;                            // the session is locked or its screen saver on
  bool respectDoNotDisturb = false;
  bool doNotDisturb = false;  // the user told the system not to be disturbed
};

// Why a scheduled flash is held back. When several hold it, the first in this order is told:
// the ones that say the user cannot see the screen before the ones the user chose.
enum class FlashHold { None, Locked, Idle, DoNotDisturb, OutsideHours, FullScreen };

// A range that crosses midnight (22:00 to 06:00) holds the minutes after `from` and before `to`
// of the next day; equal times hold the whole day. `from` is inside, `to` is not.
bool withinActiveHours(ActiveHours hours, int localMinute);

// Whether `now` lies within the hours and on one of their days; the part of a range after
// midnight belongs to the day the range starts on.
bool withinActiveTime(const ActiveHours& hours, LocalTime now);

FlashHold scheduledFlashHold(const FlashConditions& conditions);

// The key of the language catalogues (pages/lang) under which the tray and the control window
// name what holds flashes ("hold.idle", ...; "" for None).
std::string_view holdKey(FlashHold hold);

// "HH:MM" (as a time field gives it, seconds allowed and ignored) as minutes after midnight.
std::optional<int> minuteOfDay(std::string_view text);

// The local time at `moment`, by the system's time zone and its daylight saving rules as they
// are now, so a change of either shows at the next call.
LocalTime localTimeAt(std::time_t moment);

// The page's question: {pauseInFullScreen: bool, activeHours: {from: "HH:MM", to: "HH:MM",
// days: [7 bools, Monday first]} or null, idleMinutes: number or null, respectDoNotDisturb:
// bool}. Missing or unreadable members ask for nothing: a range that cannot be read restricts
// nothing, so a field being edited never stops flashing by itself; days that cannot be read are
// every day.
struct FlashRequest {
  bool pauseInFullScreen = false;
  std::optional<ActiveHours> activeHours;
  std::optional<std::chrono::seconds> idleLimit;
  bool respectDoNotDisturb = false;
};
FlashRequest readFlashRequest(const nlohmann::json& args);

}  // namespace app
