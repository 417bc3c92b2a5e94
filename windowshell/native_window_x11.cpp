#include <QGuiApplication>
#include <QWidget>

#include "windowshell/native_window.h"

namespace windowshell {

Qt::WindowFlags withoutTaskbarButton() {
  if (QGuiApplication::platformName() != "xcb") return Qt::Tool;
  // A reparenting window manager keeps a full input shape on its frame, which defeats
  // click-through, and lists the window on the taskbar; bypassing the manager avoids both and
  // keeps the window above managed windows.
  return Qt::X11BypassWindowManagerHint;
}

void bringToForeground(QWidget& window) {
  window.activateWindow();
}

// An X server lets every client read every window's pixels; nothing can be excluded.
void keepOutOfScreenCapture(QWidget&) {}

void chooseWindowPlatform() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  // Wayland lets no window place itself over a monitor, stay above others or let clicks through
  // without protocols few compositors offer; XWayland does all three.
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                       qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
  if (wayland) qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace windowshell
