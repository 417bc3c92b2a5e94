#pragma once

#include <optional>
#include <string>

#include "windowshell/window_shell.h"

namespace app {

// Where the overlay window lies: over the whole of the monitor the user chose, or of the primary
// monitor until one is chosen and while the chosen one is not connected, in physical pixels,
// click-through, always on top, shown without taking the focus and kept out of screen captures.
class OverlayPlacement {
 public:
  explicit OverlayPlacement(windowshell::AppHandle app) : app_(app) {}

  // Throws when the window cannot be placed.
  void place();
  // Lays the overlay again when the monitor it should cover is another one or has another
  // rectangle or scale than the one it was last laid over; errors are discarded.
  void update();
  // An empty name is the primary monitor. A monitor that is not connected is kept as the choice:
  // the overlay goes there once it is.
  void choose(std::string monitorName);
  // The monitor the overlay covers now, if any.
  const std::optional<windowshell::Monitor>& covered() const { return covered_; }
  // The refresh rate the system reports now for the monitor the overlay covers, in Hz: a mode
  // switch may change it without moving the overlay.
  std::optional<double> refreshRate() const;

 private:
  std::optional<windowshell::Monitor> wanted() const;

  windowshell::AppHandle app_;
  std::string chosen_;
  std::optional<windowshell::Monitor> covered_;
};

}  // namespace app
