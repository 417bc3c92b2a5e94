// A key combination that works from any application: one implementation per platform.
#pragma once

#include <functional>
#include <memory>

#include "app/shortcut.h"

namespace app {

class GlobalShortcut {
 public:
  // `pressed` runs on the event loop's thread each time the held combination is pressed; keeping
  // the keys down does not repeat it.
  static std::unique_ptr<GlobalShortcut> create(std::function<void()> pressed);
  virtual ~GlobalShortcut() = default;

  // Releases the combination held so far, then takes `shortcut`. False when the system refuses
  // it (another program holds it, or the desktop gives no global keys); nothing is held then.
  virtual bool hold(const Shortcut& shortcut) = 0;
  virtual void release() = 0;
};

}  // namespace app
