#include "tests/app/tray_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <iostream>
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

// The window that holds the icons: the window manager's "SystemTray", or a standalone tray's
// panel (trayer).
static bool isTrayWindow(const QString& line) {
  return line.contains("\"SystemTray\"") || line.contains("(\"panel\" \"trayer\")");
}

std::optional<std::string> trayIcon(qint64 pid) {
  // The tray's subtree: the lines after the tray's window that are indented deeper than it.
  const QStringList lines =
      QString::fromStdString(x().tool({"xwininfo", "-root", "-tree"})).split('\n');
  const auto indent = [](const QString& line) { return line.size() - line.trimmed().size(); };
  qsizetype tray = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (tray < 0) {
      if (isTrayWindow(lines[i])) tray = i;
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
  // The taskbar lays the tray out again when a window is hidden, shown or minimised; a click
  // aimed while the icon moves lands on the taskbar, which opens a menu of its own.
  Geometry last;
  pollUntil([&] {
    const Geometry now = x().geometry(*icon);
    const bool still = now == last;
    last = now;
    return still;
  });
  const auto before = popupMenus(pid);
  std::string menu;
  const auto opened = [&] {
    for (const auto& id : popupMenus(pid)) {
      if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
    }
    return !menu.empty();
  };
  // A person clicks again when nothing opened; the first extra click also closes whatever the
  // taskbar opened instead. Each retry is reported, so that a program that misses clicks shows.
  for (int attempt = 0; attempt < 3 && menu.empty(); ++attempt) {
    if (attempt > 0) std::cerr << "no tray menu after a right click; clicking again\n";
    x().click(*icon, 12, 12, 3);
    pollUntil(opened, 5s);
  }
  return menu;
}

void chooseMenuEntry(const std::string& menu, int index, int count) {
  const Geometry geometry = x().geometry(menu);
  x().click(menu, geometry.width / 2, geometry.height * (2 * index + 1) / (2 * count));
}

// The tray shows the coloured mark while flashing and a grey one while paused.
static int colouredPixels(const std::string& icon) {
  const std::string rgb = x().pixels(icon);
  int coloured = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const auto r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
               b = static_cast<unsigned char>(rgb[i + 2]);
    coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
  }
  return coloured;
}

bool showsRunning(qint64 pid) {
  const auto icon = trayIcon(pid);
  return icon && colouredPixels(*icon) > 10;
}

bool showsPaused(qint64 pid) {
  const auto icon = trayIcon(pid);
  return icon && colouredPixels(*icon) == 0;
}

bool overlayFlashes() {
  const auto overlay = x().findWindow("overlay");
  if (!overlay) return false;
  const std::string pixels = x().pixels(*overlay);
  return std::count_if(pixels.begin(), pixels.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 200; }) > 100;
}

void quitFromTheMenu(App& app) {
  const std::string menu = openTrayMenu(app.pid());
  ASSERT_FALSE(menu.empty());
  chooseMenuEntry(menu, kQuitEntry, kTrayEntries);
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
