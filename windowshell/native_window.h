// What Qt cannot express the same way on every platform.
#pragma once

#include <Qt>

namespace windowshell {

// The flags that keep a window off the taskbar (and out of the window manager's way) here.
Qt::WindowFlags withoutTaskbarButton();

// Before the application object exists: picks the windowing platform where the default one cannot
// place, stack or pass clicks through the overlay (a Wayland session runs it through XWayland).
// A platform the user chose (QT_QPA_PLATFORM) stays.
void chooseWindowPlatform();

}  // namespace windowshell
