/*
 * Hides, minimises and brings back the window labelled kControlLabel in answer to close requests,
 * toggles and the loss of the tray. The functions that take an AppHandle look the window up on
 * each call and do nothing when there is none.
 */
#include "app/control_window.h"

#include "windowshell/tray.h"

namespace app {
namespace {

template <typename Operation>
void discardingErrors(Operation&& operation) {
  try {
    operation();
  } catch (const std::exception&) {
    // The user cannot act on a failed window operation; the next click tries again.
  }
}

}  // namespace

void interceptClose(windowshell::Window& window, windowshell::WindowEvent& event) {
  if (window.label() != kControlLabel) return;
  if (event.kind != windowshell::WindowEvent::Kind::CloseRequested) return;
  // Refused before either branch runs, so the window survives even when hiding or minimising it
  // fails.
  event.preventClose();
  if (windowshell::systemTrayAvailable()) {
    discardingErrors([&] { window.hideWindow(); });
  } else {
    discardingErrors([&] { window.minimize(); });
  }
}

void revealControlWindow(windowshell::AppHandle app) {
  windowshell::Window* window = app.window(kControlLabel);
  if (!window) return;
  // Each step has its own guard: a failed restore still lets the window be shown and focused.
  discardingErrors([&] { window->restore(); });
  discardingErrors([&] { window->showWindow(); });
  discardingErrors([&] { window->focus(); });
}

void toggleControlWindow(windowshell::AppHandle app) {
  windowshell::Window* window = app.window(kControlLabel);
  if (!window) return;
  bool visible = false;
  try {
    visible = window->isWindowVisible();
  } catch (const std::exception&) {
    // Unknown visibility counts as hidden, so the toggle brings the window up.
    revealControlWindow(app);
    return;
  }
  if (visible) {
    discardingErrors([&] { window->hideWindow(); });
  } else {
    revealControlWindow(app);
  }
}

void keepControlWindowReachable(windowshell::AppHandle app) {
  windowshell::Window* window = app.window(kControlLabel);
  if (!window) return;
  try {
    if (window->isWindowVisible()) return;
  } catch (const std::exception&) {
    // Not knowing, showing it minimised is the safe side.
  }
  discardingErrors([&] { window->minimize(); });
}

}  // namespace app
