#include "tests/app/tray_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace apptest {
namespace {

std::vector<std::string> popupMenus(qint64 pid) {
  // Qt marks its windows that bypass the window manager on purpose (the overlay, the tray icon);
  // a pop-up bypasses it too, unmarked. Tool tips say what they are.
  std::vector<std::string> found;
  const QString ids = QString::fromStdString(
      x().tool({"xdotool", "search", "--onlyvisible", "--pid", QString::number(pid)}));
  for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
    const std::string info = x().tool({"xwininfo", "-id", id});
    if (info.find("Override Redirect State: yes") == std::string::npos) continue;
    const std::string type = x().tool({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"});
    if (type.find("_OVERRIDE") != std::string::npos || type.find("TOOLTIP") != std::string::npos) {
      continue;
    }
    found.push_back(id.toStdString());
  }
  return found;
}

}  // namespace

std::optional<std::string> trayIcon(qint64 pid) {
  // The tray's subtree: the lines after "SystemTray" that are indented deeper than it.
  const QStringList lines =
      QString::fromStdString(x().tool({"xwininfo", "-root", "-tree"})).split('\n');
  const auto indent = [](const QString& line) { return line.size() - line.trimmed().size(); };
  qsizetype tray = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (tray < 0) {
      if (lines[i].contains("\"SystemTray\"")) tray = i;
      continue;
    }
    if (indent(lines[i]) <= indent(lines[tray])) break;
    const QString id = lines[i].trimmed().section(' ', 0, 0);
    const std::string owner = x().tool({"xprop", "-id", id, "_NET_WM_PID"});
    if (owner.find("= " + std::to_string(pid)) != std::string::npos) return id.toStdString();
  }
  return std::nullopt;
}

std::string openTrayMenu(qint64 pid) {
  const auto icon = trayIcon(pid);
  if (!icon) return "";
  const auto before = popupMenus(pid);
  x().click(*icon, 12, 12, 3);
  std::string menu;
  pollUntil([&] {
    for (const auto& id : popupMenus(pid)) {
      if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
    }
    return !menu.empty();
  });
  return menu;
}

void chooseMenuEntry(const std::string& menu, int index, int count) {
  const Geometry geometry = x().geometry(menu);
  x().click(menu, geometry.width / 2, geometry.height * (2 * index + 1) / (2 * count));
}

void quitFromTheMenu(App& app) {
  const std::string menu = openTrayMenu(app.pid());
  ASSERT_FALSE(menu.empty());
  chooseMenuEntry(menu, 1, 2);
}

const std::vector<WayOut>& waysOut() {
  static const std::vector<WayOut> ways = {
      {"Quitter", quitFromTheMenu, 0},
      {"SIGTERM", [](App& app) { app.terminate(); }, 128 + SIGTERM},
      {"SIGINT", [](App& app) { ::kill(static_cast<pid_t>(app.pid()), SIGINT); }, 128 + SIGINT},
  };
  return ways;
}

}  // namespace apptest
