#pragma once

#include "app/power.h"
#include "windowshell/window_shell.h"

namespace app {

// The tray icon `main-tray`: a left click toggles the control window, its menu reveals the
// window, pauses or resumes flashing, or quits. Throws when the icon cannot be created.
void createTrayIcon(windowshell::AppHandle app, Power& power);

}  // namespace app
