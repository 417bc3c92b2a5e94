/*
 * Turns the monitor's origin and size into edges: x 1920 and width 1920 give right edge 3840.
 */
#include "windowshell/capture_windows.h"
#include "windowshell/full_screen.h"

namespace windowshell {

bool fullScreenWindowCovers(const Monitor& monitor) {
  const RECT rect{monitor.x, monitor.y, monitor.x + static_cast<LONG>(monitor.width),
                  monitor.y + static_cast<LONG>(monitor.height)};
  return fullScreenInFront(rect);
}

}  // namespace windowshell
