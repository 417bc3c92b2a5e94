/*
 * Reads Qt's screens and converts their logical geometry into physical pixels, one snapshot per
 * call. Nothing is cached, so a caller holding a `Monitor` must ask again after the screens
 * change.
 */
#include "windowshell/monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace windowshell {
namespace {

int toPhysical(double logical, double scale) {
  // Rounds to the nearest pixel, halves away from zero: 1536 at scale 1.25 gives 1920, and 1707 at
  // 1.5 gives 2561, from 2560.5.
  return static_cast<int>(std::lround(logical * scale));
}

Monitor monitorOf(const QScreen* screen) {
  const double scale = screen->devicePixelRatio();
  const QRect all = screen->geometry();
  const QRect work = screen->availableGeometry();
  Monitor m;
  m.name = screen->name().toStdString();
  // Origin and size are scaled by this screen's own ratio and rounded separately.
  m.x = toPhysical(all.x(), scale);
  m.y = toPhysical(all.y(), scale);
  m.width = static_cast<unsigned>(toPhysical(all.width(), scale));
  m.height = static_cast<unsigned>(toPhysical(all.height(), scale));
  m.workX = toPhysical(work.x(), scale);
  m.workY = toPhysical(work.y(), scale);
  m.workWidth = static_cast<unsigned>(toPhysical(work.width(), scale));
  m.workHeight = static_cast<unsigned>(toPhysical(work.height(), scale));
  m.scaleFactor = scale;
  m.refreshRate = screen->refreshRate();
  return m;
}

}  // namespace

std::optional<Monitor> primaryMonitor() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  return monitorOf(screen);
}

std::vector<Monitor> allMonitors() {
  std::vector<Monitor> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) monitors.push_back(monitorOf(primary));
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The primary screen is already in front; if there is none, this holds for every screen and
    // all are listed.
    if (screen != primary) monitors.push_back(monitorOf(screen));
  }
  return monitors;
}

}  // namespace windowshell
