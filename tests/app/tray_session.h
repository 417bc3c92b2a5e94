// The program's tray icon as a person reaches it: found in the window manager's tray, its menu
// opened with a right click and one of its entries chosen.
#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_session.h"

namespace apptest {

// The window that process `pid` has docked in the tray, if there is one.
std::optional<std::string> trayIcon(qint64 pid);
// Right-clicks the tray icon of process `pid`; the menu that opened, or "" if none did.
std::string openTrayMenu(qint64 pid);
// Clicks entry `index` of a menu of `count` entries.
void chooseMenuEntry(const std::string& menu, int index, int count);
// The tray menu's entries, from the top: "Afficher Quilmara", the pause entry, "Quitter".
inline constexpr int kShowEntry = 0, kPowerEntry = 1, kQuitEntry = 2, kTrayEntries = 3;
// Whether the tray icon of process `pid` shows the coloured mark (flashing) or the grey one
// (paused).
bool showsRunning(qint64 pid);
bool showsPaused(qint64 pid);
// Whether the overlay shows a flash's text right now (test mode makes flashes last long enough
// to be seen).
bool overlayFlashes();
// Chooses "Quitter" in the tray icon's menu.
void quitFromTheMenu(App& app);

// A way out of the program a user or the system takes, and the status it ends with.
struct WayOut {
  const char* name;
  std::function<void(App&)> leave;
  int status;
};
// "Quitter", SIGTERM and SIGINT.
const std::vector<WayOut>& waysOut();

}  // namespace apptest
