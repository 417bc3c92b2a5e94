// Where a centred window goes on a screen's work area (the part that the taskbar and docked bars
// leave free), in logical pixels.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace windowshell {

struct Placement {
  QPoint frameTopLeft;  // where the window's frame (its title bar) begins
  QSize client;         // the size of the page's area
};

// Centres a window whose page area would be `wanted` and whose frame adds `frame` around it on
// `area`. A window that would not fit is made as large as the area allows (its page scrolls),
// and its frame's top left corner always lies in the area, so the title bar can be grabbed.
Placement centredIn(const QRect& area, const QSize& wanted, const QMargins& frame);

}  // namespace windowshell
