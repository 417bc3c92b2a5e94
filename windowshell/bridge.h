// The one object a page sees over its web channel. Everything public here is reachable from the
// page, so the surface is one call in and one signal out.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace windowshell {

class WebPage;

class Bridge : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(WebPage& page, const QString& message)>;

  Bridge(WebPage& page, Handler handler);

  Q_INVOKABLE void call(const QString& message);

 signals:
  void deliver(const QString& message);

 private:
  WebPage& page_;
  Handler handler_;
};

}  // namespace windowshell
