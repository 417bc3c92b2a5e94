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
    if (event == TrayEvent{TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::State::Up}) {
      toggleControlWindow(app);
    }
  };
  spec.onAvailabilityChanged = [app](bool available) {
    if (!available) keepControlWindowReachable(app);
  };
  app.createTray(std::move(spec));
}

}  // namespace shell
