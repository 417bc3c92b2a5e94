#include "windowshell/tray.h"

#include <QApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>

#include "windowshell/icon.h"

namespace windowshell {
namespace {

using namespace std::chrono_literals;

// What the menu and the tool tip show as they open, one line each on standard error, for whoever
// turns it on (QT_LOGGING_RULES=quilmara.tray.debug=true): the app tests read the tray as a user
// opens it through this.
Q_LOGGING_CATEGORY(trayLog, "quilmara.tray", QtWarningMsg)

constexpr auto kDockWait = 10s;

// Under X11 without a desktop notifier service, Qt docks the icon as a small widget of its own
// (XEmbed). That widget reports presses, not releases, and opens the menu on a press; we read its
// mouse messages ourselves instead.
bool isEmbeddedIcon(const QObject* object) {
  return object->isWidgetType() && object->objectName() == QLatin1String("QSystemTrayIconSys");
}

const QWidget* embeddedIcon() {
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (isEmbeddedIcon(widget)) return widget;
  }
  return nullptr;
}

bool trayShowsIcon() {
  if (!systemTrayAvailable()) return false;
  const QWidget* widget = embeddedIcon();
  return !widget || (widget->windowHandle() && widget->windowHandle()->isExposed());
}

// Runs the event loop until `done` holds or the time is up; the tray answers through it.
void waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  poll.start(50);
  loop.exec();
}

std::optional<TrayEvent::Button> trayButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return TrayEvent::Button::Left;
    case Qt::RightButton:
      return TrayEvent::Button::Right;
    case Qt::MiddleButton:
      return TrayEvent::Button::Middle;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool systemTrayAvailable() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

Tray::Tray(TrayOptions options) : options_(std::move(options)), menu_(std::make_unique<QMenu>()) {
  for (const auto& [id, text] : options_.menu) {
    QAction* action = menu_->addAction(QString::fromStdString(text));
    actions_[id] = action;
    connect(action, &QAction::triggered, this, [this, id = id] {
      if (options_.onMenu) options_.onMenu(id);
    });
  }
  connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
    QStringList texts;
    for (const QAction* action : menu_->actions()) texts << action->text();
    qCDebug(trayLog).noquote() << "menu shown:" << texts.join(QStringLiteral(" | "));
  });
  icon_ = std::make_unique<QSystemTrayIcon>();
  if (options_.icon) icon_->setIcon(toQIcon(*options_.icon));
  icon_->setToolTip(QString::fromStdString(options_.tooltip));
  icon_->setContextMenu(menu_.get());
  connect(icon_.get(), &QSystemTrayIcon::activated, this, &Tray::onActivated);
  qApp->installEventFilter(this);
  icon_->show();
  // A tray that is there gets a moment to take the icon, so that once the program has started its
  // icon can be clicked. A tray that comes later takes it then, as one that comes back does.
  if (systemTrayAvailable()) waitFor(trayShowsIcon, kDockWait);
  available_ = systemTrayAvailable();
}

Tray::~Tray() {
  qApp->removeEventFilter(this);
  if (icon_) icon_->hide();
}

void Tray::setMenuText(const std::string& menuId, const std::string& text) {
  const auto action = actions_.find(menuId);
  if (action != actions_.end()) action->second->setText(QString::fromStdString(text));
}

void Tray::setTooltip(const std::string& tooltip) {
  icon_->setToolTip(QString::fromStdString(tooltip));
}

void Tray::setImage(const config::Icon& image) {
  icon_->setIcon(toQIcon(image));
}

bool Tray::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      if (!isEmbeddedIcon(watched)) return false;
      onIconMouse(static_cast<const QMouseEvent&>(*event));
      return true;
    case QEvent::ToolTip:
      if (isEmbeddedIcon(watched)) {
        qCDebug(trayLog).noquote() << "tool tip shown:" << icon_->toolTip();
      }
      return false;
    case QEvent::Show:
    case QEvent::Hide:
      // Qt takes the icon out when the tray goes away and docks a new one when a tray appears.
      if (isEmbeddedIcon(watched)) QTimer::singleShot(0, this, &Tray::checkAvailability);
      return false;
    default:
      return false;
  }
}

void Tray::onIconMouse(const QMouseEvent& event) {
  const auto button = trayButton(event.button());
  if (!button) return;
  using Kind = TrayEvent::Kind;
  using State = TrayEvent::State;
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      emitEvent({Kind::Click, *button, State::Down});
      break;
    case QEvent::MouseButtonDblClick:
      emitEvent({Kind::DoubleClick, *button, State::None});
      break;
    default:
      emitEvent({Kind::Click, *button, State::Up});
      if (*button == TrayEvent::Button::Right) {
        // Its bottom edge at the pointer; Qt keeps it on the screen.
        const QPoint pointer = event.globalPosition().toPoint();
        menu_->popup(pointer - QPoint(0, menu_->sizeHint().height()));
      }
      break;
  }
}

void Tray::onActivated(QSystemTrayIcon::ActivationReason reason) {
  using Kind = TrayEvent::Kind;
  using Button = TrayEvent::Button;
  constexpr auto up = TrayEvent::State::Up;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      emitEvent({Kind::Click, Button::Left, up});
      break;
    case QSystemTrayIcon::DoubleClick:
      // The platform reports the double click in place of the release that ends it.
      emitEvent({Kind::DoubleClick, Button::Left});
      emitEvent({Kind::Click, Button::Left, up});
      break;
    case QSystemTrayIcon::MiddleClick:
      emitEvent({Kind::Click, Button::Middle, up});
      break;
    case QSystemTrayIcon::Context:
      emitEvent({Kind::Click, Button::Right, up});
      break;
    case QSystemTrayIcon::Unknown:
      break;
  }
}

void Tray::emitEvent(const TrayEvent& event) {
  if (options_.onEvent) options_.onEvent(event);
}

void Tray::checkAvailability() {
  const bool available = systemTrayAvailable();
  if (available == available_) return;
  available_ = available;
  if (options_.onAvailabilityChanged) options_.onAvailabilityChanged(available);
}

}  // namespace windowshell
