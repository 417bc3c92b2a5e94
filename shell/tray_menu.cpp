/*
 * Describes the tray icon, its menu and its handlers in a TrayOptions and hands that to the app.
 * The menu ids tie entries to actions: "show" reveals the control window, "quit" asks for an exit
 * with code 0.
 */
#include "shell/tray_menu.h"

#include "shell/control_window.h"
#include "windowshell/tray.h"

namespace shell {

void createTrayIcon(windowshell::AppHandle app) {
  using windowshell::TrayEvent;
  windowshell::TrayOptions options;
  options.id = "main-tray";
  options.tooltip = "Quilmara";
  options.icon = app.config().defaultIcon();
  options.menu = {{"show", "Afficher Quilmara"}, {"quit", "Quitter"}};
  options.onMenu = [app](const std::string& id) {
    if (id == "show") revealControlWindow(app);
    if (id == "quit") app.requestExit(0);
  };
  options.onEvent = [app](const TrayEvent& event) {
    // Acts on the release alone; answering the press as well would toggle twice in one click.
    if (event == TrayEvent{TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::State::Up}) {
      toggleControlWindow(app);
    }
  };
  options.onAvailabilityChanged = [app](bool available) {
    if (!available) keepControlWindowReachable(app);
  };
  app.createTray(std::move(options));
}

}  // namespace shell
