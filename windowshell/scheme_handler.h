// Answers the web views' requests for the page origin from the packaged pages.
#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace windowshell {

class SchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  // Call once, before the application object exists.
  static void registerScheme();

  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace windowshell
