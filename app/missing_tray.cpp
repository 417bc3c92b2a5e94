#include "app/missing_tray.h"

#include <chrono>

#include "app/control_window.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// A panel started at login claims its tray within a few seconds of the session, and one that
// restarts comes back as quickly: meanwhile nothing is said. Comfortably longer than that, yet
// short enough that a user on a desktop without a tray is told on their first look.
constexpr auto kGrace = 10s;

}  // namespace

MissingTray::MissingTray(windowshell::AppHandle app) : app_(app) {
  grace_.setSingleShot(true);
  grace_.setInterval(kGrace);
  QObject::connect(&grace_, &QTimer::timeout, [this] { say(true); });
}

void MissingTray::changed(bool available) {
  if (available) {
    grace_.stop();
    say(false);
  } else if (!said_ && !grace_.isActive()) {
    grace_.start();
  }
}

void MissingTray::say(bool missing) {
  if (said_ == missing) return;
  said_ = missing;
  app_.emitTo(kControlLabel, "qmr-tray", {{"missing", missing}});
}

std::shared_ptr<MissingTray> followMissingTray(windowshell::AppHandle app) {
  auto missing = std::make_shared<MissingTray>(app);
  app.addCommand("plugin:tray|missing", [missing](const windowshell::Invocation&) {
    return nlohmann::ordered_json(missing->said());
  });
  return missing;
}

}  // namespace app
