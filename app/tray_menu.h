#pragma once

#include "app/language.h"
#include "app/power.h"
#include "windowshell/window_shell.h"

namespace app {

// The tray icon `main-tray`: a left click toggles the control window, its menu reveals the
// window, pauses or resumes flashing, or quits. On a desktop without a tray the icon waits for
// one, and the control page says that the desktop shows no tray icons. Its texts follow
// `language`.
void createTrayIcon(windowshell::AppHandle app, Power& power, Language& language);

}  // namespace app
