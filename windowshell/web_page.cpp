#include "windowshell/web_page.h"

#include <QUrl>
#include <QWebChannel>
#include <cstdio>

#include "pages/serve.h"

namespace windowshell {
namespace {

std::uint64_t nextDocumentId() {
  static std::uint64_t next = 1;  // main thread only
  return next++;
}

bool isPageOrigin(const QUrl& url) {
  static const QUrl origin(QString::fromUtf8(pages::kPageOrigin.data(),
                                             static_cast<qsizetype>(pages::kPageOrigin.size())));
  return url.scheme() == origin.scheme() && url.host() == origin.host() &&
         url.port() == origin.port();
}

}  // namespace

WebPage::WebPage(QWebEngineProfile& profile, std::string label, Bridge::Handlers handlers,
                 QObject* parent)
    : QWebEnginePage(&profile, parent),
      label_(std::move(label)),
      bridge_(new Bridge(*this, std::move(handlers))) {
  auto* channel = new QWebChannel(this);
  channel->registerObject(QStringLiteral("bridge"), bridge_);
  setWebChannel(channel);
  connect(this, &QWebEnginePage::urlChanged, this, &WebPage::keepToItsPage);
}

// Whatever the page held goes with it, even where a worker still shares the table.
WebPage::~WebPage() {
  resources_->clear();
  if (documentId_) emit documentClosed(documentId_);
}

std::uint64_t WebPage::openDocument() {
  const std::uint64_t previous = documentId_;
  documentId_ = nextDocumentId();
  documentLocal_ = isPageOrigin(url());
  // A worker of the old document may still add to its table; the new document starts empty.
  resources_->clear();
  resources_ = std::make_shared<ResourceTable>();
  if (previous) emit documentClosed(previous);
  return documentId_;
}

void WebPage::deliver(const QString& message) {
  emit bridge_->deliver(message);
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

// The window shell's own loads are the only "typed" navigations. Everything else that would
// replace the document (links, script, forms, refresh, history, reload, drops, keys) is refused,
// also towards the page origin: the window keeps showing its page. Frames inside it may navigate.
bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame) return true;
  if (type == NavigationTypeTyped) {
    shellLoad_ = url;
    return true;
  }
  std::fprintf(stderr, "[quilmara] the %s window stays on its page: refused to navigate to %s\n",
               label_.c_str(), url.toDisplayString().left(200).toUtf8().constData());
  emit navigationRefused(url);
  return false;
}

}  // namespace windowshell

namespace windowshell {

// The engine commits "about:blank" from a page's script without asking acceptNavigationRequest.
// Unless the shell loaded such a document itself, the window goes back to its page.
void WebPage::keepToItsPage(const QUrl& url) {
  if (isPageOrigin(url)) {
    ownPage_ = url;
  } else if (url.scheme() == QStringLiteral("about") && ownPage_.isValid() &&
             shellLoad_.scheme() != QStringLiteral("about") &&
             shellLoad_.scheme() != QStringLiteral("data")) {
    // Not from inside the engine's commit: a load started there is not carried out.
    QMetaObject::invokeMethod(
        this, [this] { setUrl(ownPage_); }, Qt::QueuedConnection);
  }
}

}  // namespace windowshell
