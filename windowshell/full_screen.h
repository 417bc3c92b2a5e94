// Whether the window the user works in fills a monitor: a game, a film or a slide show.
#pragma once

#include "windowshell/monitors.h"

namespace windowshell {

// Asks the system once, cheaply; false when it cannot tell. Only what lies in front of `monitor`
// counts: a full-screen window on another monitor does not.
bool fullScreenWindowCovers(const Monitor& monitor);

}  // namespace windowshell
