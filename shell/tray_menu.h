#pragma once

#include "windowshell/window_shell.h"

namespace shell {

// The tray icon `main-tray`: a left click toggles the control window, its menu reveals the
// window or quits. Throws when the icon cannot be created.
void createTrayIcon(windowshell::AppHandle app);

}  // namespace shell
