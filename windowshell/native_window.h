// The window properties and requests Qt cannot express the same way on every platform.
#pragma once

#include <Qt>

class QWidget;

namespace windowshell {

// The flags that keep a window off the taskbar (and out of the window manager's way) here.
Qt::WindowFlags withoutTaskbarButton();

// Makes a visible window the foreground window with the keyboard focus, as far as the system
// lets a program take the foreground.
void bringToForeground(QWidget& window);

// Keeps the window out of screen captures, recordings and shares where the system can; the user
// still sees it. Says nothing where it cannot.
void keepOutOfScreenCapture(QWidget& window);

// Before the application object exists: picks the windowing platform where the default one cannot
// place, stack or pass clicks through the overlay (a Wayland session runs it through XWayland).
// A platform the user chose (QT_QPA_PLATFORM) stays.
void chooseWindowPlatform();

}  // namespace windowshell
