#include <QWidget>

#include "windowshell/capture_windows.h"
#include "windowshell/foreground_windows.h"
#include "windowshell/native_window.h"

namespace windowshell {

// A tool window has no taskbar button.
Qt::WindowFlags withoutTaskbarButton() {
  return Qt::Tool;
}

void bringToForeground(QWidget& window) {
  requestForeground(reinterpret_cast<HWND>(window.winId()));
  window.activateWindow();  // Qt's own focus state follows
}

void keepOutOfScreenCapture(QWidget& window) {
  excludeFromCapture(reinterpret_cast<HWND>(window.winId()), windowsBuild());
}

// Windows places, stacks and passes clicks through the overlay with its default platform.
void chooseWindowPlatform() {}

}  // namespace windowshell
