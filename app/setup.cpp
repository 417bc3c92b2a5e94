/*
 * Brings the application up step by step and hands window events to the close handling; the
 * overlay is placed before the tray exists, so a failure there ends the setup without a tray icon.
 */
#include "app/setup.h"

#include <cstdio>
#include <memory>

#include "app/control_window.h"
#include "app/overlay_commands.h"
#include "app/overlay_placement.h"
#include "app/tray_menu.h"

namespace app {

void setup(windowshell::AppHandle app, Power& power, Language& language) {
  followLanguage(app, language);
  auto placement = std::make_shared<OverlayPlacement>(app);
  placement->place();
  // The callback shares ownership of the placement, which therefore outlives this function. The
  // overlay moves before the page is told.
  app.watchMonitors([app, placement] {
    placement->update();
    announceMonitorChange(app);
  });
  addOverlayCommands(app, placement, power);
  createTrayIcon(app, power, language);
  std::fputs("[quilmara] app started OK\n", stdout);
  std::fflush(stdout);
}

void onWindowEvent(windowshell::Window& window, windowshell::WindowEvent& event) {
  interceptClose(window, event);
}

windowshell::EditingMenuTexts editingMenuTexts() {
  const pages::Catalogue reference(pages::kReferenceLanguage);
  return {.cut = reference.text("fieldMenu.cut"),
          .copy = reference.text("fieldMenu.copy"),
          .paste = reference.text("fieldMenu.paste"),
          .selectAll = reference.text("fieldMenu.selectAll")};
}

}  // namespace app
