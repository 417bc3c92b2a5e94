#include "windowshell/monitor_watch.h"

#include <QGuiApplication>
#include <QScreen>

namespace windowshell {
namespace {

// Counted from the first event of a burst, so that a long burst cannot put the answer off: long
// enough for the events of one change to arrive, short enough to follow within a second. Events
// after that lead to one more call.
constexpr int kSettleMs = 250;

}  // namespace

MonitorWatch::MonitorWatch(std::function<void()> changed) : changed_(std::move(changed)) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, [this] { changed_(); });
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &MonitorWatch::changedSoon);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    watch(screen);
    changedSoon();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &MonitorWatch::changedSoon);
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
}

void MonitorWatch::watch(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, &MonitorWatch::changedSoon);
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, &MonitorWatch::changedSoon);
}

void MonitorWatch::changedSoon() {
  if (!settle_.isActive()) settle_.start();
}

}  // namespace windowshell
