// The one window property Qt cannot express the same way on every platform.
#pragma once

#include <Qt>

namespace windowshell {

// The flags that keep a window off the taskbar (and out of the window manager's way) here.
Qt::WindowFlags withoutTaskbarButton();

}  // namespace windowshell
