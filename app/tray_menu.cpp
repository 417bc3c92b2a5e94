/*
 * Creates the tray icon and connects its menu, clicks and texts to the rest of the program. Power
 * redraws what depends on the running state, while the language follower rewrites the fixed
 * entries and asks power to redo its own. The handlers keep references to power and language, so
 * both must outlive them.
 */
#include "app/tray_menu.h"

#include "app/control_window.h"
#include "app/missing_tray.h"
#include "windowshell/tray.h"

namespace app {
namespace {

constexpr const char* kTrayId = "main-tray";

}  // namespace

void createTrayIcon(windowshell::AppHandle app, Power& power, Language& language) {
  using windowshell::TrayEvent;
  power.useLanguage(language);
  windowshell::TrayOptions options;
  options.id = kTrayId;
  options.tooltip = trayTooltip(&language, power.running());
  options.icon = app.config().defaultIcon();
  options.menu = {{"show", language.text("tray.show")},
                  {"power", powerMenuText(&language, power.running())},
                  {"quit", language.text("tray.quit")}};
  options.onMenu = [app, &power](const std::string& id) {
    if (id == "show") revealControlWindow(app);
    if (id == "power") power.request(PowerRequest::Toggle);
    if (id == "quit") app.requestExit(0);
  };
  options.onEvent = [app](const TrayEvent& event) {
    // Only the left button's release counts, so one click toggles the window once.
    if (event == TrayEvent{TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::State::Up}) {
      toggleControlWindow(app);
    }
  };
  const std::shared_ptr<MissingTray> missing = followMissingTray(app);
  options.onAvailabilityChanged = [app, missing](bool available) {
    if (!available) keepControlWindowReachable(app);
    missing->changed(available);
  };
  app.createTray(std::move(options));
  missing->changed(app.tray(kTrayId)->available());
  // Comes after createTray, since attach looks the tray up by its id to show the state at once.
  power.attach(app);
  language.follow("tray", [app, &power, &language] {
    windowshell::Tray* tray = app.tray(kTrayId);
    if (!tray) return;
    tray->setMenuText("show", language.text("tray.show"));
    tray->setMenuText("quit", language.text("tray.quit"));
    power.relabel();
  });
}

}  // namespace app
