// A top-level window showing one page, created from a window record. Its operations take
// physical pixels and throw WindowError when they cannot be carried out.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/config.h"

class QWebEngineView;
class QDropEvent;

namespace windowshell {

class WebPage;

class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowEvent {
  enum class Kind { CloseRequested, FilesDropped };
  Kind kind;
  std::vector<std::string> paths = {};  // FilesDropped: the local files dropped on the window
  bool closePrevented = false;
  void preventClose() { closePrevented = true; }
};

// The entries of an editable field's context menu, in the pages' language. Without texts a
// field gets no menu.
struct EditingMenuTexts {
  std::string cut, copy, paste, selectAll;
};

class Window : public QWidget {
  Q_OBJECT

 public:
  using EventHook = std::function<void(Window&, WindowEvent&)>;

  // Takes ownership of `page`.
  Window(const config::WindowRecord& record, WebPage* page, EventHook hook,
         EditingMenuTexts editingMenu = {});
  ~Window() override;

  const std::string& label() const { return label_; }
  WebPage& page() const { return *page_; }
  QWebEngineView& view() const { return *view_; }

  void setPosition(int x, int y);
  void setSize(unsigned width, unsigned height);
  void setClickThrough(bool on);
  void setAlwaysOnTop(bool on);
  void showWindow();
  void hideWindow();
  void restore();
  // Minimises the window; a hidden window is shown minimised.
  void minimize();
  void focus();
  bool isWindowVisible() const;
  double scaleFactor() const;
  // The field menu's entries from the next menu on (the language changed).
  void setEditingMenu(EditingMenuTexts texts) { editingMenu_ = std::move(texts); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWindow& nativeWindow() const;
  void centreInWorkArea();
  // The web view's parts that take input: they never zoom the page.
  void guardInputOf(QObject* part);
  bool takeDrop(QEvent* event);
  void showEditingMenu(const QPoint& position);

  std::string label_;
  EventHook hook_;
  EditingMenuTexts editingMenu_;
  QWebEngineView* view_;
  WebPage* page_;
  bool takingDrag_ = false;
  // A centred window's page area as the record asks for it; it is made smaller on a screen
  // where it would not fit.
  QSize wantedSize_;
  // Whether the window is to be centred again once its frame is known: the window manager
  // frames it only after it is shown on some systems.
  bool centringPending_ = false;
};

}  // namespace windowshell
