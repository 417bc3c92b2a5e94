#include "shell/tray_menu.h"

#include "shell/control_window.h"
#include "windowshell/tray.h"

namespace shell {

void createTrayIcon(windowshell::AppHandle app) {
  using windowshell::TrayEvent;
  windowshell::TraySpec spec;
  spec.id = "main-tray";
  spec.tooltip = "Quilmara";
  spec.icon = app.config().defaultIcon();
  spec.menu = {{"show", "Afficher Quilmara"}, {"quit", "Quitter"}};
  spec.onMenu = [app](const std::string& id) {
    if (id == "show") revealControlWindow(app);
    if (id == "quit") app.requestExit(0);
  };
  spec.onEvent = [app](const TrayEvent& event) {
    // A double click arrives as one click then one double click: toggling on both leaves the
    // window as it was, as two releases would.
    if (event.button == TrayEvent::Button::Left) toggleControlWindow(app);
  };
  app.createTray(std::move(spec));
}

}  // namespace shell
