// The engine's own floor: a bare Qt WebEngine program that loads the same two pages, served
// plainly from the source files, in two windows. Prints "loaded" once both have finished.
// Usage: minimal_engine [software|hardware] [overlay|flash]. The first argument draws the way the
// program does on that path (software, or Qt's OpenGL; by default Qt's own choice). "overlay"
// shows the overlay page as the program does (transparent, click-through, over the whole screen);
// "flash" also flashes its text for one frame every second, as the bare cost of the program's
// flashes.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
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

// One frame of text every second, from a timer, hidden in the next frame's callbacks.
constexpr const char* kFlashes = R"js(
  const flash = document.getElementById("flash");
  flash.textContent = "Je suis calme";
  setInterval(() => {
    flash.style.opacity = "1";
    requestAnimationFrame(() => requestAnimationFrame(() => { flash.style.opacity = "0"; }));
  }, 1000);
)js";

void likeTheOverlay(QWebEngineView& view) {
  view.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                      Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                      Qt::X11BypassWindowManagerHint);
  view.setAttribute(Qt::WA_TranslucentBackground);
  view.setAttribute(Qt::WA_ShowWithoutActivating);
  view.page()->setBackgroundColor(Qt::transparent);
  view.setGeometry(QGuiApplication::primaryScreen()->geometry());
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray path = argc > 1 ? argv[1] : "";
  const QByteArray mode = argc > 2 ? argv[2] : "";
  const bool flashing = mode == "flash";
  if (path == "software") QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  if (path == "hardware") QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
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
        if (flashing) overlay.page()->runJavaScript(kFlashes);
        std::puts("loaded");
        std::fflush(stdout);
      }
    });
    view->resize(500, 780);
    view->load(QUrl(QString("bare://localhost/") + page));
  }
  if (flashing || mode == "overlay") likeTheOverlay(overlay);
  control.show();
  overlay.show();
  return app.exec();
}
