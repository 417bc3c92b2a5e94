// What the pages may ask of the overlay: which monitor it covers (the control page) and whether
// a scheduled flash may be shown now and at what rate its monitor refreshes (the overlay page);
// and what the overlay page says once it listens.
#pragma once

#include <memory>

#include "app/overlay_placement.h"
#include "app/power.h"
#include "windowshell/window_shell.h"

namespace app {

// plugin:overlay|choose_screen {name}: an empty name is the primary monitor.
// plugin:overlay|refresh_rate: the covered monitor's refresh rate in Hz, or null when unknown.
// plugin:overlay|may_flash {pauseInFullScreen, activeHours, idleMinutes, respectDoNotDisturb}:
// true or false, as app/flash_gate.h decides; `power` shows why a flash was held.
// plugin:overlay|listening: the overlay page listens for its events. An overlay page that came
// back after its renderer ended has its own defaults and does not flash: the control page is
// asked to give it its configuration and, while the switch is on, to start it (event
// qmr-overlay-back, empty payload).
void addOverlayCommands(windowshell::AppHandle app, std::shared_ptr<OverlayPlacement> placement,
                        Power& power);

// Tells the control page that the monitors changed (event qmr-monitors, empty payload); it asks
// for the list again.
void announceMonitorChange(windowshell::AppHandle app);

}  // namespace app
