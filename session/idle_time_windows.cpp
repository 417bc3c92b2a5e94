#include <windows.h>

#include "session/idle_time.h"

namespace session {

std::optional<std::chrono::milliseconds> timeSinceLastInput() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  if (!GetLastInputInfo(&info)) return std::nullopt;
  // Both count milliseconds since the system started in 32 bits: the unsigned difference stays
  // right when the count wraps after 49.7 days.
  return std::chrono::milliseconds(static_cast<DWORD>(GetTickCount() - info.dwTime));
}

}  // namespace session
