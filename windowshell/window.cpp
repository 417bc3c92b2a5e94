/*
 * Turns a window record into a top-level widget around one web view and carries the shell's
 * operations out on it. Input to the view passes eventFilter first, which swallows zooming and
 * takes drops of files and links. Dropped files and close requests go to the one hook, and the
 * answer to a close is read back from the event it was given. A centred window is placed by the
 * constructor and again from showEvent or moveEvent until its frame is known.
 */
#include "windowshell/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>

#include "windowshell/native_window.h"
#include "windowshell/web_page.h"
#include "windowshell/work_area.h"

namespace windowshell {
namespace {

Qt::WindowFlags windowFlagsFor(const config::WindowRecord& record) {
  Qt::WindowFlags flags = Qt::Window;
  if (!record.taskbarButton) flags |= withoutTaskbarButton();
  if (!record.decorated) flags |= Qt::FramelessWindowHint;
  if (record.alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (record.decorated) {
    // CustomizeWindowHint switches off the default title bar controls, so a button appears only if
    // its hint is added below.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (record.minimizable) flags |= Qt::WindowMinimizeButtonHint;
    if (record.maximizable) flags |= Qt::WindowMaximizeButtonHint;
    if (record.closable) flags |= Qt::WindowCloseButtonHint;
  }
  return flags;
}

// Rounds to the nearest logical pixel: 101 physical pixels at scale 1.5 are 67.33 and give 67.
// Halves go away from zero, so -3 at scale 2 gives -2.
int toLogical(double physical, double scale) {
  return static_cast<int>(std::lround(physical / scale));
}

bool zooms(const QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel:
      return static_cast<const QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
    case QEvent::NativeGesture: {
      const auto type = static_cast<const QNativeGestureEvent*>(event)->gestureType();
      return type == Qt::ZoomNativeGesture || type == Qt::SmartZoomNativeGesture;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // ShortcutOverride comes ahead of the key press and lets a widget claim the key, so it is
    // caught too.
    case QEvent::ShortcutOverride: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      return key->matches(QKeySequence::ZoomIn) || key->matches(QKeySequence::ZoomOut) ||
             (key->modifiers().testFlag(Qt::ControlModifier) &&
              (key->key() == Qt::Key_0 || key->key() == Qt::Key_Equal));
    }
    default:
      return false;
  }
}

// The editing entries of a field's context menu, with their texts.
struct EditingEntry {
  // A pointer to member keeps the table constant while the text is read from editingMenu_ whenever
  // a menu is built, so changed texts take effect.
  std::string EditingMenuTexts::*text;
  QWebEnginePage::WebAction action;
  QWebEngineContextMenuRequest::EditFlag enabledBy;
};
constexpr EditingEntry kEditingEntries[] = {
    {&EditingMenuTexts::cut, QWebEnginePage::Cut, QWebEngineContextMenuRequest::CanCut},
    {&EditingMenuTexts::copy, QWebEnginePage::Copy, QWebEngineContextMenuRequest::CanCopy},
    {&EditingMenuTexts::paste, QWebEnginePage::Paste, QWebEngineContextMenuRequest::CanPaste},
    {&EditingMenuTexts::selectAll, QWebEnginePage::SelectAll,
     QWebEngineContextMenuRequest::CanSelectAll},
};

}  // namespace

Window::Window(const config::WindowRecord& record, WebPage* page, EventHook hook,
               EditingMenuTexts editingMenu)
    : QWidget(nullptr, windowFlagsFor(record)),
      label_(record.label),
      hook_(std::move(hook)),
      editingMenu_(std::move(editingMenu)),
      view_(new QWebEngineView(this)),
      page_(page) {
  setWindowTitle(QString::fromStdString(record.title));
  setAttribute(Qt::WA_ShowWithoutActivating, !record.focused);
  // A view does not own a page set on it. As the view's child, the page is destroyed with the
  // view, and the view with the window.
  page_->setParent(view_);
  view_->setPage(page_);
  page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, true);
  // No default context menu (it offers Back and Reload): fields get their editing entries only.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &Window::showEditingMenu);
  view_->installEventFilter(this);
  // Covers the parts that exist already; eventFilter picks up later ones from ChildAdded.
  for (QObject* part : view_->children()) guardInputOf(part);
  if (record.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The page would otherwise paint its own opaque background over the translucent window.
    page_->setBackgroundColor(Qt::transparent);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  const QSize size(static_cast<int>(record.width), static_cast<int>(record.height));
  if (record.resizable) {
    resize(size);
  } else {
    // This makes minimum and maximum size equal, which later code takes as the sign of a window
    // that cannot be resized.
    setFixedSize(size);
  }
  // A given position wins over centring; with neither, the window system chooses the place.
  if (record.position) {
    move(record.position->x, record.position->y);
  } else if (record.centred) {
    wantedSize_ = size;
    centringPending_ = true;
    centreInWorkArea();
  }
}

// With the frame as far as it is known: nothing before the window exists, the system's frame
// from its creation on Windows, the window manager's once it framed the window on X11.
void Window::centreInWorkArea() {
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // At a fractional scale the work area and the frame are rounded to logical pixels, each by up
  // to half a pixel: one to spare keeps the frame inside.
  const double scale = devicePixelRatioF();
  // At scale 1.25 a 1536 by 824 area becomes 1535 by 823; at scale 2 it stays whole.
  if (scale != std::floor(scale)) area.adjust(0, 0, -1, -1);
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const Placement placement = centredIn(area, wantedSize_, frame);
  if (minimumSize() == maximumSize()) {
    setFixedSize(placement.client);
  } else {
    resize(placement.client);
  }
  move(placement.frameTopLeft);  // a top-level widget's position is its frame's
  // Null margins leave the request pending, so the next show centres again.
  if (!frame.isNull()) centringPending_ = false;
}

void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centringPending_) centreInWorkArea();
}

