// How long the user has left the keyboard and the mouse alone: one implementation per system.
#pragma once

#include <chrono>
#include <optional>

namespace session {

// Since the last keyboard or mouse input that reached the user's session, as the system counts
// it; nothing when the system cannot tell.
std::optional<std::chrono::milliseconds> timeSinceLastInput();

}  // namespace session
