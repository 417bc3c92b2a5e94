// The power switch of the control page is the program's one running state. The native side only
// mirrors it -- in the tray's menu entry, tooltip and icon -- and asks the page to act, as a click
// on the switch would, for the handles outside the page: the tray entry, the global shortcut and
// the words of a later start.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/global_shortcut.h"
#include "app/language.h"
#include "app/power_request.h"
#include "windowshell/commands.h"
#include "windowshell/window_shell.h"

namespace app {

class Power {
 public:
  Power();
  ~Power();

  // Once the tray icon exists: it shows the state from then on. Follows the control page's
  // renderer from then on.
  void attach(windowshell::AppHandle app);
  // The tray's texts in this language from then on (French until then).
  void useLanguage(const Language& language) { language_ = &language; }
  // Shows the tray's texts again, after a change of language.
  void relabel() const { showInTray(); }
  // The page's running state, reported once it listens for requests and at each change.
  void reported(bool running);
  // Sent to the page while it listens; kept until it does (before its first report, and while
  // it loads again after its renderer ended).
  void request(PowerRequest request);
  // The control page's renderer ended: the page that comes back takes back the state this one
  // had.
  void pageLost();
  // The state a control page loading after its renderer ended takes back; nothing at a start.
  std::optional<bool> stateToRestore() const {
    return restoring_ ? running_ : std::optional<bool>();
  }
  // Holds `text` (see shortcut.h) as the global shortcut in place of the previous one; an empty
  // text holds none. False when the text is no combination or the system refuses it.
  bool holdShortcut(const std::string& text);

  // Why the overlay's last scheduled flash was held back, as the key of its words in the
  // catalogues ("hold.idle", ...); "" once one was let through. Shown while flashing is on, in
  // the user's language; a change of the running state forgets it.
  void held(std::string_view key);

  // The state the tray shows: paused until the page says otherwise.
  bool running() const { return running_.value_or(false); }

 private:
  void send(PowerRequest request) const;
  void sendPending();
  void showInTray() const;

  std::optional<windowshell::AppHandle> app_;
  const Language* language_ = nullptr;
  std::optional<bool> running_;
  std::string held_;
  bool listening_ = false;  // the page has reported since it loaded
  bool restoring_ = false;
  std::vector<PowerRequest> pending_;
  std::unique_ptr<GlobalShortcut> shortcut_;
};

// The tray's texts for a state, in `language` (French without one); `held`: the catalogue key of
// why flashing waits ("hold.idle", ...), "" when it does not.
std::string powerMenuText(const Language* language, bool running);
std::string trayTooltip(const Language* language, bool running, std::string_view held = "");

// The commands of the control page's power switch: "plugin:power|report" {running},
// "plugin:power|set_shortcut" {shortcut} -> {held} and "plugin:power|state_to_restore" ->
// {running} or null.
windowshell::Facility powerFacility(Power& power);

}  // namespace app
