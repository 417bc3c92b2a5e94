#include "app/setup.h"

#include <cstdio>
#include <memory>

#include "app/control_window.h"
#include "app/overlay_commands.h"
#include "app/overlay_placement.h"
#include "app/tray_menu.h"

namespace app {

void setup(windowshell::AppHandle app, Power& power) {
  auto placement = std::make_shared<OverlayPlacement>(app);
  placement->place();
  app.watchMonitors([app, placement] {
    placement->update();
    announceMonitorChange(app);
  });
  addOverlayCommands(app, placement, power);
  createTrayIcon(app, power);
  std::fputs("[quilmara] app started OK\n", stdout);
  std::fflush(stdout);
}

void onWindowEvent(windowshell::Window& window, windowshell::WindowEvent& event) {
  interceptClose(window, event);
}

windowshell::EditingMenuTexts editingMenuTexts() {
  return {
      .cut = "Couper", .copy = "Copier", .paste = "Coller", .selectAll = "Tout s\u00e9lectionner"};
}

}  // namespace app