// Catches the move that comes with the frame, when the margins are no longer null. Once centring
// is done, later moves are left alone.
void Window::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (centringPending_ && windowHandle() && !windowHandle()->frameMargins().isNull()) {
    centreInWorkArea();
  }
}

Window::~Window() = default;

// The handle is missing until Qt creates the native window, at the latest on the first show;
// operations that set native flags throw before that.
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

// A fixed window stays fixed at its new size, as resize alone would be held to the old limits. At
// scale 1.5, 1200 by 900 becomes 800 by 600.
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
  // Clears the minimised bit alone, so a window that was maximised before comes back maximised.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

void Window::minimize() {
  showMinimized();
}

void Window::focus() {
  // A hidden or minimised window is left as it is: call showWindow or restore first.
  if (!isVisible() || isMinimized() || isActiveWindow()) return;
  raise();
  bringToForeground(*this);
}

bool Window::isWindowVisible() const {
  return isVisible();
}

void Window::guardInputOf(QObject* part) {
  // Installing the same filter twice is harmless: Qt moves it to the front instead of running it
  // twice.
  if (part->isWidgetType()) part->installEventFilter(this);
}

// Drops reach the view itself, input its render widget, which the engine may replace at any
// time. Dropped files and links are the shell's, never the page's to open.
bool Window::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::ChildAdded) {
    guardInputOf(static_cast<QChildEvent*>(event)->child());
  }
  if (watched == view_ && takeDrop(event)) return true;
  // Returning true ends the event here, so the engine never sees the zoom input.
  return zooms(event);
}

bool Window::takeDrop(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      break;
    case QEvent::DragLeave: {
      // The leave is swallowed only if the drag was taken; otherwise the engine saw it enter and
      // must see it leave.
      const bool taken = takingDrag_;
      takingDrag_ = false;
      return taken;
    }
    default:
      return false;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  // Drags without URLs, such as selected text, go on to the engine.
  if (!drop->mimeData()->hasUrls()) return false;
  drop->acceptProposedAction();
  // Stays set while the drag hovers; a drop ends the drag, and no leave follows it.
  takingDrag_ = event->type() != QEvent::Drop;
  if (event->type() == QEvent::Drop) {
    WindowEvent dropped{WindowEvent::Kind::FilesDropped};
    for (const QUrl& url : drop->mimeData()->urls()) {
      // A file dropped together with a web link reports one path. A web link alone is still
      // consumed, but the hook is not called.
      if (url.isLocalFile()) dropped.paths.push_back(url.toLocalFile().toStdString());
    }
    if (hook_ && !dropped.paths.empty()) hook_(*this, dropped);
  }
  return true;
}

void Window::showEditingMenu(const QPoint& position) {
  const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
  // An empty cut text stands for having no texts at all.
  if (!request || !request->isContentEditable() || editingMenu_.cut.empty()) return;
  auto* menu = new QMenu(this);
  // The menu outlives this call, as popup returns at once. Without this attribute, closed menus
  // would pile up as children until the window is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto& entry : kEditingEntries) {
    if (entry.action == QWebEnginePage::SelectAll) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromStdString(editingMenu_.*entry.text));
    action->setEnabled(request->editFlags().testFlag(entry.enabledBy));
    // With the page as context, the connection ends when the page is destroyed.
    connect(action, &QAction::triggered, page_,
            [page = page_, webAction = entry.action] { page->triggerAction(webAction); });
  }
  menu->popup(view_->mapToGlobal(position));
}

void Window::closeEvent(QCloseEvent* event) {
  WindowEvent windowEvent{WindowEvent::Kind::CloseRequested};
  // The hook runs before the next line, so it must call preventClose before it returns; a later
  // call cannot keep the window open. Without a hook the close is accepted.
  if (hook_) hook_(*this, windowEvent);
  if (windowEvent.closePrevented) {
    event->ignore();
  } else {
    event->accept();
  }
}

}  // namespace windowshell
