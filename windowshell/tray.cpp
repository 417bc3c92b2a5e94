#include "windowshell/tray.h"

#include <QMenu>
#include <stdexcept>

#include "windowshell/icon.h"

namespace windowshell {

Tray::Tray(TraySpec spec) : spec_(std::move(spec)), menu_(std::make_unique<QMenu>()) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    throw std::runtime_error("no system tray is available on this desktop");
  }
  for (const auto& [id, text] : spec_.menu) {
    QAction* action = menu_->addAction(QString::fromStdString(text));
    connect(action, &QAction::triggered, this, [this, id = id] {
      if (spec_.onMenu) spec_.onMenu(id);
    });
  }
  icon_ = std::make_unique<QSystemTrayIcon>();
  if (spec_.icon) icon_->setIcon(toQIcon(*spec_.icon));
  icon_->setToolTip(QString::fromStdString(spec_.tooltip));
  icon_->setContextMenu(menu_.get());
  connect(icon_.get(), &QSystemTrayIcon::activated, this, &Tray::onActivated);
  icon_->show();
}

Tray::~Tray() {
  if (icon_) icon_->hide();
}

void Tray::onActivated(QSystemTrayIcon::ActivationReason reason) {
  if (!spec_.onEvent) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      spec_.onEvent({TrayEvent::Kind::Click, TrayEvent::Button::Left});
      break;
    case QSystemTrayIcon::DoubleClick:
      spec_.onEvent({TrayEvent::Kind::DoubleClick, TrayEvent::Button::Left});
      break;
    case QSystemTrayIcon::MiddleClick:
      spec_.onEvent({TrayEvent::Kind::Click, TrayEvent::Button::Middle});
      break;
    case QSystemTrayIcon::Context:
      spec_.onEvent({TrayEvent::Kind::Click, TrayEvent::Button::Right});
      break;
    case QSystemTrayIcon::Unknown:
      break;
  }
}

}  // namespace windowshell
