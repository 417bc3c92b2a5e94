#include "windowshell/web_page.h"

#include <QUrl>
#include <QWebChannel>
#include <atomic>
#include <cstdio>

#include "pages/serve.h"

namespace windowshell {
namespace {

std::uint64_t nextPageId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

WebPage::WebPage(QWebEngineProfile& profile, std::string label, Bridge::Handler onCall,
                 QObject* parent)
    : QWebEnginePage(&profile, parent),
      label_(std::move(label)),
      id_(nextPageId()),
      bridge_(new Bridge(*this, std::move(onCall))) {
  auto* channel = new QWebChannel(this);
  channel->registerObject(QStringLiteral("bridge"), bridge_);
  setWebChannel(channel);
}

// Whatever the page held goes with it, even where a worker still shares the table.
WebPage::~WebPage() {
  resources_->clear();
}

void WebPage::deliver(const QString& message) {
  emit bridge_->deliver(message);
}

bool WebPage::isLocalOrigin() const {
  const QUrl origin(QString::fromUtf8(pages::kPageOrigin.data(),
                                      static_cast<qsizetype>(pages::kPageOrigin.size())));
  const QUrl current = url();
  return current.scheme() == origin.scheme() && current.host() == origin.host() &&
         current.port() == origin.port();
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int, const QString&) {
  // Standard output is reserved for the start-up line; the pages' console goes to stderr.
  static const char* const kLevels[] = {"log", "warning", "error"};
  std::fprintf(stderr, "[%s console %s] %s\n", label_.c_str(), kLevels[level],
               message.toUtf8().constData());
  emit consoleMessage(static_cast<int>(level), message);
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  return nullptr;
}

}  // namespace windowshell
