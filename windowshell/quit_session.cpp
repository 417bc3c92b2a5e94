#include <QApplication>
#include <QEvent>
#include <QSessionManager>

#include "windowshell/quit_signals.h"

namespace windowshell {
namespace {

class PlatformQuitFilter : public QObject {
 public:
  PlatformQuitFilter(QObject* parent, std::function<void(int)> requestExit)
      : QObject(parent), requestExit_(std::move(requestExit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != qApp || event->type() != QEvent::Quit || !event->spontaneous()) return false;
    requestExit_(0);
    return true;
  }

 private:
  std::function<void(int)> requestExit_;
};

}  // namespace

void quitCleanlyAtSessionEnd(std::function<void(int)> requestExit) {
  // The session manager may end the process soon after this request: the storage is written out
  // only when the pages go, so go now rather than wait for the manager's last word.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                   [requestExit](QSessionManager&) { requestExit(0); });
  qApp->installEventFilter(new PlatformQuitFilter(qApp, requestExit));
}

}  // namespace windowshell
