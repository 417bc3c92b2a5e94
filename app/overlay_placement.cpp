#include "app/overlay_placement.h"

#include "windowshell/native_window.h"

namespace app {
namespace {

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
  // Where the system cannot do it, the overlay is captured as before.
  windowshell::keepOutOfScreenCapture(overlay);
}

bool sameMonitor(const windowshell::Monitor& a, const windowshell::Monitor& b) {
  return a.name == b.name && a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height && a.scaleFactor == b.scaleFactor;
}

}  // namespace

std::optional<windowshell::Monitor> OverlayPlacement::wanted() const {
  try {
    if (!chosen_.empty()) {
      for (const auto& monitor : app_.monitors()) {
        if (monitor.name == chosen_) return monitor;
      }
    }
    return app_.primaryMonitor();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void OverlayPlacement::place() {
  windowshell::Window* overlay = app_.window("overlay");
  if (!overlay) return;
  covered_ = wanted();
  app::place(*overlay, covered_);
}

void OverlayPlacement::update() {
  windowshell::Window* overlay = app_.window("overlay");
  const auto monitor = wanted();
  // No monitor at all (the last one is being switched off) leaves the overlay where it is.
  if (!overlay || !monitor || (covered_ && sameMonitor(*covered_, *monitor))) return;
  try {
    app::place(*overlay, monitor);
    covered_ = monitor;
  } catch (const std::exception&) {
    // Like every window operation after start-up: the next change tries again.
  }
}

std::optional<double> OverlayPlacement::refreshRate() const {
  if (!covered_) return std::nullopt;
  try {
    for (const auto& monitor : app_.monitors()) {
      if (monitor.name == covered_->name && monitor.refreshRate > 0) return monitor.refreshRate;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The page tells its choice at every load: the same choice again moves nothing.
void OverlayPlacement::choose(std::string monitorName) {
  if (monitorName == chosen_) return;
  chosen_ = std::move(monitorName);
  update();
}

}  // namespace app
