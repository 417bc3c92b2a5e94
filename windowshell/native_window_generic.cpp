#include "windowshell/native_window.h"

namespace windowshell {

// A tool window has no taskbar button.
Qt::WindowFlags withoutTaskbarButton() {
  return Qt::Tool;
}

void chooseWindowPlatform() {}

}  // namespace windowshell
