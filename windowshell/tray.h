// The tray icon with its menu, owned by the window shell for the rest of the run.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"

class QAction;
class QMenu;
class QMouseEvent;

namespace windowshell {

// One event per mouse message on the icon. Where the platform reports only whole clicks, a click
// arrives as its release.
struct TrayEvent {
  enum class Kind { Click, DoubleClick };
  enum class Button { Left, Right, Middle };
  enum class State { Down, Up, None };
  Kind kind;
  Button button;
  State state = State::None;
  bool operator==(const TrayEvent&) const = default;
};

struct TrayOptions {
  std::string id;
  std::string tooltip;
  std::optional<config::Icon> icon;
  std::vector<std::pair<std::string, std::string>> menu;  // identifier, text
  std::function<void(const std::string& menuId)> onMenu;
  std::function<void(const TrayEvent&)> onEvent;
  // The desktop's tray went away (false), or came (true), while the program runs.
  std::function<void(bool available)> onAvailabilityChanged;
};

// Whether the desktop has a system tray at this moment.
bool systemTrayAvailable();

class Tray : public QObject {
  Q_OBJECT

 public:
  // Without a tray on the desktop the icon waits for one: at login the panel may come after the
  // program, and some desktops have none at all.
  explicit Tray(TrayOptions options);
  ~Tray() override;

  const std::string& id() const { return options_.id; }
  // Whether the desktop had a tray when last looked at: at creation, then at each change that
  // onAvailabilityChanged reports.
  bool available() const { return available_; }
  // Change what the icon shows while the program runs.
  void setMenuText(const std::string& menuId, const std::string& text);
  void setTooltip(const std::string& tooltip);
  void setImage(const config::Icon& image);
  QSystemTrayIcon& icon() { return *icon_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onActivated(QSystemTrayIcon::ActivationReason reason);
  void onIconMouse(const QMouseEvent& event);
  void emitEvent(const TrayEvent& event);
  void checkAvailability();

  TrayOptions options_;
  std::unique_ptr<QMenu> menu_;
  std::map<std::string, QAction*> actions_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  bool available_ = true;
};

}  // namespace windowshell
