// The tray icon with its menu, owned by the window shell for the rest of the run.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"

class QMenu;

namespace windowshell {

struct TrayEvent {
  enum class Kind { Click, DoubleClick };
  enum class Button { Left, Right, Middle };
  Kind kind;
  Button button;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  std::optional<config::Icon> icon;
  std::vector<std::pair<std::string, std::string>> menu;  // identifier, text
  std::function<void(const std::string& menuId)> onMenu;
  std::function<void(const TrayEvent&)> onEvent;
};

class Tray : public QObject {
  Q_OBJECT

 public:
  // Throws std::runtime_error when the icon cannot be created.
  explicit Tray(TraySpec spec);
  ~Tray() override;

  const std::string& id() const { return spec_.id; }
  QSystemTrayIcon& icon() { return *icon_; }

 private:
  void onActivated(QSystemTrayIcon::ActivationReason reason);

  TraySpec spec_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace windowshell
