/*
 * Runs the start-up steps in order and passes window events on to interceptClose().
 */
#include "shell/setup.h"

#include <cstdio>

#include "shell/control_window.h"
#include "shell/overlay_placement.h"
#include "shell/tray_menu.h"

namespace shell {

void setup(windowshell::AppHandle app, Power& power) {
  // placeOverlay() runs first, being the argument: later changes are compared with the monitor it
  // returns, and if it throws, the steps after it do not run.
  followPrimaryMonitor(app, placeOverlay(app));
  createTrayIcon(app, power);
  std::fputs("[quilmara] app started OK\n", stdout);
  std::fflush(stdout);
}

void onWindowEvent(windowshell::Window& window, windowshell::WindowEvent& event) {
  interceptClose(window, event);
}

}  // namespace shell
