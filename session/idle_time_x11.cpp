/*
 * Gives the idle time from askXScreenSaver(), or nothing when that has no answer.
 */
#include "session/idle_time.h"
#include "session/screen_saver_x11.h"

namespace session {

std::optional<std::chrono::milliseconds> timeSinceLastInput() {
  const auto saver = askXScreenSaver();
  if (!saver) return std::nullopt;
  return saver->sinceInput;
}

}  // namespace session
