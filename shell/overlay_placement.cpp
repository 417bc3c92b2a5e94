#include "shell/overlay_placement.h"

namespace shell {

void placeOverlay(windowshell::AppHandle app) {
  windowshell::Window* overlay = app.window("overlay");
  if (!overlay) return;
  std::optional<windowshell::Monitor> monitor;
  try {
    monitor = app.primaryMonitor();
  } catch (const std::exception&) {
    // Without a monitor the overlay keeps the window table's geometry.
  }
  if (monitor) {
    overlay->setPosition(monitor->x, monitor->y);
    overlay->setSize(monitor->width, monitor->height);
  }
  overlay->setClickThrough(true);
  overlay->setAlwaysOnTop(true);
  try {
    overlay->showWindow();
  } catch (const std::exception&) {
    // An overlay that cannot be shown still leaves a working application.
  }
}

}  // namespace shell
