#include "shell/overlay_placement.h"

#include <memory>

namespace shell {
namespace {

std::optional<windowshell::Monitor> queryPrimaryMonitor(windowshell::AppHandle app) {
  try {
    return app.primaryMonitor();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Without a monitor the overlay keeps the geometry it has.
void place(windowshell::Window& overlay, const std::optional<windowshell::Monitor>& monitor) {
  if (monitor) {
    overlay.setPosition(monitor->x, monitor->y);
    overlay.setSize(monitor->width, monitor->height);
  }
  overlay.setClickThrough(true);
  overlay.setAlwaysOnTop(true);
  try {
    overlay.showWindow();
  } catch (const std::exception&) {
    // An overlay that cannot be shown still leaves a working application.
  }
}

bool sameArea(const windowshell::Monitor& a, const windowshell::Monitor& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.scaleFactor == b.scaleFactor;
}

}  // namespace

std::optional<windowshell::Monitor> placeOverlay(windowshell::AppHandle app) {
  windowshell::Window* overlay = app.window("overlay");
  if (!overlay) return std::nullopt;
  const auto monitor = queryPrimaryMonitor(app);
  place(*overlay, monitor);
  return monitor;
}

void followPrimaryMonitor(windowshell::AppHandle app,
                          std::optional<windowshell::Monitor> placedOver) {
  auto last = std::make_shared<std::optional<windowshell::Monitor>>(std::move(placedOver));
  app.watchMonitors([app, last] {
    windowshell::Window* overlay = app.window("overlay");
    const auto monitor = queryPrimaryMonitor(app);
    // No monitor at all (the last one is being switched off) leaves the overlay where it is.
    if (!overlay || !monitor || (*last && sameArea(**last, *monitor))) return;
    try {
      place(*overlay, monitor);
      *last = monitor;
    } catch (const std::exception&) {
      // Like every window operation after start-up: the next change tries again.
    }
  });
}

}  // namespace shell
