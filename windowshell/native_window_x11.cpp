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

}  // namespace windowshell
