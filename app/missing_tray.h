// What the control page tells a user whose desktop shows no tray icons: that the window stays
// open for that reason, and how such a desktop gets a tray.
#pragma once

#include <QTimer>
#include <memory>

#include "windowshell/window_shell.h"

namespace app {

class MissingTray {
 public:
  explicit MissingTray(windowshell::AppHandle app);

  // Whether the desktop has a tray: once the icon exists, then at each change.
  void changed(bool available);
  // Whether the page says so now.
  bool said() const { return said_; }

 private:
  void say(bool missing);

  windowshell::AppHandle app_;
  QTimer grace_;
  bool said_ = false;
};

// With the control page's command "plugin:tray|missing" -> true or false;
// the page hears each change as event qmr-tray {missing}.
std::shared_ptr<MissingTray> followMissingTray(windowshell::AppHandle app);

}  // namespace app
