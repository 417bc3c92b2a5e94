#pragma once

#include "config/config.h"

namespace config {

// The program's mark at 16 pixels: a gold ring around a spark on a dark tile.
Icon programIcon();
// The same mark without colour and faded: the tray shows it while flashing is paused.
Icon pausedProgramIcon();

}  // namespace config
