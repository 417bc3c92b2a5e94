// The engine's own floor: a bare Qt WebEngine program that loads the same two pages, served
// plainly from the source files, in two windows. Prints "loaded" once both have finished.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cstdio>

#include "page_files.h"

namespace {

class PlainFiles : public QWebEngineUrlSchemeHandler {
 public:
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QString path = job->requestUrl().path();
    for (const auto& [key, file] : kPageFiles) {
      if (path != key) continue;
      auto* buffer = new QBuffer(job);
      QFile source(file);
      source.open(QIODevice::ReadOnly);
      buffer->setData(source.readAll());
      const QByteArray mime = path.endsWith(".html")  ? "text/html"
                              : path.endsWith(".js")  ? "text/javascript"
                              : path.endsWith(".css") ? "text/css"
                                                      : "font/woff2";
      job->reply(mime, buffer);
      return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QWebEngineUrlScheme scheme("bare");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
  QApplication app(argc, argv);
  QWebEngineProfile profile(QStringLiteral("bare"));
  PlainFiles files;
  profile.installUrlSchemeHandler("bare", &files);
  int loaded = 0;
  QWebEngineView control, overlay;
  for (auto [view, page] :
       {std::pair{&control, "index.html"}, std::pair{&overlay, "overlay.html"}}) {
    view->setPage(new QWebEnginePage(&profile, view));
    QObject::connect(view, &QWebEngineView::loadFinished, [&] {
      if (++loaded == 2) {
        std::puts("loaded");
        std::fflush(stdout);
      }
    });
    view->resize(500, 780);
    view->load(QUrl(QString("bare://localhost/") + page));
    view->show();
  }
  return app.exec();
}
