/*
 * Intercepts the platform's quit event at the application object and hands it to the exit callback
 * with code 0.
 */
#include <QApplication>
#include <QEvent>

#include "windowshell/quit_signals.h"

namespace windowshell {
namespace {

class PlatformQuitFilter : public QObject {
 public:
  PlatformQuitFilter(QObject* parent, std::function<void(int)> requestExit)
      : QObject(parent), requestExit_(std::move(requestExit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Spontaneous events come from the window system; a quit the program posts itself passes
    // through to Qt.
    if (watched != qApp || event->type() != QEvent::Quit || !event->spontaneous()) return false;
    requestExit_(0);
    return true;
  }

 private:
  std::function<void(int)> requestExit_;
};

}  // namespace

void quitCleanlyOnPlatformQuit(std::function<void(int)> requestExit) {
  // The application object owns the filter and deletes it.
  qApp->installEventFilter(new PlatformQuitFilter(qApp, std::move(requestExit)));
}

}  // namespace windowshell
