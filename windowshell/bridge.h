// The one object a page sees over its web channel. Everything public here is reachable from the
// page, so the surface is two calls in and one signal out.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace windowshell {

class WebPage;

class Bridge : public QObject {
  Q_OBJECT

 public:
  struct Handlers {
    // A new document announces itself; the answer is what the call layer needs to call.
    std::function<QString(WebPage& page)> open;
    std::function<void(WebPage& page, const QString& message)> call;
  };

  Bridge(WebPage& page, Handlers handlers);

  Q_INVOKABLE QString open();
  Q_INVOKABLE void call(const QString& message);

 signals:
  void deliver(const QString& message);

 private:
  WebPage& page_;
  Handlers handlers_;
};

}  // namespace windowshell
