// The control window is never closed while the application runs: closing hides it, and the
// tray brings it back. Every window error here is discarded.
#pragma once

#include "windowshell/window_shell.h"

namespace app {

// The label of the control window, which holds the control page.
inline constexpr const char* kControlLabel = "main";

// While the desktop has no tray to bring the window back from, closing minimises it instead.
void interceptClose(windowshell::Window& window, windowshell::WindowEvent& event);
void revealControlWindow(windowshell::AppHandle app);
void toggleControlWindow(windowshell::AppHandle app);
// The tray went away: a hidden control window comes back minimised, so it can still be reached.
void keepControlWindowReachable(windowshell::AppHandle app);

}  // namespace app
