// The control window is never closed while the application runs: closing hides it, and the
// tray brings it back. Every window error here is discarded.
#pragma once

#include "windowshell/window_shell.h"

namespace shell {

void interceptClose(windowshell::Window& window, windowshell::WindowEvent& event);
void revealControlWindow(windowshell::AppHandle app);
void toggleControlWindow(windowshell::AppHandle app);

}  // namespace shell
