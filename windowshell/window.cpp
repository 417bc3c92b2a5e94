#include "windowshell/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>

#include "windowshell/native_window.h"
#include "windowshell/web_page.h"

namespace windowshell {
namespace {

Qt::WindowFlags windowFlagsFor(const config::WindowRecord& record) {
  Qt::WindowFlags flags = Qt::Window;
  if (!record.taskbarButton) flags |= withoutTaskbarButton();
  if (!record.decorated) flags |= Qt::FramelessWindowHint;
  if (record.alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (record.decorated) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (record.minimizable) flags |= Qt::WindowMinimizeButtonHint;
    if (record.maximizable) flags |= Qt::WindowMaximizeButtonHint;
    if (record.closable) flags |= Qt::WindowCloseButtonHint;
  }
  return flags;
}

int toLogical(double physical, double scale) {
  return static_cast<int>(std::lround(physical / scale));
}

}  // namespace

Window::Window(const config::WindowRecord& record, WebPage* page, EventHook hook)
    : QWidget(nullptr, windowFlagsFor(record)),
      label_(record.label),
      hook_(std::move(hook)),
      view_(new QWebEngineView(this)),
      page_(page) {
  setWindowTitle(QString::fromStdString(record.title));
  setAttribute(Qt::WA_ShowWithoutActivating, !record.focused);
  page_->setParent(view_);
  view_->setPage(page_);
  page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, true);
  if (record.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    page_->setBackgroundColor(Qt::transparent);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  const QSize size(static_cast<int>(record.width), static_cast<int>(record.height));
  if (record.resizable) {
    resize(size);
  } else {
    setFixedSize(size);
  }
  if (record.position) {
    move(record.position->x, record.position->y);
  } else if (record.centred) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
  }
}

Window::~Window() = default;

QWindow& Window::nativeWindow() const {
  QWindow* handle = windowHandle();
  if (!handle) throw WindowError("window " + label_ + " has no native window");
  return *handle;
}

double Window::scaleFactor() const {
  return devicePixelRatioF();
}

void Window::setPosition(int x, int y) {
  const double scale = scaleFactor();
  move(toLogical(x, scale), toLogical(y, scale));
}

void Window::setSize(unsigned width, unsigned height) {
  const double scale = scaleFactor();
  const QSize logical(toLogical(width, scale), toLogical(height, scale));
  if (minimumSize() == maximumSize()) {
    setFixedSize(logical);
  } else {
    resize(logical);
  }
}

void Window::setClickThrough(bool on) {
  // Changing the flag on the native window keeps it mapped; QWidget::setWindowFlags would hide it.
  nativeWindow().setFlag(Qt::WindowTransparentForInput, on);
}

void Window::setAlwaysOnTop(bool on) {
  nativeWindow().setFlag(Qt::WindowStaysOnTopHint, on);
}

void Window::showWindow() {
  if (!isVisible()) show();
}

void Window::hideWindow() {
  hide();
}

void Window::restore() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

void Window::minimize() {
  showMinimized();
}

void Window::focus() {
  if (!isVisible() || isMinimized() || isActiveWindow()) return;
  raise();
  bringToForeground(*this);
}

bool Window::isWindowVisible() const {
  return isVisible();
}

void Window::closeEvent(QCloseEvent* event) {
  WindowEvent windowEvent{WindowEvent::Kind::CloseRequested};
  if (hook_) hook_(*this, windowEvent);
  if (windowEvent.closePrevented) {
    event->ignore();
  } else {
    event->accept();
  }
}

}  // namespace windowshell
