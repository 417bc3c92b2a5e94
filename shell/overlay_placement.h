#pragma once

#include <optional>

#include "windowshell/window_shell.h"

namespace shell {

// Lays the overlay window over the whole primary monitor in physical pixels, click-through and
// always on top, and shows it without taking the focus. Throws when the window cannot be placed.
// Returns the monitor it was laid over, if any.
std::optional<windowshell::Monitor> placeOverlay(windowshell::AppHandle app);

// From now on lays the overlay again, the same way, whenever the primary monitor is another one
// or has another rectangle or scale than the one it was last laid over; errors are discarded.
void followPrimaryMonitor(windowshell::AppHandle app,
                          std::optional<windowshell::Monitor> placedOver);

}  // namespace shell
