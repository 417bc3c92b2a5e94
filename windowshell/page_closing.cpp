#include "windowshell/page_closing.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "windowshell/event_names.h"

namespace windowshell {

void tellPagesClosing(const std::vector<QWebEnginePage*>& pages, const std::string& event,
                      std::chrono::milliseconds bound) {
  if (pages.empty() || !isValidEventName(event)) return;
  // Answers may come after the wait gave up, or never: they only ever see this shared state.
  struct Waiting {
    std::size_t left = 0;
    QEventLoop* loop = nullptr;
  };
  auto waiting = std::make_shared<Waiting>();
  QEventLoop loop;
  waiting->loop = &loop;
  waiting->left = pages.size();
  // In the shell's own world, so that nothing is added to the page's globals; the page's
  // listeners still run, in theirs.
  const QString script = QStringLiteral("window.dispatchEvent(new Event('%1')); true")
                             .arg(QString::fromStdString(event));
  for (QWebEnginePage* page : pages) {
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [waiting](const QVariant&) {
      if (--waiting->left == 0 && waiting->loop) waiting->loop->quit();
    });
  }
  QTimer::singleShot(bound, &loop, &QEventLoop::quit);
  if (waiting->left > 0) loop.exec();
  waiting->loop = nullptr;
}

}  // namespace windowshell
