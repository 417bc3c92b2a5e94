#pragma once

#include "windowshell/window_shell.h"

namespace shell {

// Lays the overlay window over the whole primary monitor in physical pixels, click-through and
// always on top, and shows it without taking the focus. Throws when the window cannot be placed.
void placeOverlay(windowshell::AppHandle app);

}  // namespace shell
