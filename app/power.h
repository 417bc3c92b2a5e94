// The power switch of the control page is the program's one running state. The native side only
// mirrors it -- in the tray's menu entry, tooltip and icon -- and asks the page to act, as a click
// on the switch would, for the handles outside the page: the tray entry, the global shortcut and
// the words of a later start.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/global_shortcut.h"
#include "app/power_request.h"
#include "windowshell/commands.h"
#include "windowshell/window_shell.h"

namespace app {

class Power {
 public:
  Power();
  ~Power();

  // Once the tray icon exists: it shows the state from then on.
  void attach(windowshell::AppHandle app);
  // The page's running state, reported at its load and at each change.
  void reported(bool running);
  // Sent to the page once it has reported for the first time (it listens from then on).
  void request(PowerRequest request);
  // Holds `text` (see shortcut.h) as the global shortcut in place of the previous one; an empty
  // text holds none. False when the text is no combination or the system refuses it.
  bool holdShortcut(const std::string& text);

  // The state the tray shows: paused until the page says otherwise.
  bool running() const { return running_.value_or(false); }

 private:
  void send(PowerRequest request) const;
  void showInTray() const;

  std::optional<windowshell::AppHandle> app_;
  std::optional<bool> running_;
  std::vector<PowerRequest> pending_;
  std::unique_ptr<GlobalShortcut> shortcut_;
};

// The tray's texts for a state.
std::string powerMenuText(bool running);
std::string trayTooltip(bool running);

// The commands of the control page's power switch: "plugin:power|report" {running} and
// "plugin:power|set_shortcut" {shortcut} -> {held}.
windowshell::Facility powerFacility(Power& power);

}  // namespace app
